#pragma once
// Recording links: one for every header of game/ui/links/, for tests of a
// feature that reaches another one. Each records every call it gets, with
// its arguments, and answers what the test configured: every operation that
// answers true or false answers true (a link that did what it was asked)
// until answer() says otherwise; the operations that answer something else
// answer from the link's public members.
//
//   vmtest::RecordingLinks links;                 // all nine installed, until it goes
//   links.equipment.answer("setTechBuildingType", false);
//   tap(member("m_pResearch"));
//   ASSERT_EQ(links.equipment.count("setTechBuildingType"), 1u);
//   const vmtest::LinkCall& call = links.equipment.callsOf("setTechBuildingType")[0];
//   EXPECT_EQ(call.node(), panel);                // the node and object arguments, in order
//   EXPECT_EQ(call.value(), "1");                 // the other arguments as text, in order
//
// A single link: vmtest::Installed<vmtest::RecordingCityLink> city; the link
// that was installed before comes back when it goes.

#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/CCGeometry.h"
#include "engine/base/CCObject.h"
#include "engine/layout/CCBAnimationManager.h"
#include "engine/scene/CCNode.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/links/BattleLink.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/links/EquipmentLink.h"
#include "game/ui/links/FlowLink.h"
#include "game/ui/links/RewardsLink.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/links/ShopLink.h"
#include "game/ui/links/SocialLink.h"
#include "game/ui/links/TrooperLink.h"
#include "support/stand_in_panels.h"

namespace vmtest {

// One call a recording link got.
struct LinkCall {
    std::string operation;
    // The node and object arguments (not retained), in order.
    std::vector<engine::CCObject*> objects;
    // The other arguments as text, in order: numbers as written, true/false,
    // texts as they are, JSON compact, enumerations as their number.
    std::vector<std::string> values;
    // The class of each object argument as the call found it (classOf: a
    // stand-in's class name), kept since the node may be gone by the time
    // the test looks.
    std::vector<std::string> classes;

    // The i-th object argument as a node; null when it is none.
    engine::CCNode* node(std::size_t i = 0) const
    {
        return i < objects.size() ? dynamic_cast<engine::CCNode*>(objects[i]) : nullptr;
    }
    engine::CCObject* object(std::size_t i = 0) const { return i < objects.size() ? objects[i] : nullptr; }
    // The i-th other argument; "" when there is none.
    std::string value(std::size_t i = 0) const { return i < values.size() ? values[i] : std::string(); }
};

// The argument texts of LinkCall::values.
inline std::string linkText(bool value)
{
    return value ? "true" : "false";
}
inline std::string linkText(int value)
{
    return std::to_string(value);
}
inline std::string linkText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}
inline std::string linkText(const std::string& value)
{
    return value;
}
inline std::string linkText(const JsonBox::JsonValue& value)
{
    return value.toCompactString();
}

// What every recording link shares: the calls in order and the answers.
class LinkRecord {
public:
    const std::vector<LinkCall>& calls() const { return m_calls; }
    std::vector<LinkCall> callsOf(const std::string& operation) const
    {
        std::vector<LinkCall> found;
        for (const LinkCall& call : m_calls) {
            if (call.operation == operation)
                found.push_back(call);
        }
        return found;
    }
    std::size_t count(const std::string& operation) const { return callsOf(operation).size(); }
    // The calls of `operation` as the class of their first object argument
    // and their first other argument, in order.
    std::vector<std::pair<std::string, std::string>> byClass(const std::string& operation) const
    {
        std::vector<std::pair<std::string, std::string>> found;
        for (const LinkCall& call : callsOf(operation))
            found.emplace_back(call.classes.empty() ? std::string() : call.classes[0], call.value());
        return found;
    }
    // The operations called, in order.
    std::vector<std::string> operations() const
    {
        std::vector<std::string> names;
        for (const LinkCall& call : m_calls)
            names.push_back(call.operation);
        return names;
    }
    // What `operation` answers from now on when it answers true or false.
    void answer(const std::string& operation, bool value) { m_answers[operation] = value; }
    void forget() { m_calls.clear(); }

protected:
    bool record(
        const char* operation, std::vector<engine::CCObject*> objects, std::vector<std::string> values)
    {
        std::vector<std::string> classes;
        for (engine::CCObject* object : objects)
            classes.push_back(classOf(dynamic_cast<engine::CCNode*>(object)));
        m_calls.push_back({operation, std::move(objects), std::move(values), std::move(classes)});
        const auto found = m_answers.find(operation);
        return found == m_answers.end() || found->second;
    }

private:
    std::vector<LinkCall> m_calls;
    std::map<std::string, bool> m_answers;
};

class RecordingBattleLink : public BattleLink, public LinkRecord {
public:
    using Link = BattleLink;
    bool setResumeTutorialOnLevelMap(bool on) override
    {
        return record("setResumeTutorialOnLevelMap", {}, {linkText(on)});
    }
    bool showLevelResult(engine::CCNode* hud) override { return record("showLevelResult", {hud}, {}); }
    bool openLevelScrollMenu(engine::CCNode* hud) override
    {
        return record("openLevelScrollMenu", {hud}, {});
    }
};

class RecordingCityLink : public CityLink, public LinkRecord {
public:
    using Link = CityLink;
    bool openPanel(const std::string& file) override { return record("openPanel", {}, {file}); }
    bool isCityHud(engine::CCNode* node) override { return record("isCityHud", {node}, {}); }
    bool resumeTutorial(engine::CCNode* hud) override { return record("resumeTutorial", {hud}, {}); }
    bool showNextEntryDialog(engine::CCNode* hud) override
    {
        return record("showNextEntryDialog", {hud}, {});
    }
    bool refreshMainForm(engine::CCNode* hud, bool initial) override
    {
        return record("refreshMainForm", {hud}, {linkText(initial)});
    }
    bool layoutUsername(engine::CCNode* hud) override { return record("layoutUsername", {hud}, {}); }
    bool hideNewBadge(engine::CCNode* hud) override { return record("hideNewBadge", {hud}, {}); }
    std::vector<engine::CCNode*> buildingUnits(engine::CCNode* core) override
    {
        record("buildingUnits", {core}, {});
        const auto found = units.find(core);
        return found == units.end() ? std::vector<engine::CCNode*>() : found->second;
    }
    std::string buildingKeyOf(engine::CCNode* unit) override
    {
        record("buildingKeyOf", {unit}, {});
        const auto found = keys.find(unit);
        return found == keys.end() ? std::string() : found->second;
    }
    bool playLevelUpEffect(engine::CCNode* unit) override { return record("playLevelUpEffect", {unit}, {}); }
    bool playRevealAnimation(engine::CCNode* unit) override
    {
        return record("playRevealAnimation", {unit}, {});
    }
    bool getSpriteRect(engine::CCNode* unit, engine::CCRect* rect) override
    {
        const bool answered = record("getSpriteRect", {unit}, {});
        if (answered && rect)
            *rect = spriteRect;
        return answered;
    }
    bool unlockMainFormButton(engine::CCNode* form, int level, float delay) override
    {
        return record("unlockMainFormButton", {form}, {linkText(level), linkText(delay)});
    }
    bool refreshBuildingTimers(engine::CCNode* panel) override
    {
        return record("refreshBuildingTimers", {panel}, {});
    }

    // buildingUnits' answer by city core; buildingKeyOf's by unit;
    // getSpriteRect's rectangle.
    std::map<engine::CCNode*, std::vector<engine::CCNode*>> units;
    std::map<engine::CCNode*, std::string> keys;
    engine::CCRect spriteRect;
};

class RecordingEquipmentLink : public EquipmentLink, public LinkRecord {
public:
    using Link = EquipmentLink;
    bool setAccelerateBuildingKey(engine::CCNode* panel, const std::string& key) override
    {
        return record("setAccelerateBuildingKey", {panel}, {key});
    }
    bool setTechBuildingType(engine::CCNode* panel, int type) override
    {
        return record("setTechBuildingType", {panel}, {linkText(type)});
    }
    bool setFamilyMarkComposeAnimationManager(
        engine::CCNode* panel, engine::extension::CCBAnimationManager* manager) override
    {
        return record("setFamilyMarkComposeAnimationManager", {panel, manager}, {});
    }
    bool setProduceItem(engine::CCNode* panel, const std::string& uuid) override
    {
        return record("setProduceItem", {panel}, {uuid});
    }
};

class RecordingFlowLink : public FlowLink, public LinkRecord {
public:
    using Link = FlowLink;
    bool runTutorialStep(engine::CCNode* overlay, int step) override
    {
        return record("runTutorialStep", {overlay}, {linkText(step)});
    }
    bool setTutorialHostPanel(engine::CCNode* overlay, engine::CCNode* host) override
    {
        return record("setTutorialHostPanel", {overlay, host}, {});
    }
};

class RecordingRewardsLink : public RewardsLink, public LinkRecord {
public:
    using Link = RewardsLink;
    bool setAchievementTutorialMode(engine::CCNode* panel, bool on) override
    {
        return record("setAchievementTutorialMode", {panel}, {linkText(on)});
    }
    bool setFeedbackRewardStartPage(engine::CCNode* panel, int page) override
    {
        return record("setFeedbackRewardStartPage", {panel}, {linkText(page)});
    }
    bool setBattleRewards(engine::CCNode* panel, const JsonBox::JsonValue& rewards,
        engine::extension::CCBAnimationManager* manager) override
    {
        return record("setBattleRewards", {panel, manager}, {linkText(rewards)});
    }
};

class RecordingSamuraiLink : public SamuraiLink, public LinkRecord {
public:
    using Link = SamuraiLink;
    bool setSamuraiListTutorialMode(engine::CCNode* list, SamuraiListTutorial part) override
    {
        return record("setSamuraiListTutorialMode", {list}, {linkText(static_cast<int>(part))});
    }
    bool setFormationTutorialMode(engine::CCNode* formation, bool on) override
    {
        return record("setFormationTutorialMode", {formation}, {linkText(on)});
    }
    bool setStationBuildingType(engine::CCNode* panel, const std::string& type) override
    {
        return record("setStationBuildingType", {panel}, {type});
    }
    bool refreshSamuraiList(engine::CCNode* panel) override
    {
        return record("refreshSamuraiList", {panel}, {});
    }
    bool setUserInfoSamuraiData(engine::CCNode* panel, const JsonBox::JsonValue& samurai) override
    {
        return record("setUserInfoSamuraiData", {panel}, {linkText(samurai)});
    }
    bool setUserInfoItemData(engine::CCNode* panel, const JsonBox::JsonValue& items) override
    {
        return record("setUserInfoItemData", {panel}, {linkText(items)});
    }
    bool setUserInfoFamilyData(engine::CCNode* panel, const JsonBox::JsonValue& family) override
    {
        return record("setUserInfoFamilyData", {panel}, {linkText(family)});
    }
    bool setUserInfoCorpData(engine::CCNode* panel, const JsonBox::JsonValue& corp) override
    {
        return record("setUserInfoCorpData", {panel}, {linkText(corp)});
    }
    bool showUserInfoSamurai(engine::CCNode* panel, const std::string& key) override
    {
        return record("showUserInfoSamurai", {panel}, {key});
    }
    bool setUserInfoParentForm(engine::CCNode* panel, engine::CCNode* form) override
    {
        return record("setUserInfoParentForm", {panel, form}, {});
    }
    bool setIllustrationFilter(engine::CCNode* book, const JsonBox::JsonValue& filter) override
    {
        return record("setIllustrationFilter", {book}, {linkText(filter)});
    }
    bool setIllustrationFocus(engine::CCNode* book, const std::string& baseId) override
    {
        return record("setIllustrationFocus", {book}, {baseId});
    }
    bool setIllustrationStoreDraw(engine::CCNode* book, int slotId) override
    {
        return record("setIllustrationStoreDraw", {book}, {linkText(slotId)});
    }
    bool setSacrificeFromStore(engine::CCNode* panel, bool fromStore) override
    {
        return record("setSacrificeFromStore", {panel}, {linkText(fromStore)});
    }
    bool setSamuraiCardStoreTutorial(engine::CCNode* card, bool tutorial, bool shadow) override
    {
        return record("setSamuraiCardStoreTutorial", {card}, {linkText(tutorial), linkText(shadow)});
    }
    bool showSamuraiCard(engine::CCNode* card, const std::string& id) override
    {
        return record("showSamuraiCard", {card}, {id});
    }
};

class RecordingShopLink : public ShopLink, public LinkRecord {
public:
    using Link = ShopLink;
    bool setStoreTutorialPart(engine::CCNode* store, StoreTutorial part) override
    {
        return record("setStoreTutorialPart", {store}, {linkText(static_cast<int>(part))});
    }
    bool showStoreTutorialArrow(engine::CCNode* store) override
    {
        return record("showStoreTutorialArrow", {store}, {});
    }
    bool setBagRewardTutorialMode(engine::CCNode* panel, bool on) override
    {
        return record("setBagRewardTutorialMode", {panel}, {linkText(on)});
    }
    bool setStoreTutorialMode(engine::CCNode* store, bool on) override
    {
        return record("setStoreTutorialMode", {store}, {linkText(on)});
    }
    bool setStoreTab(engine::CCNode* store, int tab) override
    {
        return record("setStoreTab", {store}, {linkText(tab)});
    }
    bool setStoreDraw(engine::CCNode* store, int slotId) override
    {
        return record("setStoreDraw", {store}, {linkText(slotId)});
    }
    bool focusItem(engine::CCNode* store, const std::string& samuraiId) override
    {
        return record("focusItem", {store}, {samuraiId});
    }
    bool setBagScrollSamurai(engine::CCNode* panel, const std::string& samuraiKey) override
    {
        return record("setBagScrollSamurai", {panel}, {samuraiKey});
    }
    bool showStoreTutorial(engine::CCNode* store) override
    {
        return record("showStoreTutorial", {store}, {});
    }
    bool showStoreTutorialShadow(engine::CCNode* store) override
    {
        return record("showStoreTutorialShadow", {store}, {});
    }
};

class RecordingSocialLink : public SocialLink, public LinkRecord {
public:
    using Link = SocialLink;
    bool openAnnouncement(engine::CCObject* owner, engine::CCNode* parent, int zOrder, int tag,
        const JsonBox::JsonValue& source, const std::string& title, int mode) override
    {
        return record("openAnnouncement", {owner, parent},
            {linkText(zOrder), linkText(tag), linkText(source), title, linkText(mode)});
    }
    bool setAnnouncementBoardId(engine::CCNode* panel, const std::string& id) override
    {
        return record("setAnnouncementBoardId", {panel}, {id});
    }
    bool setRevoltPlayerInfo(engine::CCNode* card, const JsonBox::JsonValue& player, int flag) override
    {
        return record("setRevoltPlayerInfo", {card}, {linkText(player), linkText(flag)});
    }
    bool setPlayerInfo(engine::CCNode* card, const JsonBox::JsonValue& player) override
    {
        return record("setPlayerInfo", {card}, {linkText(player)});
    }
    bool setPlayerCardButtonsVisible(engine::CCNode* card, bool visible) override
    {
        return record("setPlayerCardButtonsVisible", {card}, {linkText(visible)});
    }
    bool setFormationUserInfoPlayer(engine::CCNode* form, const std::string& uuid, bool topPlayer) override
    {
        return record("setFormationUserInfoPlayer", {form}, {uuid, linkText(topPlayer)});
    }
};

class RecordingTrooperLink : public TrooperLink, public LinkRecord {
public:
    using Link = TrooperLink;
    bool openTrooper(
        engine::CCNode* opener, const std::string& samuraiKey, bool tutorial, int returnTarget) override
    {
        return record("openTrooper", {opener}, {samuraiKey, linkText(tutorial), linkText(returnTarget)});
    }
};

// A recording link installed for as long as it lives; the link installed
// before it (if any) is put back when it goes.
template <class Recording> class Installed : public Recording {
public:
    using Slot = LinkSlot<typename Recording::Link>;
    Installed() : m_previous(Slot::isInstalled() ? &Slot::get() : nullptr) { Slot::install(this); }
    ~Installed() override { Slot::install(m_previous); }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

private:
    typename Recording::Link* m_previous;
};

// Every feature's link, recording, installed for as long as it lives.
struct RecordingLinks {
    Installed<RecordingBattleLink> battle;
    Installed<RecordingCityLink> city;
    Installed<RecordingEquipmentLink> equipment;
    Installed<RecordingFlowLink> flow;
    Installed<RecordingRewardsLink> rewards;
    Installed<RecordingSamuraiLink> samurai;
    Installed<RecordingShopLink> shop;
    Installed<RecordingSocialLink> social;
    Installed<RecordingTrooperLink> trooper;
};

// The link headers the recorders above cover, by the link's class name (a
// test holds the list to the headers of game/ui/links/).
constexpr const char* kRecordedLinks[] = {"BattleLink", "CityLink", "EquipmentLink", "FlowLink",
    "RewardsLink", "SamuraiLink", "ShopLink", "SocialLink", "TrooperLink"};

}  // namespace vmtest
