/*
 * Fills the samurai detail panel from the player's data and the base tables, and moves between its
 * tabs and the panels it leads to. showSamurai is the centre: it stores the key in m_strSamuraiKey
 * and redraws from it, and the arrows, the info tab and the equipment replies go through it again.
 * The list panel lying under the detail is found through the parent by kListTag; it supplies the
 * rows to browse and is refreshed on exit. Handlers that open another panel load it first and
 * remove the list and the detail only once that has worked.
 */
#include "game/samurai/roster/MSamuriInfo.h"

#include <cstdlib>
#include <cstring>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/hierarchies/CCHierarchiesAnimate.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/ItemIcons.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/samurai/raising/MMerge.h"
#include "game/samurai/roster/MSamuriList.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/samurai/vassals/MVassalList.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/EquipmentLink.h"
#include "game/ui/links/FlowLink.h"
#include "game/ui/links/ShopLink.h"
#include "game/ui/links/TrooperLink.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGUILayer.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace samuraipanels;

MSamuriInfo::MSamuriInfo() = default;

// Callbacks are keyed by string, so each string must match the name the layout uses. The two
// arrows go through PANEL_CONTROL because their handlers also take a control event, while the menu
// handlers take the sender alone. onButtonUnload is absent from the table since nodeDidLoad wires
// it in code.
PANEL_BINDINGS(MSamuriInfo, PanelBinding, PANEL_MEMBER(MSamuriInfo, m_pLabelName),
    PANEL_MEMBER(MSamuriInfo, m_pLabelLevel), PANEL_MEMBER(MSamuriInfo, m_pLabelDefence),
    PANEL_MEMBER(MSamuriInfo, m_pLabelPower), PANEL_MEMBER(MSamuriInfo, m_pLabelIntelligent),
    PANEL_MEMBER(MSamuriInfo, m_pLabelHP), PANEL_MEMBER(MSamuriInfo, m_pLabelAtk),
    PANEL_MEMBER(MSamuriInfo, m_pLabelDef), PANEL_MEMBER(MSamuriInfo, m_pLabelAtkAdd),
    PANEL_MEMBER(MSamuriInfo, m_pLabelDefAdd), PANEL_MEMBER(MSamuriInfo, m_pLabelExp),
    PANEL_MEMBER(MSamuriInfo, m_pLayerHp), PANEL_MEMBER(MSamuriInfo, m_pLayerExp),
    PANEL_MEMBER(MSamuriInfo, m_pLayerPicClipping), PANEL_MEMBER(MSamuriInfo, m_pSpritePic),
    PANEL_MEMBER(MSamuriInfo, m_pSpriteRare), PANEL_MEMBER(MSamuriInfo, m_pSpriteRareBg),
    PANEL_MEMBER(MSamuriInfo, m_pLock), PANEL_MEMBER(MSamuriInfo, m_pLabelSkill1),
    PANEL_MEMBER(MSamuriInfo, m_pLabelSkill2), PANEL_MEMBER(MSamuriInfo, m_pLabelSkill3),
    PANEL_MEMBER(MSamuriInfo, m_pLabelSkillDesc1), PANEL_MEMBER(MSamuriInfo, m_pLabelSkillDesc2),
    PANEL_MEMBER(MSamuriInfo, m_pLabelSkillDesc3), PANEL_MEMBER(MSamuriInfo, m_pLabelSkillTitle),
    PANEL_MEMBER(MSamuriInfo, m_pButtonKillLeft), PANEL_MEMBER(MSamuriInfo, m_pButtonKillRight),
    PANEL_MEMBER(MSamuriInfo, m_pLabelTrooper), PANEL_MEMBER(MSamuriInfo, m_pLabelTrooperName),
    PANEL_MEMBER(MSamuriInfo, m_pLabelTrooperAtk), PANEL_MEMBER(MSamuriInfo, m_pLabelTrooperDef),
    PANEL_MEMBER(MSamuriInfo, m_pLabelTrooperSpd), PANEL_MEMBER(MSamuriInfo, m_pLabelTrooperDesc),
    PANEL_MEMBER(MSamuriInfo, m_pLabelTrooperSkill), PANEL_MEMBER(MSamuriInfo, m_pSpriteTrooperPanel),
    PANEL_MEMBER(MSamuriInfo, m_pNodeInfo), PANEL_MEMBER(MSamuriInfo, m_pNodeEquiments),
    PANEL_MEMBER(MSamuriInfo, m_pNodeTrooper), PANEL_MEMBER(MSamuriInfo, m_pButtonInfo),
    PANEL_MEMBER(MSamuriInfo, m_pButtonEquipments), PANEL_MEMBER(MSamuriInfo, m_pButtonTrooper),
    PANEL_MEMBER(MSamuriInfo, m_pButtonMerge), PANEL_MEMBER(MSamuriInfo, m_pLabelMerge),
    PANEL_MEMBER(MSamuriInfo, m_pButtonProduce), PANEL_MEMBER(MSamuriInfo, m_pLabelProduce),
    PANEL_MEMBER(MSamuriInfo, m_pButtonNext), PANEL_MEMBER(MSamuriInfo, m_pButtonPrevious),
    PANEL_MEMBER(MSamuriInfo, m_pVListEquiments), PANEL_MEMBER(MSamuriInfo, m_pHListEquip),
    PANEL_MEMBER(MSamuriInfo, m_pDroppableUnload), PANEL_MEMBER(MSamuriInfo, m_pNodeCurrEquipProp),
    PANEL_MEMBER(MSamuriInfo, m_pSpriteCurrEquipIcon), PANEL_MEMBER(MSamuriInfo, m_pLabelCurrEquipName),
    PANEL_MEMBER(MSamuriInfo, m_pLabelCurrEquipLv), PANEL_MEMBER(MSamuriInfo, m_pLabelCurrEquipProp),
    PANEL_MEMBER(MSamuriInfo, m_pLabelCurrEquipDesc), PANEL_MEMBER(MSamuriInfo, m_pLabelCurrEvolutionProp),
    PANEL_MEMBER(MSamuriInfo, m_pWeaponSprite), PANEL_MEMBER(MSamuriInfo, m_pArmSprite),
    PANEL_MEMBER(MSamuriInfo, m_pAccessorySprite),
    PANEL_MENU(MSamuriInfo, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(MSamuriInfo, "onButtonMerge", onButtonMerge),
    PANEL_MENU(MSamuriInfo, "onButtonEquipments", onButtonEquipments),
    PANEL_MENU(MSamuriInfo, "onButtonInfo", onButtonInfo),
    PANEL_MENU(MSamuriInfo, "onButtonTrooper", onButtonTrooper),
    PANEL_MENU(MSamuriInfo, "onButtonGotoTrooper", onButtonGotoTrooper),
    PANEL_MENU(MSamuriInfo, "onButtonKillLeft", onButtonKillLeft),
    PANEL_MENU(MSamuriInfo, "onButtonKillRight", onButtonKillRight),
    PANEL_MENU(MSamuriInfo, "onButtonProduce", onButtonProduce),
    PANEL_CONTROL(MSamuriInfo, "onButtonNext", onButtonNext),
    PANEL_CONTROL(MSamuriInfo, "onButtonPrevious", onButtonPrevious))

CCNode* MSamuriInfo::getNextArrow() const
{
    // The conversion to CCNode needs the full CCControlButton class, which the header only
    // forward-declares, so this getter cannot be inline there.
    return m_pButtonNext;
}

CCNode* MSamuriInfo::getPreviousArrow() const
{
    return m_pButtonPrevious;
}

MSamuriInfo* MSamuriInfo::create()
{
    return createPanelWithOwnInit<MSamuriInfo>();
}

// Sets up what the layout cannot express, once the bound members are filled. Each view is tested
// first, so a layout that lacks one still loads.
void MSamuriInfo::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pVListEquiments) {
        m_pVListEquiments->setKnobImage(nullptr);
        m_pVListEquiments->setClippingEnabled(true);
    }
    if (m_pLayerPicClipping)
        m_pLayerPicClipping->setClippingEnabled(true);
    if (m_pHListEquip)
        m_pHListEquip->setClippingEnabled(true);
    // The same onUnloadDrop also serves the bag's cells, so a worn item can be dropped here or
    // back onto the list. It reads only the source of the drag and ignores which target was hit.
    if (m_pDroppableUnload) {
        m_pDroppableUnload->setAcceptCallback(this, HG_DROP_ACCEPT_HANDLER(MSamuriInfo::onUnloadDrop));
        // A tap takes off the worn item shown, as dropping it here does.
        m_pDroppableUnload->setHandler(this, CC_MENU_HANDLER(MSamuriInfo::onButtonUnload));
    }
    // The arrows lie over the portrait's list: they register again to be
    // asked first.
    askFirst(m_pButtonNext);
    askFirst(m_pButtonPrevious);
}

// Lays a guide picture over the panel and moves its tag-0 child as a pointer. An older overlay
// under the same tag is not replaced here, so the callers remove it first. With leftFirst the hand
// goes 10 points left in 0.5 s and 10 back in 0.25 s; the two moves cancel out, so the endless
// loop does not drift.
void MSamuriInfo::showOverlay(const char* file, int tag, bool leftFirst)
{
    CCNode* overlay = loadCCBPanel(file, this, library(), nullptr);
    if (!overlay)
        return;
    addChild(overlay, 1, tag);
    if (CCNode* hand = overlay->getChildByTag(0)) {
        if (leftFirst)
            hand->runAction(CCRepeatForever::create(CCSequence::createWithTwoActions(
                CCMoveBy::create(0.5f, ccp(-10, 0)), CCMoveBy::create(0.25f, ccp(10, 0)))));
        else
            nudgeForever(hand);
    }
}

void MSamuriInfo::onSceneEnter()
{
    // The plain layer's entry: the detail claims no touches of its own.
    CCLayer::onSceneEnter();
    // Each entry starts on the info tab. The button of the open tab is disabled and the other two
    // enabled, the same pattern the tab handlers keep.
    showNode(m_pNodeEquiments, false);
    showNode(m_pNodeTrooper, false);
    showNode(m_pNodeInfo, true);
    enable(m_pButtonTrooper, true);
    enable(m_pButtonEquipments, true);
    enable(m_pButtonInfo, false);
    buildEquipment();
    // Both guides use kOverlayTag and clear it first, so if both flags are set the trooper picture
    // replaces the equipment one.
    if (m_bGuideEquip) {
        removeChildByTag(kOverlayTag, true);
        showOverlay("menu_info_shadow2.ccbi", kOverlayTag, false);
    }
    if (m_bGuideTrooper) {
        removeChildByTag(kOverlayTag, true);
        showOverlay("menu_info_shadow1.ccbi", kOverlayTag, false);
    }
}

void MSamuriInfo::onSceneExit()
{
    // The parent link is still set while a node is being removed, which is why the list can be
    // looked up further down. Handlers that replace the list do so before removing the detail; the
    // lookup then finds nothing, or a panel of another class that both casts reject, and no
    // refresh runs.
    CCLayer::onSceneExit();
    removeAllChildrenWithCleanup(true);
    // The model and the stars were held by the views just removed. Clearing the pointers keeps a
    // later showSamurai from removing a node that may already be freed.
    m_pTroopModel = nullptr;
    m_pStars = nullptr;
    // Has to follow the removal of the children, because sprites still alive hold on to their
    // textures.
    dropUnusedPictures();
    CCNode* parent = getParent();
    CCNode* below = parent ? parent->getChildByTag(kListTag) : nullptr;
    if (MSamuriList* list = dynamic_cast<MSamuriList*>(below))
        list->refreshList();
    else if (MVassalList* vassals = dynamic_cast<MVassalList*>(below))
        vassals->refreshList();
}

// Bundles the skill widgets for the shared skill helpers. The values are matched by position, so
// their order must follow the fields of SkillPage.
SkillPage MSamuriInfo::skillPage() const
{
    return {m_pLabelSkillTitle, m_pButtonKillLeft, m_pButtonKillRight,
        {m_pLabelSkill1, m_pLabelSkill2, m_pLabelSkill3},
        {m_pLabelSkillDesc1, m_pLabelSkillDesc2, m_pLabelSkillDesc3}};
}

// Null means that no samurai or vassal list lies under the detail, while an empty array means a
// list without rows; callers treat the two differently. The array is borrowed from the container
// or autoreleased, so callers must not release it.
CCArray* MSamuriInfo::browsedRows() const
{
    CCNode* parent = getParent();
    CCNode* below = parent ? parent->getChildByTag(kListTag) : nullptr;
    HGVList* rows = nullptr;
    if (MSamuriList* list = dynamic_cast<MSamuriList*>(below))
        rows = list->getList();
    else if (MVassalList* vassals = dynamic_cast<MVassalList*>(below))
        rows = vassals->getList();
    if (!rows)
        return nullptr;
    CCArray* children = rows->getContainer()->getChildren();
    // A container that never had a child may have no array at all, so an empty one stands in to
    // keep null for "no list".
    return children ? children : CCArray::create();
}

// Redraws the whole panel for one samurai, owned or only a kind from the base table. It may run
// again and again on the same panel, so whatever it adds as a child is taken off before it is
// added anew.
void MSamuriInfo::showSamurai(const std::string& key)
{
    // The item box may describe an item tapped for the samurai shown before, so it is closed;
    // m_strItemKey itself is kept.
    showNode(m_pNodeCurrEquipProp, false);
    // Callers may pass m_strSamuraiKey itself, as onButtonInfo does. The assignment is then a
    // harmless self-assignment, and key stays valid below.
    m_strSamuraiKey = key;
    // Both pointers are followed right away, so kindOf has to set them for an unowned key too.
    const SamuraiKind kind = kindOf(key);
    const JsonValue& samurai = *kind.samurai;
    const JsonValue& row = *kind.row;
    const CrestBonus bonus = crestBonus();

    setLabel(m_pLabelName, localized(row, "Name"));
    // The crest bonus belongs to the maximum only, not to the current figure. With a maximum of
    // 500, a bonus of 20 and 480 points left, an owned samurai reads "480/520".
    const int maxHp = getSamuraiMaxHp(key) + bonus.hp;
    int hp = 0;
    // An owned samurai shows the figures stored in the player's data; an unowned one shows the
    // base row's columns at level 1.
    if (kind.owned) {
        setLabel(m_pLabelLevel, std::to_string(kind.level));
        setLabel(m_pLabelDefence, std::to_string(samurai["led"].intOrZero()));
        setLabel(m_pLabelPower, std::to_string(samurai["pow"].intOrZero()));
        setLabel(m_pLabelIntelligent, std::to_string(samurai["int"].intOrZero()));
        hp = samurai["hp"].intOrZero();
        setLabel(m_pLabelHP, std::to_string(hp) + "/" + std::to_string(maxHp));
    } else {
        setLabel(m_pLabelLevel, "1");
        setLabel(m_pLabelDefence, row["Led"].stringOrEmpty());
        setLabel(m_pLabelPower, row["Pow"].stringOrEmpty());
        setLabel(m_pLabelIntelligent, row["Int"].stringOrEmpty());
        // The kind's column is text; read as a figure it gives nothing.
        hp = row["HP"].intOrZero();
        setLabel(m_pLabelHP, row["HP"].stringOrEmpty() + "/" + std::to_string(maxHp));
    }

    sizeDetailBars(m_pLayerHp, m_pLayerExp, hp, maxHp, row, kind.level, kind.exp);
    setFrame(m_pSpritePic, frameOfFile(portraitPath(kind.sid)));
    // The star frames are looked up by name in the shared cache, so their sheet must be loaded
    // before frameNamed asks for one.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable_info.plist");
    // Changing the portrait's frame leaves its children in place, so without this the stars of the
    // last samurai would remain under the new ones.
    if (m_pStars) {
        m_pStars->removeFromParentAndCleanup(true);
        m_pStars = nullptr;
    }
    // A missing promotion reads as 0 and gives no stars. Promotion 3 asks for
    // ui__samuri_star_big_3.png, and if that frame does not exist the portrait stays bare.
    const int promotion = samurai["promotion"].intOrZero();
    if (promotion >= 1 && m_pSpritePic) {
        if (CCSpriteFrame* frame = frameNamed("ui__samuri_star_big_" + std::to_string(promotion) + ".png")) {
            CCSprite* stars = CCSprite::createWithSpriteFrame(frame);
            const CCSize size = m_pSpritePic->getContentSize();
            stars->setPosition(ccp(size.width / 2, size.height / 2));
            m_pSpritePic->addChild(stars, 100);
            m_pStars = stars;
        }
    }
    showNode(m_pLock, samurai["is_locked"].intOrZero() == 1);
    const RarityFrames frames = rarityFrames(row["Rare"].stringOrEmpty());
    setFrame(m_pSpriteRareBg, frameNamed(frames.background));
    setFrame(m_pSpriteRare, frameNamed(frames.badge));

    showSkillPage(skillPage(), row, kind.level);

    const int troopAttack = getTroopBaseAtk(key);
    const int troopDefence = getTroopBaseDef(key);
    setLabel(m_pLabelAtk, std::to_string(troopAttack));
    setLabel(m_pLabelDef, std::to_string(troopDefence));
    // The bracketed figure is the total, not just the increase: a troop attack of 50, a crest
    // bonus of 10 and 30 from elsewhere show as "50" and "(90)".
    setLabel(
        m_pLabelAtkAdd, "(" + std::to_string(bonus.attack + troopAttack + getAtkWithoutTroop(key)) + ")");
    setLabel(
        m_pLabelDefAdd, "(" + std::to_string(bonus.defence + troopDefence + getDefWithoutTroop(key)) + ")");

    const JsonValue& soldiers = DatModule::sharedDatModule()->_soldierBase;
    const JsonValue& troop = rowOf(soldiers["base"]["base"], samurai["tid"].stringOrEmpty());
    setLabel(m_pLabelTrooper, localized(troop, "Name"));
    setLabel(m_pLabelTrooperName, localized(troop, "Name"));
    setLabel(m_pLabelTrooperAtk, troop["BAtk"].stringOrEmpty());
    setLabel(m_pLabelTrooperDef, troop["BDef"].stringOrEmpty());
    setLabel(m_pLabelTrooperSpd, troop["BSpd"].stringOrEmpty());
    setLabel(m_pLabelTrooperDesc, localized(troop, "Desc"));
    setLabel(m_pLabelTrooperSkill, getTroopSkillLine(samurai["tid"].stringOrEmpty()));

    // The old model goes even if the new troop turns out to have none, so a model never stays
    // beside another troop's name.
    if (m_pTroopModel) {
        m_pTroopModel->removeFromParentAndCleanup(true);
        m_pTroopModel = nullptr;
    }
    const std::string sheet = troop["Sprites"].stringOrEmpty();
    const std::string animation = troop["Hanims"].stringOrEmpty();
    if (m_pSpriteTrooperPanel && !sheet.empty() && !animation.empty()) {
        // The model starts with one reference owned here. On success autorelease gives it up and
        // the panel's addChild keeps the model alive; on failure it is released at once.
        CCHierarchiesSprite* model = new CCHierarchiesSprite();
        const std::string folder = getDownloadPath("anim/");
        if (model->initWithFiles(getDownloadPath(sheet).c_str(), getDownloadPath(animation).c_str(), nullptr,
                folder.c_str())) {
            model->autorelease();
            // A model without an "idle" animation stands still.
            if (CCHierarchiesAnimate* idle = CCHierarchiesAnimate::create("idle", model->animation()))
                model->runAction(CCRepeatForever::create(idle));
            model->setFlipX(true);
            model->setScale(0.5f);
            const CCSize size = m_pSpriteTrooperPanel->getContentSize();
            model->setPosition(ccp(size.width * 0.5f, size.height * 0.25f));
            m_pSpriteTrooperPanel->addChild(model);
            m_pTroopModel = model;
        } else {
            model->release();
        }
    }

    // Without a list there is nothing to browse, so both arrows are hidden and the method ends
    // here, before the equipment refresh is scheduled.
    CCArray* rows = browsedRows();
    if (!rows) {
        showNode(m_pButtonPrevious, false);
        showNode(m_pButtonNext, false);
        return;
    }
    // The count is unsigned, so count() - 1 would wrap round on an empty list. The first row hides
    // the previous arrow and the last row the next one; with a single row that is the samurai
    // shown, both are hidden.
    if (rows->count() > 0) {
        showNode(m_pButtonPrevious, userText(rows->objectAtIndex(0)) != key);
        showNode(m_pButtonNext, userText(rows->objectAtIndex(rows->count() - 1)) != key);
    }
    // The slots belong to the samurai shown, so they must follow the new key. The zero delay
    // leaves this to a timer callback instead of doing it inside this call.
    scheduleTimerOnce(CC_TIMER_HANDLER(MSamuriInfo::refreshEquipmentLater), 0);
}

void MSamuriInfo::onButtonNext(CCObject*, unsigned int)
{
    CCArray* rows = browsedRows();
    if (!rows || rows->count() == 0)
        return;
    // Writing i + 1 < count() leaves out the last row, which has no successor, and cannot wrap as
    // count() - 1 could. With rows A, B, C and B shown, i stops at 1 and C is opened.
    for (unsigned int i = 0; i + 1 < rows->count(); ++i)
        if (userText(rows->objectAtIndex(i)) == m_strSamuraiKey) {
            showSamurai(userText(rows->objectAtIndex(i + 1)));
            // The return is needed because showSamurai has just changed m_strSamuraiKey: going on,
            // the next row would match as well and the panel would run through to the end of the
            // list.
            return;
        }
}

void MSamuriInfo::onButtonPrevious(CCObject*, unsigned int)
{
    CCArray* rows = browsedRows();
    if (!rows)
        return;
    // Starting at 1 keeps i - 1 in range, since the first row has nothing before it. An empty list
    // skips the loop, so it needs no test of its own.
    for (unsigned int i = 1; i < rows->count(); ++i)
        if (userText(rows->objectAtIndex(i)) == m_strSamuraiKey) {
            showSamurai(userText(rows->objectAtIndex(i - 1)));
            return;
        }
}

void MSamuriInfo::onButtonInfo(CCObject*)
{
    playClickSound();
    // Redraws before the tabs are switched, so changes made on the equipment tab show in the
    // figures.
    showSamurai(m_strSamuraiKey);
    showNode(m_pNodeEquiments, false);
    showNode(m_pNodeTrooper, false);
    showNode(m_pNodeInfo, true);
    enable(m_pButtonTrooper, true);
    enable(m_pButtonEquipments, true);
    enable(m_pButtonInfo, false);
    // Merge and produce swap with the tab: merge belongs to the info and troop tabs, produce to
    // the equipment tab. Both are hidden and disabled together.
    showNode(m_pButtonMerge, true);
    enable(m_pButtonMerge, true);
    showNode(m_pLabelMerge, true);
    showNode(m_pButtonProduce, false);
    enable(m_pButtonProduce, false);
    showNode(m_pLabelProduce, false);
}

void MSamuriInfo::onButtonKillLeft(CCObject*)
{
    backToSkills(skillPage(), *kindOf(m_strSamuraiKey).row, kindOf(m_strSamuraiKey).level);
}

void MSamuriInfo::onButtonKillRight(CCObject*)
{
    const JsonValue& row = *kindOf(m_strSamuraiKey).row;
    // Whether the combo is active depends on the samurai as well as on its row, so the key is
    // passed too.
    showComboSkill(skillPage(), row, comboActive(m_strSamuraiKey, row));
}

void MSamuriInfo::onButtonCloseForm(CCObject*)
{
    playClickSound();
    CCNode* parent = getParent();
    if (parent) {
        // During the equipment guide closing leads on to the tutorial and not back to the list.
        // The list is removed first, so onSceneExit finds none to refresh.
        if (m_bGuideEquip) {
            parent->removeChildByTag(kListTag, true);
            registerPanelLoader(library(), "CMTutorial");
            if (CCNode* tutorial = loadCCBPanel("tutorial.ccbi", this, library(), nullptr)) {
                centerPanel(tutorial);
                FlowLinks::get().runTutorialStep(tutorial, 9);
                parent->addChild(tutorial, 1, 1);
            }
        } else if (CCNode* below = parent->getChildByTag(kListTag)) {
            // Outside the guide the list is uncovered here, and its rows are refreshed by
            // onSceneExit when the removal below takes effect.
            below->setVisible(true);
        }
    }
    removeFromParentAndCleanup(true);
}

void MSamuriInfo::onButtonMerge(CCObject*)
{
    playClickSound();
    CCNode* parent = getParent();
    if (!parent)
        return;
    registerPanelLoader(library(), "MMerge");
    // The parent is passed as owner instead of this detail, which is gone by the end of the
    // method. If loading fails, the list and the detail both stay.
    MMerge* merge = dynamic_cast<MMerge*>(loadCCBPanel("menu_merge.ccbi", parent, library(), nullptr));
    if (!merge)
        return;
    centerPanel(merge);
    // The key and the return code are handed over before the panel is added, and so before its
    // scene entry can run.
    merge->setSamurai(m_strSamuraiKey);
    merge->setReturnPanel(m_nReturnPanel);
    parent->addChild(merge, kDetailTag, kDetailTag);
    parent->removeChildByTag(kListTag, true);
    // The detail removes itself by pointer, since kDetailTag now also belongs to the merge panel.
    removeFromParentAndCleanup(true);
}

void MSamuriInfo::onButtonTrooper(CCObject*)
{
    // The buttons are set before the tree is opened, because a successful openTrooper may remove
    // this detail; no member should be touched after that call.
    playClickSound();
    showNode(m_pButtonMerge, true);
    enable(m_pButtonMerge, true);
    showNode(m_pLabelMerge, true);
    showNode(m_pButtonProduce, false);
    enable(m_pButtonProduce, false);
    showNode(m_pLabelProduce, false);
    // The tree takes the detail's and the list's places; when it cannot
    // open, the detail stays.
    TrooperLinks::get().openTrooper(this, m_strSamuraiKey, m_bGuideTrooper, m_nReturnPanel);
}

void MSamuriInfo::onButtonGotoTrooper(CCObject*)
{
    playClickSound();
    CCNode* parent = getParent();
    if (!parent)
        return;
    bool hasScroll = false;
    // A bag item counts as a scroll when its base row has type "2"; one is enough, so the search
    // stops there.
    for (const auto& item : player()["item"].objectOrEmpty())
        if (rowOf(itemRows(), item.second["iid"].stringOrEmpty())["type"].stringOrEmpty() == "2") {
            hasScroll = true;
            break;
        }
    if (!hasScroll) {
        if (NUIHud* hud = dynamic_cast<NUIHud*>(parent)) {
            hud->showRefusal("沒有兵種卷軸，請前往商店購買！");
            return;
        }
    }
    registerPanelLoader(library(), "MBagScroll");
    CCNode* picker = loadCCBPanel("menu_bag_scroll.ccbi", parent, library(), nullptr);
    if (!picker)
        return;
    centerPanel(picker);
    ShopLinks::get().setBagScrollSamurai(picker, m_strSamuraiKey);
    // The list must go before the picker comes, because the picker takes over kListTag and removal
    // by tag could not tell the two apart.
    parent->removeChildByTag(kListTag, true);
    parent->addChild(picker, kListTag, kListTag);
    removeFromParentAndCleanup(true);
}
