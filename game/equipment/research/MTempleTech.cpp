/*
 * Runs the research panel: the techniques of one building in a list, the details of the selected
 * one, and a cooldown that a timer redraws each second. The building type picks the table rows,
 * the city entry and the request names, so it has to be set before the panel enters the scene,
 * where the list is first filled. The visible mark (tag 1) in a list cell carries the selection
 * from a tap to the research request, while m_strSelectedTechId carries it over a rebuild of the
 * list. Both requests put up an overlay; their replies merge the server's data, take the overlay
 * down and redraw from the merged data.
 */
#include "game/equipment/research/MTempleTech.h"

#include <cstdlib>

#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/equipment/shared/ItemRecords.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/guides/CMTutorialSingleFunc.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace itemrecords;

namespace {

constexpr int kTempleEffectsViewTag = 100;
// The reply handlers find the overlay by this tag to remove it, so no other child of the panel may
// use it.
constexpr int kTempleOverlayTag = 1024;
constexpr int kTempleIntroductionTag = 1001;
// The cells of a row layout are looked up by the tags 0 to 3, so this figure also bounds the walks
// over a row in the tap, request and reply handlers.
constexpr int kTechCellsPerRow = 4;

const JsonValue& techRows()
{
    return static_cast<const JsonValue&>(DatModule::sharedDatModule()->_techBase)["base"]["base"];
}

// The table keeps its figures as text. atoi gives 0 for empty text, so a missing column counts as
// 0.
int number(const JsonValue& value)
{
    return std::atoi(value.stringOrEmpty().c_str());
}

// A technique without an entry under "research" reads as level 0, which showTechDetail presents as
// not researched.
int researchLevel(const std::string& id)
{
    return player()["research"][id].intOrZero();
}

// The level's effect: the description of its skill row.
std::string effectText(const JsonValue& row)
{
    // The skill is named by the level's own row, so two levels of one technique can lead to
    // different descriptions.
    const JsonValue skill =
        findRowById(static_cast<const JsonValue&>(DatModule::sharedDatModule()->_skillBase)["base"]["base"],
            row["Researchscripte"].stringOrEmpty());
    return localized(skill, "SkillDesc");
}

// Red when the player is short of what the figure asks.
void showFigure(CCLabelTTF* label, int have, int need, const std::string& text)
{
    if (!label)
        return;
    // Having exactly the amount is enough: 500 of 500 stays dark, 499 of 500 turns red. The colour
    // only informs; onButtonUpgrade does not look at these figures.
    label->setColor(have < need ? ccc3(255, 0, 0) : ccc3(51, 0, 0));
    label->setString(text.c_str());
}

}  // namespace

PANEL_BINDINGS(MTempleTech, PanelBinding, PANEL_MEMBER(MTempleTech, m_pLabelName),
    PANEL_MEMBER(MTempleTech, m_pLabelDesc), PANEL_MEMBER(MTempleTech, m_pLabelLevelCurr),
    PANEL_MEMBER(MTempleTech, m_pLabelEffectCurr), PANEL_MEMBER(MTempleTech, m_pLabelLevelNext),
    PANEL_MEMBER(MTempleTech, m_pLabelEffectNext), PANEL_MEMBER(MTempleTech, m_pLabelTempleLevelRequirement),
    PANEL_MEMBER(MTempleTech, m_pLabelCostCoin), PANEL_MEMBER(MTempleTech, m_pLabelCostKizuna),
    PANEL_MEMBER(MTempleTech, m_pLabelCostTime), PANEL_MEMBER(MTempleTech, m_pLabelCooldown),
    PANEL_MEMBER(MTempleTech, m_pLabelUpgrade), PANEL_MEMBER(MTempleTech, m_pLabelType),
    PANEL_MEMBER(MTempleTech, m_pListTechs), PANEL_MENU(MTempleTech, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(MTempleTech, "onButtonUpgrade", onButtonUpgrade))

MTempleTech* MTempleTech::create()
{
    return createPanelWithOwnInit<MTempleTech>();
}

bool MTempleTech::init()
{
    if (!CCLayer::init())
        return false;
    m_pEffectsView = NUIEffectsView::create(this);
    if (m_pEffectsView)
        addChild(m_pEffectsView, kTempleEffectsViewTag, kTempleEffectsViewTag);
    return true;
}

// Claims the touch without acting on it, since the moved, ended and cancelled handlers are empty.
bool MTempleTech::touchBegan(CCTouch*, CCEvent*)
{
    return true;
}

// Any type other than 2 and 3 falls to "lab" here, whereas showTechDetail falls to "church" for
// its requirement. The two agree for the types 1 to 3, so a new type has to be added in both
// places.
std::string MTempleTech::buildingKey() const
{
    return m_nBuildingType == 3 ? "church" : m_nBuildingType == 2 ? "temple" : "lab";
}

void MTempleTech::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pListTechs) {
        m_pListTechs->setClippingEnabled(true);
        m_pListTechs->setKnobImage(nullptr);
    }
    // Repeats every second. onSceneEnter also calls updateCooldown directly, so the label is right
    // before the first tick.
    scheduleTimer(CC_TIMER_HANDLER(MTempleTech::updateCooldown), 1.0f);
}

void MTempleTech::onSceneEnter()
{
    CCLayer::onSceneEnter();
    // Filling the list also selects a technique and fills the detail labels, so nothing more is
    // needed for them here.
    fillTechList();
    updateCooldown();
    if (m_nBuildingType == 3)
        setLabel(m_pLabelType, getLocalizedString("building_title9"));
    else if (m_nBuildingType == 2)
        setLabel(m_pLabelType, getLocalizedString("building_title10"));
    CCNode* parent = getParent();
    // The introduction belongs to the laboratory alone. A missing "lab" entry reads as 0 as well,
    // so it counts as not yet seen.
    if (m_nBuildingType != 1 || !parent || player()["tutorial"]["lab"].intOrZero() != 0)
        return;
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    registerPanelLoader(library, "CMTutorialSingleFunc");
    CMTutorialSingleFunc* introduction = dynamic_cast<CMTutorialSingleFunc*>(
        loadCCBPanel(CMTutorialSingleFunc::kLayoutFile, this, library, nullptr));
    if (!introduction)
        return;
    centerPanel(introduction);
    introduction->setFeatureKey("lab");
    // The introduction becomes a sibling of this panel, not a child, so closing the panel does not
    // take it away too.
    parent->addChild(introduction, kTempleIntroductionTag, kTempleIntroductionTag);
}

// Rebuilds every row from the technique table and the player's levels. Showing the selected
// technique's details is part of it, so callers that refill the list get fresh details as well.
void MTempleTech::fillTechList()
{
    if (!m_pListTechs)
        return;
    m_pListTechs->removeAllItems();
    // The sheet has to be in the frame cache before frameNamed() below looks up the technique
    // pictures.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable_tech.plist");
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    int listed = 0;
    std::string lastId;
    CCNode* rowNode = nullptr;
    for (const JsonValue& row : techRows().arrayOrEmpty()) {
        const std::string id = row["ID"].stringOrEmpty();
        // A technique has one table row per level but gets one cell. Only the last listed ID is
        // compared, so the rows of a technique must stand together: IDs 7, 7, 8 give two cells,
        // while 7, 8, 7 would give three.
        if (id == lastId || number(row["ResearchBuilding"]) != m_nBuildingType)
            continue;
        lastId = id;
        // A row joins the list when the next one begins, and the last, perhaps short, row joins
        // after the loop. With six techniques the first row takes tags 0 to 3, and the fifth
        // technique (listed is 4) opens a second row and takes its tag 0.
        if (listed % kTechCellsPerRow == 0) {
            if (rowNode)
                m_pListTechs->addItem(rowNode);
            rowNode = loadCCBPanel("menu_tech_item.ccbi", m_pListTechs, library, nullptr);
            if (!rowNode)
                return;
        }
        CCNode* cell = rowNode->getChildByTag(listed % kTechCellsPerRow);
        // Counted before the cell is checked, so a cell missing from the layout uses up its place
        // and the next technique goes to the next tag.
        ++listed;
        if (!cell)
            continue;
        setLabel(cell->getChildByTag(2), localized(row, "Name"));
        setLabel(cell->getChildByTag(3), "LV." + std::to_string(researchLevel(id)));
        // Only cells that get a technique have these parts shown; spare cells in a short last row
        // stay as the layout has them.
        for (int tag : {2, 3, 6})
            showNode(cell->getChildByTag(tag), true);
        setFrame(cell->getChildByTag(6), frameNamed("tech__" + row["image"].stringOrEmpty()));
        // With nothing selected yet the first technique is taken. On a refill the remembered ID is
        // matched instead, so the selection survives the new cells.
        if ((listed == 1 && m_strSelectedTechId.empty()) || id == m_strSelectedTechId) {
            showTechDetail(id);
            showNode(cell->getChildByTag(1), true);
        }
        // The ID travels on the cell itself: the tap handler and onButtonUpgrade read it back from
        // here.
        cell->setUserObject(CCString::create(id));
        CCNode* menu = cell->getChildByTag(4);
        // The button lies two levels below its cell (tag 4, then tag 5), which is why
        // onTechCellTapped climbs two parents from its sender.
        if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(menu ? menu->getChildByTag(5) : nullptr))
            button->setHandler(this, CC_MENU_HANDLER(MTempleTech::onTechCellTapped));
    }
    if (rowNode)
        m_pListTechs->addItem(rowNode);
}

void MTempleTech::onTechCellTapped(CCObject* sender)
{
    playClickSound();
    CCArray* rows = m_pListTechs ? m_pListTechs->getContainer()->getChildren() : nullptr;
    // Clears every mark because the previously marked cell is not remembered. At most one mark may
    // stay visible, since onButtonUpgrade takes the last one it meets.
    for (unsigned int i = 0; rows && i < rows->count(); ++i) {
        CCNode* row = static_cast<CCNode*>(rows->objectAtIndex(i));
        for (int tag = 0; tag < kTechCellsPerRow; ++tag) {
            CCNode* cell = row->getChildByTag(tag);
            showNode(cell ? cell->getChildByTag(1) : nullptr, false);
        }
    }
    CCNode* button = dynamic_cast<CCNode*>(sender);
    CCNode* cell = button && button->getParent() ? button->getParent()->getParent() : nullptr;
    if (!cell)
        return;
    showNode(cell->getChildByTag(1), true);
    if (CCString* id = dynamic_cast<CCString*>(cell->getUserObject()))
        showTechDetail(id->getCString());
}

// Finds three rows in one pass over the table: the technique's first for name and description, the
// one at the player's level and the one above it. At level 3, current is the row with
// "ResearchLevel" 3 and next the one with 4.
void MTempleTech::showTechDetail(const std::string& id)
{
    m_strSelectedTechId = id;
    const int level = researchLevel(id);
    const JsonValue* first = nullptr;
    const JsonValue* current = nullptr;
    const JsonValue* next = nullptr;
    for (const JsonValue& row : techRows().arrayOrEmpty()) {
        if (row["ID"].stringOrEmpty() != id)
            continue;
        if (!first)
            first = &row;
        const int rowLevel = number(row["ResearchLevel"]);
        if (rowLevel == level)
            current = &row;
        if (rowLevel == level + 1)
            next = &row;
    }
    if (first) {
        setLabel(m_pLabelName, "[" + localized(*first, "Name") + "]");
        setLabel(m_pLabelDesc, localized(*first, "Desc"));
    }
    if (level < 1) {
        // Not researched yet: the row under "当前等级" says so rather than
        // standing blank.
        setLabel(m_pLabelLevelCurr, "Lv.0");
        setLabel(m_pLabelEffectCurr, getLocalizedString("tech_not_researched"));
    } else {
        setLabel(m_pLabelLevelCurr, "Lv." + std::to_string(level));
        setLabel(m_pLabelEffectCurr, current ? effectText(*current) : "");
    }
    // No row for the next level means there is nothing further to research. The labels are emptied
    // so that the figures of the technique shown before do not linger.
    if (!next) {
        for (CCLabelTTF* label : {m_pLabelLevelNext, m_pLabelTempleLevelRequirement, m_pLabelCostCoin,
                 m_pLabelCostKizuna, m_pLabelCostTime, m_pLabelEffectNext})
            setLabel(label, "");
        return;
    }
    setLabel(m_pLabelLevelNext, "Lv." + std::to_string(level + 1));
    const char* building = m_nBuildingType == 2 ? "temple" : m_nBuildingType == 1 ? "lab" : "church";
    const JsonValue& needed = (*next)["ResearchBaseLevel"];
    showFigure(m_pLabelTempleLevelRequirement, player()["city"][building]["lv"].intOrZero(), number(needed),
        "Lv." + needed.stringOrEmpty());
    const JsonValue& coin = (*next)["CostNormal"];
    showFigure(m_pLabelCostCoin, player()["user"]["coin"].intOrZero(), number(coin), coin.stringOrEmpty());
    const JsonValue& kizuna = (*next)["CostKizuna"];
    showFigure(
        m_pLabelCostKizuna, player()["user"]["kizuna"].intOrZero(), number(kizuna), kizuna.stringOrEmpty());
    // The absolute value makes a negative figure show as the same length of time: -90 reads as 90
    // seconds.
    setLabel(m_pLabelCostTime, formatTimeHMS(std::abs(number((*next)["ResearchTime"]))));
    setLabel(m_pLabelEffectNext, effectText(*next));
}

// The difference is negative while the end of the cooldown lies ahead: d = -90 shows 90 seconds
// left, and from d = 0 on the building is free again.
void MTempleTech::updateCooldown(float)
{
    const long long d =
        getSecondsSinceServerTime(player()["city"][buildingKey()]["next_research_time"].wholeOrZero());
    if (d < 0) {
        // The label's visibility is more than display: onButtonUpgrade reads it to choose between
        // ending the cooldown and starting research.
        showNode(m_pLabelCooldown, true);
        setLabel(m_pLabelCooldown, formatTimeHMS(-d));
        setLabel(m_pLabelUpgrade, getLocalizedString("item_hint_048"));
    } else {
        setLabel(m_pLabelUpgrade, "研究");
        showNode(m_pLabelCooldown, false);
    }
}

void MTempleTech::showPlayerData()
{
    fillTechList();
    updateCooldown();
}

void MTempleTech::showOverlay()
{
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    registerPanelLoader(library, "LoadingLayer");
    if (CCNode* overlay = loadCCBPanel("loading.ccbi", this, library, nullptr)) {
        centerPanel(overlay);
        addChild(overlay, 1, kTempleOverlayTag);
    }
}

void MTempleTech::onButtonCloseForm(CCObject*)
{
    playClickSound();
    // The cleanup also stops the one-second timer started in nodeDidLoad.
    removeFromParentAndCleanup(true);
}

// One button with two uses: while the cooldown label shows it offers to end the wait for gold,
// otherwise it sends the marked technique for research.
void MTempleTech::onButtonUpgrade(CCObject*)
{
    playClickSound();
    if (m_pLabelCooldown && m_pLabelCooldown->isVisible()) {
        const long long d =
            getSecondsSinceServerTime(player()["city"][buildingKey()]["next_research_time"].wholeOrZero());
        // d is negative and the division truncates towards zero, so the price is 5 plus 5 for each
        // full 300 seconds left: d = -299 gives 5, d = -300 gives 10, d = -700 gives 15. If the
        // time runs out just before the next tick hides the label, the price is still 5.
        const int price = static_cast<int>(5 - 5 * (d / 300));
        const std::string message = "##C(0,0,0)##" + getLocalizedString("item_hint_035") +
            std::to_string(price) + "##I(ui__city__icon_gold.png)##" + getLocalizedString("item_hint_046");
        registerPanelLoader(CCNodeLoaderLibrary::sharedLoaderLibrary(), "NUIAlertView");
        if (NUIAlertView* alert = NUIAlertView::createWithText(this, message.c_str(), nullptr, nullptr)) {
            alert->setOkCallback(this, CC_MENU_HANDLER(MTempleTech::onClearCooldownConfirmed));
            addChild(alert);
        }
        // Nothing is sent yet; the request goes out from onClearCooldownConfirmed once the player
        // agrees.
        return;
    }
    std::string id;
    CCArray* rows = m_pListTechs ? m_pListTechs->getContainer()->getChildren() : nullptr;
    for (unsigned int i = 0; rows && i < rows->count(); ++i) {
        CCNode* row = static_cast<CCNode*>(rows->objectAtIndex(i));
        for (int tag = 0; tag < kTechCellsPerRow; ++tag) {
            CCNode* cell = row->getChildByTag(tag);
            CCNode* mark = cell ? cell->getChildByTag(1) : nullptr;
            CCString* text = cell ? dynamic_cast<CCString*>(cell->getUserObject()) : nullptr;
            if (mark && mark->isVisible() && text)
                id = text->getCString();
        }
    }
    // Without a marked cell there is no technique to name, so neither request nor overlay is made.
    if (id.empty())
        return;
    NetModule* net = NetModule::create(this, 0);
    // The laboratory's request takes the ID alone, the shared one takes the building's name before
    // it. The closing nullptr ends the argument list and must stay last.
    if (m_nBuildingType == 1)
        net->addRequest(
            this, NET_REPLY_HANDLER(MTempleTech::onResearchReply), "lab.research", id.c_str(), nullptr);
    else
        net->addRequest(this, NET_REPLY_HANDLER(MTempleTech::onResearchReply), "templechurch.research",
            m_nBuildingType == 3 ? "church" : "temple", id.c_str(), nullptr);
    net->send();
    showOverlay();
}

void MTempleTech::onClearCooldownConfirmed(CCObject*)
{
    NetModule* net = NetModule::create(this, 0);
    net->addRequest(this, NET_REPLY_HANDLER(MTempleTech::onClearCooldownReply),
        m_nBuildingType == 1 ? "lab.clear_research_cd" : "templechurch.clear_research_cd", nullptr);
    net->send();
    showOverlay();
}

// Common part of both replies. On success the overlay is left for the caller to remove, after
// whatever it still has to do; on failure the alert is shown and the overlay removed here, so the
// caller has nothing to clear.
bool MTempleTech::checkReply(const JsonValue& reply)
{
    const ReplyStep step(reply);
    logJsonValue("research reply", step.response());
    if (step.succeeded()) {
        // Merged before the HUD is refreshed, so that the HUD shows the new amounts. The callers'
        // own redraws rely on this merge too.
        step.mergeBaseData();
        if (NUIHud* hud = dynamic_cast<NUIHud*>(getParent()))
            hud->refreshUserInfo();
        return true;
    }
    step.showError(this);
    removeChildByTag(kTempleOverlayTag, true);
    return false;
}

void MTempleTech::onResearchReply(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    if (checkReply(reply)) {
        // The effect is played before fillTechList, which removes the marked cells whose positions
        // are needed here.
        CCArray* rows = m_pListTechs ? m_pListTechs->getContainer()->getChildren() : nullptr;
        for (unsigned int i = 0; rows && i < rows->count() && m_pEffectsView; ++i) {
            CCNode* row = static_cast<CCNode*>(rows->objectAtIndex(i));
            for (int tag = 0; tag < kTechCellsPerRow; ++tag) {
                CCNode* cell = row->getChildByTag(tag);
                CCNode* mark = cell ? cell->getChildByTag(1) : nullptr;
                if (!mark || !mark->isVisible())
                    continue;
                // The effects view is a child of this panel, so the cell's corner is taken through
                // world space into the panel's. Half the size then gives the centre: a corner at
                // (100, 50) and a cell of 80 by 60 give (140, 80).
                const CCPoint origin = convertToNodeSpace(cell->convertToWorldSpace(CCPoint(0, 0)));
                const CCSize size = cell->getContentSize();
                m_pEffectsView->playResultEffect("fx_lvup_sci",
                    ccp(origin.x + size.width / 2, origin.y + size.height / 2), 1, "run", 1.0f, 0, 0.0f);
            }
        }
        removeChildByTag(kTempleOverlayTag, true);
        // Shows the new level and the next costs. The cooldown label follows with the timer's next
        // tick.
        fillTechList();
    }
    step.takeNews();
}

void MTempleTech::onClearCooldownReply(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    if (checkReply(reply)) {
        removeChildByTag(kTempleOverlayTag, true);
        // Redrawn at once, so that the label's visibility, which onButtonUpgrade tests, matches
        // the merged data without waiting for the timer.
        updateCooldown();
    }
    step.takeNews();
}
