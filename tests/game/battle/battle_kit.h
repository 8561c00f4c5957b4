#pragma once
// The ground of the battle tests: the game's content with a record's tables
// and animation files over it (support/battle_replay.h), the battle scene
// run from the record frame by frame at 1/60 s, the phases each round runs
// and the texts the HUD raises. The battle's layouts are also written
// through the panel kit, so that a test can read one panel on its own.

#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/render/CCProtocols.h"
#include "engine/scene/CCScheduler.h"
#include "engine/sprites/CCProgressTimer.h"
#include "engine/text/CCLabelTTF.h"
#include "game/battle/hud/BMMain.h"
#include "game/battle/hud/BattleHud.h"
#include "game/battle/replay/BattleCore.h"
#include "game/battle/replay/CorpUnit.h"
#include "game/battle/replay/SamuriUnit.h"
#include "game/battle/scene/BattleScene.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/json/JsonBox.h"
#include "support/battle_replay.h"
#include "support/node_search.h"
#include "support/panel_kit.h"
#include "tools/fixtures/BattleRecords.h"
#include "tools/fixtures/Files.h"

namespace battletest {

// The node at the end of a chain of child tags, or null.
inline engine::CCNode* nodeAt(engine::CCNode* root, std::initializer_list<int> tags)
{
    engine::CCNode* node = root;
    for (int tag : tags)
        node = node ? node->getChildByTag(tag) : nullptr;
    return node;
}

inline std::string textOf(engine::CCNode* node)
{
    engine::CCLabelProtocol* label = dynamic_cast<engine::CCLabelProtocol*>(node);
    return label && label->getString() ? label->getString() : "<none>";
}

// A bar's percentage in tenths, -1 without a bar.
inline int barOf(engine::CCNode* container)
{
    engine::CCProgressTimer* bar =
        dynamic_cast<engine::CCProgressTimer*>(container ? container->getChildByTag(1) : nullptr);
    return bar ? static_cast<int>(bar->getPercentage() * 10.0f + 0.5f) : -1;
}

// The phases a core runs, seen twice a frame: after the actions have
// stepped (animation ends may have closed a phase) and after the timers (the
// core's tick may have run the next). Per round, up to the end of its phases.
class PhaseWatch : public engine::CCObject {
public:
    ~PhaseWatch() override { stop(); }
    void watch(BattleCore* core)
    {
        stop();
        // Kept: the test may replace the battle's scene while watching.
        CC_SAFE_RETAIN(core);
        m_core = core;
        rounds.clear();
        engine::CCDirector::sharedDirector()->getScheduler()->scheduleUpdate(this, INT_MIN + 1, false);
    }
    void stop()
    {
        if (!m_core)
            return;
        engine::CCDirector::sharedDirector()->getScheduler()->unscheduleUpdate(this);
        m_core->release();
        m_core = nullptr;
    }
    void update(float) override { look(); }
    void look()
    {
        if (!m_core || m_core->_state < BattleCore::kStatePlaying ||
            m_core->_roundIndex >= m_core->_roundCount || m_core->_roundFinished)
            return;
        const int round = m_core->_roundIndex;
        if (static_cast<int>(rounds.size()) <= round)
            rounds.resize(round + 1);
        std::vector<int>& phases = rounds[round];
        if (phases.empty() || phases.back() != m_core->_phase)
            phases.push_back(m_core->_phase);
    }
    std::vector<std::vector<int>> rounds;

private:
    BattleCore* m_core = nullptr;
};

class BattleTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        engine::CCFileUtilsDesktop::setWritablePath(dir.file("writable"));
        for (const char* name : {"hud_b", "scene_env", "b_result", "hud_b_role_item"})
            writePanel(std::string(name) + ".ccbi",
                description(std::string("content/layouts/battle/") + name + ".json"));
        for (const char* name : {"loading", "alert"})
            writePanel(std::string(name) + ".ccbi",
                description(std::string("content/layouts/ui/") + name + ".json"));
        const std::string content = VM_GAME_CONTENT_DIR;
        for (const char* file :
            {"ui/programmable.plist", "ui/programmable.png", "ui/programmable_battle.plist",
                "ui/programmable_battle.png", "ui/particle_light.png", "missing-texture.png"}) {
            const fixtures::Bytes bytes = fixtures::readFile(content + "/" + file);
            ASSERT_FALSE(bytes.empty()) << file;
            ASSERT_TRUE(fixtures::writeFile(dir.file(file), bytes));
        }
    }
    void TearDown() override
    {
        phases.stop();
        PanelTest::TearDown();
        engine::CCFileUtilsDesktop::setWritablePath("");
    }

    std::string writable() { return dir.file("writable"); }

    // The record and everything it names, over the game's content; the data
    // module holds the record and the tables.
    void prepare(const fixtures::BattleRecord& record,
        fixtures::BattleDamage damage = fixtures::BattleDamage::None,
        const fixtures::BattleContentOptions& options = fixtures::BattleContentOptions())
    {
        ASSERT_TRUE(vmtest::prepareBattleFolders(dir.path(), writable(), record, options));
        m_record = JsonBox::JsonValue::parseString(fixtures::battleRecordText(record, damage));
        DatModule::sharedDatModule()->_battleData = m_record;
    }
    void prepare(const fixtures::BattleDescription& description,
        fixtures::BattleDamage damage = fixtures::BattleDamage::None,
        const fixtures::BattleContentOptions& options = fixtures::BattleContentOptions())
    {
        prepare(fixtures::fightBattle(description), damage, options);
    }

    // A battle scene of the prepared record runs, with the C library's
    // random sequence fixed; one frame is stepped.
    BattleScene* startBattle(unsigned seed = 7)
    {
        scene = dynamic_cast<BattleScene*>(vmtest::startBattleScene(m_record, seed));
        EXPECT_NE(scene, nullptr);
        if (!scene)
            return nullptr;
        frame();
        core = vmtest::battleCoreOf(scene);
        EXPECT_NE(core, nullptr);
        phases.watch(core);
        return scene;
    }

    BattleHud* hud() { return core ? core->_hud : nullptr; }
    BMMain* panel()
    {
        return hud() ? dynamic_cast<BMMain*>(hud()->getChildByTag(BattleHud::kPanelTag)) : nullptr;
    }
    SamuriUnit* unit(int index) { return core ? core->unitAt(index) : nullptr; }
    int unitCount() { return core ? static_cast<int>(core->_units->count()) : 0; }

    // Frames until the result panel is up (state 10), at most `limit`.
    // Returns the frames stepped.
    int playToEnd(int limit)
    {
        int frames = 0;
        while (core && core->_state != BattleCore::kStateFinished && frames < limit && !HasFatalFailure()) {
            frame();
            phases.look();
            noteTexts();
            ++frames;
        }
        return frames;
    }

    // The HUD's floating texts now showing, as "text (r,g,b)"; the skill
    // banner as "banner: name" and its lines as "line: skill".
    void noteTexts()
    {
        engine::CCArray* children = hud() ? hud()->getChildren() : nullptr;
        for (unsigned int i = 0; children && i < children->count(); ++i) {
            engine::CCNode* child = static_cast<engine::CCNode*>(children->objectAtIndex(i));
            engine::CCLabelTTF* label = dynamic_cast<engine::CCLabelTTF*>(child);
            if (!label)
                continue;
            if (child->getTag() == BattleHud::kTextShadowTag || child->getTag() == BattleHud::kTextTag) {
                const engine::ccColor3B& c = label->getColor();
                seenTexts.insert(textOf(label) + " (" + std::to_string(c.r) + "," + std::to_string(c.g) +
                    "," + std::to_string(c.b) + ")");
            } else if (child->getTag() == BattleHud::kSkillBannerTag) {
                seenTexts.insert("banner: " + textOf(label));
                for (engine::CCNode* line : vmtest::childrenOf(label))
                    seenTexts.insert("line: " + textOf(line));
            }
        }
    }
    bool saw(const std::string& text) const { return seenTexts.count(text) > 0; }
    std::string seen() const
    {
        std::string all;
        for (const std::string& text : seenTexts)
            all += "[" + text + "] ";
        return all;
    }

    // Frames until `done` holds, at most `limit`; false when it never did.
    template <class Done> bool stepUntil(Done done, int limit)
    {
        for (int i = 0; i < limit && !HasFatalFailure(); ++i) {
            if (done())
                return true;
            frame();
        }
        return done();
    }

    static float timeScale() { return engine::CCDirector::sharedDirector()->getScheduler()->getTimeScale(); }

    BattleScene* scene = nullptr;
    BattleCore* core = nullptr;
    PhaseWatch phases;
    std::set<std::string> seenTexts;

private:
    JsonBox::JsonValue m_record;
};

// One unit of a side.
inline fixtures::BattleUnit unitAtSlot(
    int slot, int hp, const std::string& samurai = "11", const std::string& troop = "21")
{
    fixtures::BattleUnit u;
    u.slot = slot;
    u.hp = hp;
    u.maxHp = hp;
    u.samurai = samurai;
    u.troop = troop;
    return u;
}

// A description of the sides given with the rounds given; the result too.
inline fixtures::BattleDescription scripted(std::vector<fixtures::BattleUnit> player,
    std::vector<fixtures::BattleUnit> opponent, std::vector<fixtures::BattleRound> rounds)
{
    fixtures::BattleDescription d;
    d.player.units = std::move(player);
    d.opponent.units = std::move(opponent);
    d.hasRounds = true;
    d.rounds = std::move(rounds);
    d.hasResult = true;
    d.result.result = 1;
    d.result.rank = "S";
    d.result.star = 3;
    return d;
}

}  // namespace battletest
