/*
 * Lists the player's samurai and lets one be picked, either for a vassal position or, when a user
 * object is attached, for a card. Loading creates one empty row per samurai, entering the scene
 * sets up the buttons and hands keys to the rows, and the show callback then builds a row's cell.
 * The user object decides the mode, so it must be attached before the scene is entered. The choice
 * is held in no member: the marked cell is the selection, and the buttons read it back from there.
 * Sort order and direction are shared by the refresh, the sort buttons and the saved settings.
 */
#include "game/samurai/MVassalList.h"

#include <cstdlib>
#include <cstring>

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/sprites/CCProgressTimer.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/samurai/MSamuriAdvanced.h"
#include "game/samurai/MSamuriExpCard.h"
#include "game/samurai/SamuraiDetailHandOver.h"
#include "game/samurai/SamuraiPanels.h"
#include "game/samurai/VassalHandOver.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/lists/ListOrder.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace samuraipanels;

namespace {

const char kOrderKey[] = "samurilist.order";
const char kAscendingKey[] = "samurilist.ascending";
const char kPromotionRefusal[] = "只有R5和特级武奖才可以进阶!";
// Tag of the built cell inside its row. buildCell attaches under it, and the selection code finds
// cells by it.
constexpr int kCellTag = 0;

CCNodeLoaderLibrary* library()
{
    return CCNodeLoaderLibrary::sharedLoaderLibrary();
}

// Takes null so that results of getChildByTag and bound members can be passed straight in.
void showNode(CCNode* node, bool visible)
{
    if (node)
        node->setVisible(visible);
}

}  // namespace

MVassalList::MVassalList()
{
    // Without a settings file (a writable folder that cannot be written)
    // the list starts from its default order.
    m_ascending = false;
    // Order codes: 0 sorts by level, 1 by rarity, 2 uses no comparator. The codes are written to
    // the settings, so renumbering them would change the meaning of saved values.
    m_order = 1;
    if (CCUserDefault* defaults = CCUserDefault::sharedUserDefault()) {
        m_ascending = defaults->getBoolForKey(kAscendingKey, false);
        m_order = defaults->getIntegerForKey(kOrderKey, 1);
    }
}

MVassalList::~MVassalList()
{
    // A sort chosen while feeding cards is that moment's; only the vassal
    // choice keeps it.
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    if (!getUserObject() && defaults) {
        defaults->setBoolForKey(kAscendingKey, m_ascending);
        defaults->setIntegerForKey(kOrderKey, m_order);
        defaults->flush();
    }
}

PANEL_BINDINGS(MVassalList, PanelBinding, PANEL_MEMBER(MVassalList, m_pVassalList),
    PANEL_MEMBER(MVassalList, m_pSpriteAscending), PANEL_MEMBER(MVassalList, m_pSpriteDescending),
    PANEL_MEMBER(MVassalList, m_pSpriteOrderLevel), PANEL_MEMBER(MVassalList, m_pSpriteOrderRare),
    PANEL_MEMBER(MVassalList, m_pSpriteOrderDefault), PANEL_MEMBER(MVassalList, m_pButtonSetVassal),
    PANEL_MEMBER(MVassalList, m_pButtonSamuriExCard), PANEL_MEMBER(MVassalList, m_pNodeBottom),
    PANEL_MEMBER(MVassalList, m_pLabelSetVassal), PANEL_MEMBER(MVassalList, m_pLabelSamuriExCard),
    PANEL_MENU(MVassalList, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(MVassalList, "onButtonSamuriInfo", onButtonSamuriInfo),
    PANEL_MENU(MVassalList, "onButtonSetVassal", onButtonSetVassal),
    PANEL_MENU(MVassalList, "onButtonSamuriExCard", onButtonSamuriExCard),
    PANEL_MENU(MVassalList, "onButtonAscending", onButtonAscending),
    PANEL_MENU(MVassalList, "onButtonDescending", onButtonDescending),
    PANEL_MENU(MVassalList, "onButtonOrderLevel", onButtonOrderLevel),
    PANEL_MENU(MVassalList, "onButtonOrderRare", onButtonOrderRare),
    PANEL_MENU(MVassalList, "onButtonOrderDefault", onButtonOrderDefault))

MVassalList* MVassalList::create()
{
    return createPanelWithOwnInit<MVassalList>();
}

// Gives an empty string both without a user object and with one that is not a CCString. Code that
// only needs to know whether this is the card mode tests getUserObject() itself.
std::string MVassalList::mode() const
{
    CCString* text = dynamic_cast<CCString*>(getUserObject());
    return text ? std::string(text->getCString()) : std::string();
}

void MVassalList::onSceneEnter()
{
    NUIForm::onSceneEnter();
    // Any user object at all switches to card mode; its text matters only once the card button is
    // pressed.
    const bool cardMode = getUserObject() != nullptr;
    showNode(m_pLabelSetVassal, !cardMode);
    // The vassal button and the card button swap places: the one that does not fit the mode is
    // both hidden and disabled.
    if (m_pButtonSetVassal) {
        m_pButtonSetVassal->setEnabled(!cardMode);
        m_pButtonSetVassal->setVisible(!cardMode);
    }
    showNode(m_pLabelSamuriExCard, cardMode);
    if (m_pButtonSamuriExCard) {
        m_pButtonSamuriExCard->setEnabled(cardMode);
        m_pButtonSamuriExCard->setVisible(cardMode);
    }
    refreshList();
}

void MVassalList::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (!m_pVassalList)
        return;
    m_pVassalList->setClippingEnabled(true);
    m_pVassalList->setKnobImage(nullptr);
    // This first cell is loaded only to measure it. Rows need their size up front, while their
    // content is built later by buildCell.
    CCNode* sample = loadCCBPanel("menu_vassal_list_item.ccbi", m_pVassalList, library(), nullptr);
    if (!sample)
        return;
    const CCSize cellSize = sample->getContentSize();
    // The sample never joins the node tree, so no removal will stop its actions and timers;
    // cleanup does that here.
    sample->cleanup();
    // The number of rows is fixed here. Later refreshes only give new keys to the existing rows.
    const size_t count = player()["samuri"].objectOrEmpty().size();
    for (size_t i = 0; i < count; ++i) {
        HGListNode* row = HGListNode::create();
        row->setContentSize(cellSize);
        row->setShowCallback(this, CC_CALLFUNCN_HANDLER(MVassalList::buildCell));
        row->setTag(static_cast<int>(i));
        m_pVassalList->addItem(row);
    }
}

void MVassalList::collectSamuraiKeys(std::vector<std::string>& keys) const
{
    // Order 2, or any unexpected number read from the settings, passes no comparator. The
    // direction plays no part here; refreshList hands it on separately.
    keys = playerSamuraiKeys(m_order == 0 ? compareByLevel : m_order == 1 ? compareByRare : nullptr);
}

bool MVassalList::compareByLevel(const std::string& a, const std::string& b)
{
    return higherLevelFirst(a, b);
}

bool MVassalList::compareByRare(const std::string& a, const std::string& b)
{
    return rarerFirst(a, b);
}

// Runs on entry and after each change of order or direction. The sort sprites are updated even
// when the list itself is missing.
void MVassalList::refreshList()
{
    showListOrder({m_pSpriteAscending, m_pSpriteDescending, m_pSpriteOrderLevel, m_pSpriteOrderRare,
                      m_pSpriteOrderDefault},
        m_ascending, m_order);
    if (!m_pVassalList)
        return;
    std::vector<std::string> keys;
    collectSamuraiKeys(keys);
    assignRowKeys(m_pVassalList, keys, m_ascending);
}

// Fills one row from the samurai whose key is the row's user object. It can run again for the same
// row, so it starts from an empty row each time.
void MVassalList::buildCell(CCNode* row)
{
    if (!row)
        return;
    // Without this a rebuilt row would hold two cells under kCellTag, and lookups by tag would
    // find the old one.
    row->removeAllChildrenWithCleanup(true);
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable.plist");
    CCNode* cell = loadCCBPanel("menu_vassal_list_item.ccbi", m_pVassalList, library(), nullptr);
    if (!cell)
        return;
    row->addChild(cell, 0, kCellTag);
    // Keeps something selected: if no cell is marked, this one becomes the choice. With nothing
    // marked, building rows 0, 1 and 2 in turn marks row 0 only. Rebuilding the selected row marks
    // it again, because its old mark went with the old cell, so this test must stay after the
    // removal above.
    if (!getSelectedRow()) {
        showNode(cell->getChildByTag(11), true);
        showNode(cell->getChildByTag(18), true);
    }
    CCString* keyText = dynamic_cast<CCString*>(row->getUserObject());
    const std::string key = keyText ? keyText->getCString() : "";
    const JsonValue& samurai = samuraiOf(key);
    const std::string sid = samurai["sid"].stringOrEmpty();
    const JsonValue& base = rowOf(samuraiRows(), sid);

    const std::string duty = samurai["duty"].stringOrEmpty();
    // An empty duty and "vassal" both leave this badge hidden; any other duty shows it.
    showNode(cell->getChildByTag(25), !duty.empty() && duty != "vassal");
    showNode(cell->getChildByTag(24), false);
    showNode(cell->getChildByTag(23), false);
    // Being leader wins over being in the formation, so at most one of badges 24 and 23 shows. The
    // vassal position badge below is independent of both.
    if (!key.empty() && player()["corp"]["leader"].stringOrEmpty() == key)
        showNode(cell->getChildByTag(24), true);
    else if (!key.empty() && isInFormation(key))
        showNode(cell->getChildByTag(23), true);
    showNode(cell->getChildByTag(27), isInVassalPositions(key));

    setLabel(cell->getChildByTag(1), localized(base, "Name"));
    setLabel(cell->getChildByTag(5), std::to_string(samurai["led"].intOrZero()));
    setLabel(cell->getChildByTag(6), std::to_string(samurai["pow"].intOrZero()));
    setLabel(cell->getChildByTag(7), std::to_string(samurai["int"].intOrZero()));
    setLabel(cell->getChildByTag(2), std::to_string(samurai["lv"].intOrZero()));
    const JsonValue& soldiers = DatModule::sharedDatModule()->_soldierBase;
    setLabel(cell->getChildByTag(8),
        localized(rowOf(soldiers["base"]["base"], samurai["tid"].stringOrEmpty()), "Name"));

    putProgressBar(cell->getChildByTag(19), cell->getChildByTag(21),
        experiencePercentage(experienceFactor(base), samurai["lv"].intOrZero(), samurai["exp"].intOrZero()));

    // The crest bonus is added to the maximum only. With a base maximum of 900, a bonus of 100 and
    // 250 current points, the label reads 250/1000 and the bar is computed from the same pair.
    const int maxHp = getSamuraiMaxHp(key) + crestBonus().hp;
    const int hp = samurai["hp"].intOrZero();
    setLabel(cell->getChildByTag(4), std::to_string(hp) + "/" + std::to_string(maxHp));
    putProgressBar(cell->getChildByTag(20), cell->getChildByTag(22), hitPointPercentage(hp, maxHp));

    CCNode* portrait = cell->getChildByTag(16);
    // The promotion stars are added only if the portrait picture could be set, since they are laid
    // over it.
    if (setFrame(portrait, frameOfFile(smallPicturePath(sid)))) {
        const int promotion = samurai["promotion"].intOrZero();
        // Promotion 0 has no stars; promotion 2 looks up ui__samuri_star_small_2.png. The sheet is
        // loaded first so that the frame can be found by name.
        if (promotion >= 1) {
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(
                "ui/programmable_info.plist");
            if (CCSpriteFrame* star =
                    frameNamed("ui__samuri_star_small_" + std::to_string(promotion) + ".png")) {
                CCSprite* stars = CCSprite::createWithSpriteFrame(star);
                const CCSize size = portrait->getContentSize();
                // Child positions count from the parent's lower left corner, so half the size
                // centres the stars: a portrait of 80 by 60 puts them at 40, 30.
                stars->setPosition(ccp(size.width / 2, size.height / 2));
                portrait->addChild(stars);
            }
        }
    }

    CCNode* frame = cell->getChildByTag(26);
    setFrame(frame, frameNamed(smallRarityFrame(base["Rare"].stringOrEmpty())));
    showNode(frame, true);

    CCNode* menu = cell->getChildByTag(10);
    // The button sits in a menu inside the cell. onCellSelected climbs these same two levels to
    // get back to the cell, so the nesting must stay as it is.
    if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(menu ? menu->getChildByTag(1) : nullptr))
        button->setHandler(this, CC_MENU_HANDLER(MVassalList::onCellSelected));
}

// Finds the selection by looking for a visible mark, node 11, and returns the first such row. Rows
// whose cell has not been built are skipped; null means nothing is marked.
CCNode* MVassalList::getSelectedRow() const
{
    CCArray* rows = m_pVassalList ? m_pVassalList->getContainer()->getChildren() : nullptr;
    for (unsigned int i = 0; rows && i < rows->count(); ++i) {
        CCNode* row = static_cast<CCNode*>(rows->objectAtIndex(i));
        CCNode* cell = row->getChildByTag(kCellTag);
        CCNode* mark = cell ? cell->getChildByTag(11) : nullptr;
        if (mark && mark->isVisible())
            return row;
    }
    return nullptr;
}

// An empty result means that no row is marked or that the marked row carries no key.
std::string MVassalList::getSelectedKey() const
{
    CCNode* row = getSelectedRow();
    CCString* key = row ? dynamic_cast<CCString*>(row->getUserObject()) : nullptr;
    return key ? std::string(key->getCString()) : std::string();
}

// Clears the marks of every built cell before marking the pressed one, which keeps the selection
// single.
void MVassalList::onCellSelected(CCObject* sender)
{
    CCArray* rows = m_pVassalList ? m_pVassalList->getContainer()->getChildren() : nullptr;
    for (unsigned int i = 0; rows && i < rows->count(); ++i) {
        CCNode* cell = static_cast<CCNode*>(rows->objectAtIndex(i))->getChildByTag(kCellTag);
        if (cell) {
            showNode(cell->getChildByTag(11), false);
            showNode(cell->getChildByTag(18), false);
        }
    }
    CCNode* button = dynamic_cast<CCNode*>(sender);
    CCNode* menu = button ? button->getParent() : nullptr;
    CCNode* cell = menu ? menu->getParent() : nullptr;
    if (cell) {
        showNode(cell->getChildByTag(11), true);
        showNode(cell->getChildByTag(18), true);
    }
}

void MVassalList::onButtonCloseForm(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    // Card mode goes back to the bag, otherwise to the vassal panel. The user object is read
    // before the removal, which may destroy this list.
    CityLinks::get().openPanel(getUserObject() ? "menu_bag.ccbi" : "menu_vassal.ccbi");
    removeFromParentAndCleanup(true);
}

void MVassalList::onButtonSamuriInfo(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    CCNode* parent = getParent();
    if (!parent)
        return;
    // The loader has to be registered before the panel file is read, so that its custom class can
    // be created.
    registerPanelLoader(library(), "MSamuriInfo");
    CCNode* info = loadCCBPanel("menu_info.ccbi", parent, library(), nullptr);
    SamuraiDetailHandOver* detail = dynamic_cast<SamuraiDetailHandOver*>(info);
    // Also covers a failed load, as a cast of null gives null. The list then stays visible.
    if (!detail)
        return;
    centerPanel(info);
    detail->setReturnPanel(m_targetPosition);
    parent->addChild(info, 1001, 1001);
    detail->showSamurai(getSelectedKey());
    // The list is only hidden, not removed, so its rows and selection remain.
    showNode(this, false);
}

void MVassalList::onButtonSetVassal(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    const std::string key = getSelectedKey();
    if (key.empty())
        return;
    const std::string duty = samuraiOf(key)["duty"].stringOrEmpty();
    // Duty "vassal" alone does not refuse a samurai; holding a vassal position, being in the
    // formation or having another duty does.
    if (isInFormation(key) || (!duty.empty() && duty != "vassal") || isInVassalPositions(key)) {
        showAcceptAlert(this, this, getLocalizedString("vassal_cannot_set"), 1, 1);
        return;
    }
    CCNode* parent = getParent();
    if (!parent)
        return;
    registerPanelLoader(library(), "MVassal");
    CCNode* panel = loadCCBPanel("menu_vassal.ccbi", parent, library(), nullptr);
    VassalPositionsHandOver* handOver = dynamic_cast<VassalPositionsHandOver*>(panel);
    if (!handOver)
        return;
    centerPanel(panel);
    // The choice is handed over before the panel joins the parent, so the panel already has it
    // when it enters.
    handOver->setPendingVassal(key, static_cast<unsigned int>(m_targetPosition));
    parent->addChild(panel, 1000, 1000);
    // Reached only once the vassal panel is in place; the early returns above leave the list open.
    removeFromParentAndCleanup(true);
}

void MVassalList::onButtonSamuriExCard(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    const std::string key = getSelectedKey();
    CCNode* parent = getParent();
    // This return must stay ahead of retain(), or the extra reference would never be released.
    if (key.empty() || !parent)
        return;
    retain();  // the list leaves its parent below, and may be its last holder
    const std::string which = mode();
    // Any mode other than the two handled here opens nothing and just closes the list.
    if (which == "expcard") {
        for (const char* name : {"MSamuriExpCard", "HGVList", "HGHList", "HGUILayer"})
            registerPanelLoader(library(), name);
        MSamuriExpCard* panel = dynamic_cast<MSamuriExpCard*>(
            loadCCBPanel("menu_samuri_expcard.ccbi", parent, library(), nullptr));
        if (panel) {
            centerPanel(panel);
            panel->setSamurai(key);
            parent->addChild(panel, 1000, 1000);
        }
    } else if (which == "promotioncard") {
        // Rarity 5 and above may go on; 4 gets the refusal. The list closes in both cases, so the
        // alert is given the parent rather than this list as its first argument.
        if (rarityOf(key) < 5) {
            showAcceptAlert(parent, this, kPromotionRefusal, 1001, 1001);
        } else {
            for (const char* name : {"MSamuriAdvanced", "HGHList", "HGUILayer"})
                registerPanelLoader(library(), name);
            if (MSamuriAdvanced* panel = dynamic_cast<MSamuriAdvanced*>(
                    loadCCBPanel("menu_samuri_advanced.ccbi", parent, library(), nullptr))) {
                centerPanel(panel);
                panel->setSamurai(key);
                parent->addChild(panel, 1000, 1000);
            }
        }
    }
    removeFromParentAndCleanup(true);
    // Balances the retain() above and may destroy the list, so no member may be touched after it.
    release();
}

void MVassalList::onButtonAscending(CCObject*)
{
    // Pressing the direction already in use returns early and spares a new sort and key
    // assignment. The other sort buttons do the same.
    if (m_ascending)
        return;
    m_ascending = true;
    refreshList();
}

void MVassalList::onButtonDescending(CCObject*)
{
    if (!m_ascending)
        return;
    m_ascending = false;
    refreshList();
}

void MVassalList::onButtonOrderLevel(CCObject*)
{
    if (m_order == 0)
        return;
    m_order = 0;
    refreshList();
}

void MVassalList::onButtonOrderRare(CCObject*)
{
    if (m_order == 1)
        return;
    m_order = 1;
    refreshList();
}

void MVassalList::onButtonOrderDefault(CCObject*)
{
    if (m_order == 2)
        return;
    // With order 2 the keys come without a comparator, though the chosen direction is still passed
    // on when the rows get them.
    m_order = 2;
    refreshList();
}
