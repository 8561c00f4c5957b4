/*
 * Prepares a battle's files, puts its scene on stage and records what it shows after each step.
 * prepareBattleFolders comes first, since it points the file utilities at the folders and loads
 * the data module's tables. replayBattle then starts the scene through startBattleScene and
 * alternates driver steps with traceBattle, which finds nodes by tag and copies their values into
 * a plain BattleFrame. The director, the data module, the file utilities' folders and the C random
 * generator are shared by the process, so one replay's settings remain for the next.
 */
#include "support/battle_replay.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/base/CCArray.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/render/CCProtocols.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/scene/CCScheduler.h"
#include "engine/sprites/CCProgressTimer.h"
#include "game/battle/hud/BattleHud.h"
#include "game/battle/replay/BattleCore.h"
#include "game/battle/replay/SamuriUnit.h"
#include "game/battle/scene/BattleScene.h"
#include "game/foundation/data/DatModule.h"
#include "support/node_search.h"

using namespace engine;
using JsonBox::JsonValue;

namespace vmtest {

namespace {

// Goes down one level per tag, so {1, 11} is the child 11 of the child 1. A null start or a
// missing level gives null, which lets callers chain lookups unchecked.
CCNode* childAt(CCNode* node, std::initializer_list<int> tags)
{
    for (int tag : tags) {
        if (!node)
            return nullptr;
        node = node->getChildByTag(tag);
    }
    return node;
}

// Null nodes, nodes that are not labels and labels with a null string all give "".
std::string textOf(CCNode* node)
{
    CCLabelProtocol* label = dynamic_cast<CCLabelProtocol*>(node);
    const char* text = label ? label->getString() : nullptr;
    return text ? text : "";
}

// A missing node adds no entry, which keeps it distinct from a label whose text is empty.
void readLabel(BattleFrame& frame, CCNode* node, int tag)
{
    if (node)
        frame.labels[tag] = textOf(node);
}

// The bar is the container's child 1, but is stored under the container's tag.
void readBar(BattleFrame& frame, CCNode* container, int tag)
{
    if (CCProgressTimer* bar = dynamic_cast<CCProgressTimer*>(childAt(container, {1})))
        frame.bars[tag] = bar->getPercentage();
}

BattleText textFrom(CCNode* node)
{
    BattleText t;
    t.tag = node->getTag();
    t.text = textOf(node);
    t.x = node->getPosition().x;
    t.y = node->getPosition().y;
    t.scale = node->getScale();
    // A node without this protocol keeps zero for its colour and opacity.
    if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(node)) {
        const ccColor3B& colour = rgba->getColor();
        t.r = colour.r;
        t.g = colour.g;
        t.b = colour.b;
        t.opacity = rgba->getOpacity();
    }
    return t;
}

}  // namespace

std::string defaultGameContentDir()
{
#ifdef VM_GAME_CONTENT_DIR
    return VM_GAME_CONTENT_DIR;
#else
    return "";
#endif
}

bool prepareBattleFolders(const std::string& resourceDir, const std::string& writableDir,
    const fixtures::BattleRecord& record, const fixtures::BattleContentOptions& options,
    const std::string& gameContentDir)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(resourceDir, error);
    fs::create_directories(writableDir, error);
    if (!gameContentDir.empty() && fs::is_directory(gameContentDir)) {
        // Copied before the record's files are written, so that the record's versions win where
        // names coincide.
        fs::copy(gameContentDir, resourceDir,
            fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
        if (error)
            return false;
    }
    if (!fixtures::writeBattleContent(record, resourceDir, writableDir, options))
        return false;
    // Both folders and the language suffix are set before the loads, which would otherwise run
    // with the previous battle's settings.
    CCFileUtilsDesktop::setResourceRoot(resourceDir);
    CCFileUtilsDesktop::setWritablePath(writableDir);
    DatModule* data = DatModule::sharedDatModule();
    data->setLanguageSuffix(record.description.languageSuffix);
    data->loadDataTables();
    data->loadStringTable();
    return true;
}

BattleCore* battleCoreOf(CCScene* scene)
{
    return dynamic_cast<BattleCore*>(childAt(scene, {1}));
}

BattleFrame traceBattle(CCScene* scene)
{
    BattleFrame frame;
    // Read before the core is looked for, so a frame without a battle still carries the time
    // scale, with state -1.
    frame.timeScale = CCDirector::sharedDirector()->getScheduler()->getTimeScale();
    BattleCore* core = battleCoreOf(scene);
    if (!core)
        return frame;
    frame.state = core->_state;
    frame.phase = core->_phase;
    frame.round = core->_roundIndex;
    frame.roundCount = core->_roundCount;
    if (core->_units)
        for (unsigned int i = 0; i < core->_units->count(); ++i) {
            SamuriUnit* unit = static_cast<SamuriUnit*>(core->_units->objectAtIndex(i));
            frame.units.push_back(BattleUnitFrame {unit->_hp, unit->_maxHp, unit->_shownSoldiers});
        }

    BattleHud* hud = core->_hud;
    CCNode* panel = childAt(hud, {BattleHud::kPanelTag});
    // Tags grow from the box number: box 2 has corps 21 with labels 211 and 213 and bar container
    // 212, then unit 22 with stats 222, whose labels run from 2221 to 2229 and whose bar container
    // is 2222.
    for (int box = 1; box <= 2; ++box) {
        CCNode* corps = childAt(panel, {box, box * 10 + 1});
        readLabel(frame, childAt(corps, {box * 100 + 11}), box * 100 + 11);
        readLabel(frame, childAt(corps, {box * 100 + 13}), box * 100 + 13);
        readBar(frame, childAt(corps, {box * 100 + 12}), box * 100 + 12);
        CCNode* unit = childAt(panel, {box, box * 10 + 2});
        CCNode* stats = childAt(unit, {box * 100 + 22});
        for (int tag : {221, 223, 225, 227, 228, 229})
            readLabel(frame, childAt(stats, {box * 1000 + tag}), box * 1000 + tag);
        // The one label with a five-digit tag: 12210 or 22210.
        readLabel(frame, childAt(stats, {box * 10000 + 2210}), box * 10000 + 2210);
        readBar(frame, childAt(stats, {box * 1000 + 222}), box * 1000 + 222);
    }

    for (CCNode* child : childrenOf(hud)) {
        const int tag = child->getTag();
        if (tag == BattleHud::kResultTag)
            frame.resultShown = true;
        if (tag != BattleHud::kHpShadowTag && tag != BattleHud::kTextShadowTag &&
            tag != BattleHud::kTextTag && tag != BattleHud::kSkillBannerTag)
            continue;
        BattleText text = textFrom(child);
        // The banner's texts are its children, so they are gathered as lines in child order.
        if (tag == BattleHud::kSkillBannerTag)
            for (CCNode* line : childrenOf(child))
                text.lines.push_back(textOf(line));
        frame.texts.push_back(text);
    }
    return frame;
}

CCScene* startBattleScene(const JsonValue& record, unsigned seed)
{
    CCDirector* director = CCDirector::sharedDirector();
    // Undoes any speed an earlier battle left on the shared scheduler.
    director->getScheduler()->setTimeScale(1.0f);
    DatModule::sharedDatModule()->_battleData = record;
    // The record and the seed are both in place before the scene is created, so numbers drawn
    // while building it repeat too.
    std::srand(seed);
    BattleScene* scene = BattleScene::create();
    if (!scene)
        return nullptr;
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
    return scene;
}

BattleReplay replayBattle(
    CCDisplayLinkDriver* driver, const JsonValue& record, const BattleReplayOptions& options)
{
    BattleReplay replay;
    CCScene* scene = startBattleScene(record, options.seed);
    if (!scene)
        return replay;

    int after = 0;
    for (int frame = 0; frame < options.maxFrames; ++frame) {
        // The core is looked up anew for each frame and may be null, which the callback must allow
        // for.
        if (options.beforeFrame)
            options.beforeFrame(frame, battleCoreOf(scene));
        // A refused step ends the replay and is neither counted nor traced.
        if (!driver->stepFrame())
            break;
        ++replay.steppedFrames;
        BattleFrame traced = traceBattle(scene);
        if (options.afterFrame)
            options.afterFrame(frame, traced);
        const bool done = traced.state == BattleCore::kStateFinished;
        // Clearing before the push leaves just the newest frame.
        if (!options.trace)
            replay.frames.clear();
        replay.frames.push_back(std::move(traced));
        // Later frames may be in the finished state too; only the first sets finishFrame.
        if (done && !replay.finished) {
            replay.finished = true;
            replay.finishFrame = frame;
        }
        // The finishing frame itself compares 0. With framesAfterFinish 2 and a finish at frame
        // 100, the values 0, 1 and 2 are compared at frames 100, 101 and 102, and the loop ends
        // after 102.
        if (replay.finished && after++ >= options.framesAfterFinish)
            break;
    }
    return replay;
}

}  // namespace vmtest
