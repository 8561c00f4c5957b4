/*
 * Shows the player's coins and population beside the limits of the headquarters' level, opens the
 * panels reached from there, and carries out what follows a successful upgrade. The figures come
 * from the player's record, the limits from the level's table row. After an upgrade
 * onUpgradeSucceeded offers the research choice, announces the level, reports the account, unlocks
 * buttons and reveals buildings. Most of these steps work on the parent or on nodes found through
 * it, so the panel must still be attached when they run; without a parent they give up quietly.
 */
#include "game/city/buildings/CMHQ.h"

#include <string>

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCPointExtension.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/text/CCLabelTTF.h"
#include "game/city/hud/CMMain.h"
#include "game/city/hud/CityHud.h"
#include "game/city/hud/HudInterfaces.h"
#include "game/city/map/CityMapOwner.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/services/AccountReport.h"
#include "game/ui/actions/CCRemove.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

constexpr int kChooseTechZOrder = 1;
// Far above the research choice, which goes to the same parent, so the message is drawn over it
// when one upgrade brings both.
constexpr int kLevelMessageZOrder = 1000;
constexpr float kLevelMessageFontSize = 30.0f;

// A missing, null or non-object value gives false, just like an object without members.
bool hasMembers(const JsonValue& value)
{
    return value.holdsObject() && !value.objectOrEmpty().empty();
}

}  // namespace

CMHQ::CMHQ() : BuildingPanel(*findBuildingFamilyRow("CMHQ"))
{ }

PANEL_BINDINGS(CMHQ, BuildingPanel, PANEL_MEMBER(CMHQ, m_pLabelCoin), PANEL_MEMBER(CMHQ, m_pLabelPopulation),
    PANEL_MEMBER(CMHQ, m_pLabelMaxCoin), PANEL_MEMBER(CMHQ, m_pLabelMaxPopulation),
    PANEL_MEMBER(CMHQ, m_pMenuItemSetLeader), PANEL_MEMBER(CMHQ, m_pMenuItemFormation),
    PANEL_MEMBER(CMHQ, m_pMenuFamilyMark), PANEL_MENU(CMHQ, "onButtonOpenFormation", onButtonOpenFormation),
    PANEL_MENU(CMHQ, "onButtonOpenLeaderSamuri", onButtonOpenLeaderSamuri),
    PANEL_MENU(CMHQ, "onButtonFamilyMark", onButtonFamilyMark), PANEL_MENU(CMHQ, "onDoNothing", onDoNothing))

CMHQ* CMHQ::create()
{
    return createPanelWithOwnInit<CMHQ>();
}

void CMHQ::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    showIntro();
    showPlayerData();
}

void CMHQ::showPlayerData()
{
    const int level = playerData()["city"]["hq"]["lv"].intOrZero();
    // Set in both directions, so a refresh also hides the entry while the level is too low.
    if (m_pMenuFamilyMark)
        m_pMenuFamilyMark->setVisible(level >= kFamilyMarkLevel);
    const JsonValue& user = playerData()["user"];
    setText(m_pLabelCoin, std::to_string(user["coin"].intOrZero()));
    setText(m_pLabelPopulation, std::to_string(user["population"].intOrZero()));
    showLevel();
    // There may be no row for the level; both limits are then blanked instead of keeping their
    // earlier text.
    const JsonValue* row = levelRow(level);
    setText(m_pLabelMaxCoin, row ? (*row)["MoneyLimit"].stringOrEmpty() : std::string());
    setText(m_pLabelMaxPopulation, row ? (*row)["TroopersLimit"].stringOrEmpty() : std::string());
    showUpgradeSection();
}

void CMHQ::replaceWith(const char* file, const char* className)
{
    CCNode* parent = getParent();
    if (!parent)
        return;
    registerPanelLoader(CCNodeLoaderLibrary::sharedLoaderLibrary(), className);
    // The panel gives way even when the other one cannot be read, as a
    // failed openPanel adds nothing.
    openPanel(parent, file);
    removeFromParentAndCleanup(true);
}

void CMHQ::onButtonOpenFormation(CCObject*)
{
    playClickSound();
    replaceWith("menu_form.ccbi", "MHqFormation");
}

void CMHQ::onButtonOpenLeaderSamuri(CCObject*)
{
    playClickSound();
    replaceWith("menu_samuri_list.ccbi", "MSamuriList");
}

void CMHQ::onButtonFamilyMark(CCObject*)
{
    playClickSound();
    const JsonValue& player = playerData();
    // Either member is enough to open the list; with both empty the notice appears and this panel
    // stays.
    if (hasMembers(player["family_piece"]) || hasMembers(player["family"])) {
        replaceWith("menu_family_mark_list.ccbi", "MFamilyMarkList");
        return;
    }
    showAcceptAlert(
        getParent(), this, getLocalizedString("family_title002"), kFamilyMarkBoxTag, kFamilyMarkBoxTag);
}

void CMHQ::onDoNothing(CCObject*)
{ }

void CMHQ::onUpgradeSucceeded()
{
    const JsonValue& city = playerData()["city"];
    // Both levels must be exactly -1. A missing level reads as 0, so it blocks the offer just as a
    // temple or church at level 0 or higher does.
    if (city["temple"]["lv"].intOrZero() == -1 && city["church"]["lv"].intOrZero() == -1)
        offerResearchChoice();
    const int level = city["hq"]["lv"].intOrZero();
    // An upgrade that takes time has only started: the level it announces
    // waits for the level itself. The main form opens what the level the
    // record holds opens, which a finished upgrade noticed elsewhere may
    // have raised.
    if (shownLevel() < 0 || level > shownLevel())
        announceLevel(level);
    reportPlayerAccount(level);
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
    // Added to the parent and not to this panel, so the choice remains when the panel is removed.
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
    // The cast picks the const lookup, which only reads the table. The row points into the local
    // table, so it and the message taken from it must not be kept beyond this call.
    const JsonValue* row = getRowById(static_cast<const JsonValue&>(table)["base"]["base"], level);
    if (!row)
        return;
    // The language suffix is appended to the member's name: a suffix of "_en" would read
    // "message_en". A null message means that there is nothing to announce at this level in that
    // language.
    const JsonValue& message = (*row)["message" + data->getLanguageSuffix()];
    if (message.holdsNull())
        return;
    CCLabelTTF* label = CCLabelTTF::create(
        message.stringOrEmpty().c_str(), data->getFontName().c_str(), kLevelMessageFontSize);
    if (!label)
        return;
    label->setColor(ccc3(0, 255, 0));
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    // Centred across and at seven tenths of the height: a 960 by 640 window puts the label at 480,
    // 448.
    label->setPosition(ccp(window.width * 0.5f, window.height * 0.7f));
    parent->addChild(label, kLevelMessageZOrder);
    // The label stays, fades, and is taken away only after the fade. It belongs to the parent, so
    // it plays to its end even if this panel closes meanwhile. The closing nullptr ends the
    // argument list and must stay last.
    label->runAction(CCSequence::create(
        CCDelayTime::create(kMessageShown), CCFadeOut::create(kMessageFade), CCRemove::create(), nullptr));
}

void CMHQ::unlockMainFormButtons(int level)
{
    CCNode* parent = getParent();
    // The main form is a sibling of this panel, found by its tag and used only through the
    // unlocking interface. It is null when the form is absent or is of another kind.
    MainFormUnlocks* form =
        parent ? dynamic_cast<MainFormUnlocks*>(parent->getChildByTag(CityHud::kMainFormTag)) : nullptr;
    // A level without an unlock of its own leaves the form untouched.
    if (form && CMMain::hasUnlockAt(level))
        form->unlockButton(level, kUnlockDelay);
}

void CMHQ::revealOpenedBuildings()
{
    CCNode* parent = getParent();
    CityMapOwner* map = parent ? dynamic_cast<CityMapOwner*>(parent->getParent()) : nullptr;
    if (!map)
        return;
    const JsonValue& buildings = playerData()["city"];
    for (CCNode* unit : map->buildingUnitNodes()) {
        // Units already visible are passed over, so buildings that stand on the map do not play
        // their reveal again.
        if (!unit || unit->isVisible())
            continue;
        // A building at -1 or 0, or without a record, stays hidden; from level 1 on it is
        // revealed. Units sharing a key are each judged and revealed separately.
        if (buildings[map->buildingKeyOf(unit)]["lv"].intOrZero() >= 1) {
            map->playRevealAnimation(unit);
            map->playLevelUpEffect(unit);
        }
    }
}
