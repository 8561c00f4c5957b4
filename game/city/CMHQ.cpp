/*
 * Runs the headquarters panel, which shows coin and population against the limits of the current
 * level, gives way to other panels and follows up a finished upgrade. The loader binds the
 * controls by name before nodeDidLoad fills them. onUpgradeSucceeded takes the level from the
 * shared player data and hands it to the message, the tracker and the main form, then reveals
 * opened buildings. The nodes these steps create are added to the panel's parent, so they do not
 * go away with the panel.
 */
#include "game/city/CMHQ.h"

#include <cstring>
#include <string>

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCPointExtension.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/scene/CCDirector.h"
#include "engine/text/CCLabelTTF.h"
#include "game/city/CityReplies.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/plugins/GameEventTracker.h"
#include "game/ui/actions/CCRemove.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelMembers.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// The main form on the HUD.
constexpr int kMainFormTag = 100;
constexpr int kChooseTechZOrder = 1;
// Far above the research choice at 1, so the level message is drawn over it when one upgrade
// brings up both.
constexpr int kLevelMessageZOrder = 1000;
constexpr float kLevelMessageFontSize = 30.0f;

// A layout may lack one of the labels, so a null label is passed over.
void setText(CCLabelTTF* label, const std::string& text)
{
    if (label)
        label->setString(text.c_str());
}

// An empty object counts as nothing, just like null or a missing member.
bool hasMembers(const JsonValue& value)
{
    return value.holdsObject() && !value.objectOrEmpty().empty();
}

}  // namespace

CMHQ::CMHQ() : BuildingPanel(*findBuildingFamilyRow("CMHQ"))
{ }

CMHQ::~CMHQ()
{
    // Gives up the references to the bound controls; CC_SAFE_RELEASE passes over a null one.
    CC_SAFE_RELEASE(m_pLabelCoin);
    CC_SAFE_RELEASE(m_pLabelPopulation);
    CC_SAFE_RELEASE(m_pLabelMaxCoin);
    CC_SAFE_RELEASE(m_pLabelMaxPopulation);
    CC_SAFE_RELEASE(m_pMenuItemSetLeader);
    CC_SAFE_RELEASE(m_pMenuItemFormation);
    CC_SAFE_RELEASE(m_pMenuFamilyMark);
}

CMHQ* CMHQ::create()
{
    return createPanelWithOwnInit<CMHQ>();
}

CCMenuHandler CMHQ::resolveMenuItemSelector(CCObject* target, const char* name)
{
    if (target != this || !name)
        return nullptr;
    if (std::strcmp(name, "onButtonOpenFormation") == 0)
        return CC_MENU_HANDLER(CMHQ::onButtonOpenFormation);
    if (std::strcmp(name, "onButtonOpenLeaderSamuri") == 0)
        return CC_MENU_HANDLER(CMHQ::onButtonOpenLeaderSamuri);
    if (std::strcmp(name, "onButtonFamilyMark") == 0)
        return CC_MENU_HANDLER(CMHQ::onButtonFamilyMark);
    if (std::strcmp(name, "onDoNothing") == 0)
        return CC_MENU_HANDLER(CMHQ::onDoNothing);
    return BuildingPanel::resolveMenuItemSelector(target, name);
}

bool CMHQ::assignMemberVariable(CCObject* target, const char* name, CCNode* node)
{
    if (target != this || !name)
        return false;
    PANEL_MEMBER_OR_NOT(m_pLabelCoin)
    PANEL_MEMBER_OR_NOT(m_pLabelPopulation)
    PANEL_MEMBER_OR_NOT(m_pLabelMaxCoin)
    PANEL_MEMBER_OR_NOT(m_pLabelMaxPopulation)
    PANEL_MEMBER_OR_NOT(m_pMenuItemSetLeader)
    PANEL_MEMBER_OR_NOT(m_pMenuItemFormation)
    PANEL_MEMBER_OR_NOT(m_pMenuFamilyMark)
    return BuildingPanel::assignMemberVariable(target, name, node);
}

void CMHQ::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    // A missing level reads as 0 through intOrZero, and the same value picks the limits row below.
    const int level = cityreplies::player()["city"]["hq"]["lv"].intOrZero();
    if (m_pMenuFamilyMark)
        m_pMenuFamilyMark->setVisible(level >= kFamilyMarkLevel);
    showIntro();
    const JsonValue& user = cityreplies::player()["user"];
    setText(m_pLabelCoin, std::to_string(user["coin"].intOrZero()));
    setText(m_pLabelPopulation, std::to_string(user["population"].intOrZero()));
    showLevel();
    const JsonValue* row = levelRow(level);
    // The limits are table text and shown as written. A level without a row blanks both labels
    // instead of leaving the layout's placeholder text.
    setText(m_pLabelMaxCoin, row ? (*row)["MoneyLimit"].stringOrEmpty() : std::string());
    setText(m_pLabelMaxPopulation, row ? (*row)["TroopersLimit"].stringOrEmpty() : std::string());
    showUpgradeSection();
}

// Swaps this panel for another under the same parent. The class name must be the one the layout
// file uses, as its loader has to be registered before the file is read. Without a parent nothing
// happens and the panel stays.
void CMHQ::replaceWith(const char* file, const char* className)
{
    CCNode* parent = getParent();
    if (!parent)
        return;
    registerPanelLoader(CCNodeLoaderLibrary::sharedLoaderLibrary(), className);
    // The panel gives way even when the other one cannot be read, as a
    // failed openPanel adds nothing.
    openPanel(parent, file);
    // May destroy this panel, so neither this method nor the handlers calling it touch a member
    // afterwards.
    removeFromParentAndCleanup(true);
}

void CMHQ::onButtonOpenFormation(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    replaceWith("menu_form.ccbi", "MHqFormation");
}

void CMHQ::onButtonOpenLeaderSamuri(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    replaceWith("menu_samuri_list.ccbi", "MSamuriList");
}

void CMHQ::onButtonFamilyMark(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    const JsonValue& player = cityreplies::player();
    // Either collection is enough: an empty "family_piece" with one entry in "family" opens the
    // list. With both empty the alert is shown and this panel stays open.
    if (hasMembers(player["family_piece"]) || hasMembers(player["family"])) {
        replaceWith("menu_family_mark_list.ccbi", "MFamilyMarkList");
        return;
    }
    cityreplies::showAlert(
        getParent(), this, getLocalizedString("family_title002"), kFamilyMarkBoxTag, kFamilyMarkBoxTag);
}

// Gives the layout a handler to bind to a control whose tap should have no effect.
void CMHQ::onDoNothing(CCObject*)
{ }

void CMHQ::onUpgradeSucceeded()
{
    const JsonValue& city = cityreplies::player()["city"];
    // Both levels must be exactly -1. A missing entry reads as 0, so temple -1 with no church
    // entry offers nothing.
    if (city["temple"]["lv"].intOrZero() == -1 && city["church"]["lv"].intOrZero() == -1)
        offerResearchChoice();
    // The player data must already hold the new level when this runs, because the steps below work
    // from it and not from a count kept in the panel.
    const int level = city["hq"]["lv"].intOrZero();
    announceLevel(level);
    reportLevel(level);
    unlockMainFormButtons(level);
    revealOpenedBuildings();
}

void CMHQ::offerResearchChoice()
{
    CCNode* parent = getParent();
    if (!parent)
        return;
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    registerPanelLoader(library, "MHqChooseTech");
    CCNode* choice = loadCCBPanel("menu_choose_tech.ccbi", this, library, nullptr);
    if (!choice)
        return;
    centerPanel(choice);
    parent->addChild(choice, kChooseTechZOrder);
}

void CMHQ::announceLevel(int level)
{
    CCNode* parent = getParent();
    if (!parent)
        return;
    // The messages come with the hot update, so the download folder's copy
    // is the one that counts.
    JsonValue table;
    if (!DatModule::readJsonFile(getDownloadPath("json/base_hq.json"), table))
        return;
    DatModule* data = DatModule::sharedDatModule();
    // The cast picks the const operator[], which cannot add a missing key to the table while
    // looking it up.
    const JsonValue* row = getRowById(static_cast<const JsonValue&>(table)["base"]["base"], level);
    if (!row)
        return;
    // The language suffix is part of the column name: a suffix of "_en", say, reads "message_en".
    // A row without that column shows no message.
    const JsonValue& message = (*row)["message" + data->getLanguageSuffix()];
    if (message.holdsNull())
        return;
    CCLabelTTF* label = CCLabelTTF::create(
        message.stringOrEmpty().c_str(), data->getFontName().c_str(), kLevelMessageFontSize);
    if (!label)
        return;
    label->setColor(ccc3(0, 255, 0));
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    // Centred and 70% of the way up: on a 960 × 640 window this is (480, 448).
    label->setPosition(ccp(window.width * 0.5f, window.height * 0.7f));
    parent->addChild(label, kLevelMessageZOrder);
    // The sequence runs on the label, so it plays on even if the panel closes first. A fade alone
    // would leave the label attached to the parent, hence CCRemove at the end.
    label->runAction(CCSequence::create(
        CCDelayTime::create(kMessageShown), CCFadeOut::create(kMessageFade), CCRemove::create(), nullptr));
}

void CMHQ::reportLevel(int level)
{
    DatModule* data = DatModule::sharedDatModule();
    const JsonValue& login = data->_loginData;
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    // The handle comes first because the calls below set their values through it.
    GameEventTracker::AccountHandle account =
        GameEventTracker::setAccount(login["data"]["player_data"]["uid"].stringOrEmpty().c_str());
    // A missing flag reads as false, so the account is then reported as type 1 with the stored
    // user name; a visitor is reported without a name.
    if (static_cast<const JsonValue&>(data->_accountInfo)["is_visitor"].boolOrFalse()) {
        GameEventTracker::setAccountType(account, 0);
    } else {
        GameEventTracker::setAccountType(account, 1);
        GameEventTracker::setAccountName(account, defaults->getStringForKey("username", "").c_str());
    }
    GameEventTracker::setLevel(account, level);
    // The default of -1 matches no entry that lacks an id, since those read as 0.
    const int lastServer = defaults->getIntegerForKey("sever_id_last_used", -1);
    // The loop does not stop at a match, so if two entries share the id, the later one's name is
    // the last to be set.
    for (const JsonValue& server : login["data"]["game_server"].arrayOrEmpty()) {
        if (!server.holdsNull() && server["server_id"].intOrZero() == lastServer)
            GameEventTracker::setGameServer(account, server["server_name"].stringOrEmpty().c_str());
    }
}

void CMHQ::unlockMainFormButtons(int level)
{
    CCNode* parent = getParent();
    // The main form is a sibling of this panel and may be absent.
    CCNode* form = parent ? parent->getChildByTag(kMainFormTag) : nullptr;
    // Levels 3, 4 and 6 go on to unlock a button; level 5, for example, returns here.
    if (!form || (level != 3 && level != 4 && level != 6))
        return;
    CityLinks::get().unlockMainFormButton(form, level, kUnlockDelay);
}

void CMHQ::revealOpenedBuildings()
{
    CCNode* parent = getParent();
    // The building units are looked up from the node two levels above the panel, so a panel
    // attached elsewhere reveals nothing.
    CCNode* core = parent ? parent->getParent() : nullptr;
    if (!core)
        return;
    CityLink& city = CityLinks::get();
    const JsonValue& buildings = cityreplies::player()["city"];
    for (CCNode* unit : city.buildingUnits(core)) {
        // Buildings already on show are skipped, so an upgrade does not replay their reveal.
        if (!unit || unit->isVisible())
            continue;
        // A hidden building at level 1 or higher is revealed; one at 0, at -1 or without an entry
        // stays hidden.
        if (buildings[city.buildingKeyOf(unit)]["lv"].intOrZero() >= 1) {
            city.playRevealAnimation(unit);
            city.playLevelUpEffect(unit);
        }
    }
}
