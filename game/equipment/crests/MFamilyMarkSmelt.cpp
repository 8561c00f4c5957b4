/*
 * Runs the panel that feeds other crests to one crest for experience. setMarkKey stores the key of
 * the crest to raise and refresh fills the panel from the player data, so the key has to be set
 * before a tap or a smelt makes sense. Each list placeholder carries as its tag an index into
 * m_rows, and a visible mark in its cell is the sole record that the row is chosen. Taps move
 * m_previewTotal, from which the level, bar, price and rate are worked out. A smelt button opens a
 * question, its confirm sends the marked crests, and the reply ends in a delayed refresh.
 */
#include "game/equipment/crests/MFamilyMarkSmelt.h"

#include <cstdio>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/equipment/crests/FamilyMarkPanels.h"
#include "game/equipment/crests/FamilyMarkRecords.h"
#include "game/equipment/shared/ItemRecords.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGUILayer.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelOver.h"
#include "game/ui/panels/WindowHold.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using itemrecords::frameNamed;
using itemrecords::localized;
using itemrecords::player;
using itemrecords::setFrame;
using JsonBox::JsonValue;
using namespace familymarkpanels;

namespace {

// Loaded twice for different ends: refresh measures it to size the placeholders, and
// buildMaterialRow fills them with it. Both must use the same layout or the rows would not fit
// their slots.
const char kSmeltRowFile[] = "menu_familymark_smelting_item.ccbi";
constexpr int kSmeltOverlayTag = 128;
// The question is added to the panel's parent under this tag, and alertConfirmButton finds it
// again by the same tag.
constexpr int kAlertTag = 1001;
// A smelt's fire burns this long before the list shows what it left.
constexpr float kSmeltShownAfter = 2.0f;

// The node at a path of tags below `root`.
CCNode* atPath(CCNode* root, std::initializer_list<int> tags)
{
    // A tag that is not found turns the node null and the remaining tags are passed over, so a
    // caller may give a null root or a path into a row not built yet. An empty path gives back the
    // root itself.
    CCNode* node = root;
    for (int tag : tags)
        node = node ? node->getChildByTag(tag) : nullptr;
    return node;
}

// The picture of a crest kind at a level, put over `holder`.
void addPicture(CCNode* holder, const std::string& kind, int level)
{
    const std::string name = getFamilyMarkImage(kind, level);
    // Stays null for a missing holder, for a kind and level without an image name, and for a
    // sprite that can't be created; the holder then gets no child.
    CCSprite* picture =
        holder && !name.empty() ? CCSprite::create(getDownloadPath("item/" + name).c_str()) : nullptr;
    if (!picture)
        return;
    // A child's position is counted from its parent's lower left corner, so half the content size
    // is the middle. A 100 by 80 holder puts the picture at 50, 40.
    const CCSize size = holder->getContentSize();
    picture->setPosition(ccp(size.width / 2, size.height / 2));
    holder->addChild(picture);
}

// The experience a whole row yields. The crests in a row are alike, so the first one's level and
// experience stand for the rest: three crests worth 40 each give 120. Tapping a row chooses all of
// its crests, never a part of them.
int gainOf(const JsonValue& row)
{
    const JsonValue& record = player()["family"][row["sid"][0].stringOrEmpty()];
    return getFamilyMarkMaterialExp(record["level"].intOrZero(), record["exp"].intOrZero()) *
        static_cast<int>(row["sid"].arrayOrEmpty().size());
}

}  // namespace

// The material buttons and the question's confirm button are not bound here: buildMaterialRow and
// showSmeltAlert set their handlers once those layouts are loaded.
PANEL_BINDINGS(MFamilyMarkSmelt, PanelBinding, PANEL_MEMBER(MFamilyMarkSmelt, m_pFamilyIconNode),
    PANEL_MEMBER(MFamilyMarkSmelt, m_pLabelName), PANEL_MEMBER(MFamilyMarkSmelt, m_pLabelFamilySkillName),
    PANEL_MEMBER(MFamilyMarkSmelt, m_pLabelFamilySkillDesc), PANEL_MEMBER(MFamilyMarkSmelt, m_pLabelLevel),
    PANEL_MEMBER(MFamilyMarkSmelt, m_pLayerExp), PANEL_MEMBER(MFamilyMarkSmelt, m_pLabelFamilyExp),
    PANEL_MEMBER(MFamilyMarkSmelt, m_pFurnaceSprite), PANEL_MEMBER(MFamilyMarkSmelt, m_pVListFamily),
    PANEL_MEMBER(MFamilyMarkSmelt, m_pButtonSmelt), PANEL_MEMBER(MFamilyMarkSmelt, m_pButtonHighSmelting),
    PANEL_MENU(MFamilyMarkSmelt, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(MFamilyMarkSmelt, "onButtonSmelt", onButtonSmelt),
    PANEL_MENU(MFamilyMarkSmelt, "onButtonHighSmelting", onButtonHighSmelting),
    // The question's cancel, which the code wires to its button: the back
    // key finds it by this name.
    PANEL_MENU(MFamilyMarkSmelt, "onButtonCancel", onAlertCancel))

MFamilyMarkSmelt* MFamilyMarkSmelt::create()
{
    return createPanelWithLayerInit<MFamilyMarkSmelt>();
}

void MFamilyMarkSmelt::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pVListFamily) {
        m_pVListFamily->setClippingEnabled(true);
        m_pVListFamily->setKnobImage(nullptr);
    }
}

// Sets up the effect views that onUpgradeReply plays its results on. Without a furnace sprite
// under a parent it stops early and neither fire is made, which is why the reply checks each view
// before using it.
void MFamilyMarkSmelt::onSceneEnter()
{
    CCLayer::onSceneEnter();
    m_pEffectsView = NUIEffectsView::create(this);
    if (m_pEffectsView)
        addChild(m_pEffectsView, 0, 0);
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/familymark.plist");
    CCNode* parent = m_pFurnaceSprite ? m_pFurnaceSprite->getParent() : nullptr;
    if (!parent)
        return;
    setFrame(m_pFurnaceSprite, frameNamed("ui__family__smelt_icon.png"));
    // Removing the sprite from its parent gives up the parent's reference, which may be the last
    // one. The extra retain keeps the sprite alive until it is added again, and the release
    // balances it. Removing without cleanup leaves its running actions in place.
    m_pFurnaceSprite->retain();
    parent->removeChild(m_pFurnaceSprite, false);
    parent->addChild(m_pFurnaceSprite, 10);
    m_pFurnaceSprite->release();
    // The big fire needs a node of its own, because a child of the furnace sprite would move and
    // order with it. The host copies the sprite's size, position and anchor so that both cover the
    // same spot.
    m_pBigFireHost = CCNode::create();
    m_pBigFireHost->setContentSize(m_pFurnaceSprite->getContentSize());
    m_pBigFireHost->setPosition(m_pFurnaceSprite->getPosition());
    m_pBigFireHost->setAnchorPoint(m_pFurnaceSprite->getAnchorPoint());
    // The furnace was just added at order 10, so the host lands at 9 and the big fire burns behind
    // the furnace. The smaller fire is a child of the sprite and is drawn over it.
    parent->addChild(m_pBigFireHost, m_pFurnaceSprite->getZOrder() - 1);
    const CCSize size = m_pFurnaceSprite->getContentSize();
    // One point serves both fires, since the host has the sprite's size and each view sits inside
    // its own node's coordinates.
    const CCPoint middle(size.width / 2, size.height / 2);
    m_pBigFireView = NUIEffectsView::create(m_pBigFireHost);
    if (m_pBigFireView) {
        m_pBigFireHost->addChild(m_pBigFireView);
        m_pBigFireView->playEffect("fx_family_bigfire", middle, 0, "huoyan", 1, 1.0f, 0, 0.0f);
    }
    m_pFireView = NUIEffectsView::create(m_pFurnaceSprite);
    if (m_pFireView) {
        m_pFurnaceSprite->addChild(m_pFireView);
        m_pFireView->playEffect("fx_family_fire", middle, 0, "huoyan3", 1, 1.0f, 0, 0.0f);
    }
}

void MFamilyMarkSmelt::setMarkKey(const std::string& key)
{
    m_key = key;
    refresh();
}

void MFamilyMarkSmelt::showPlayerData()
{
    // Player data can change before a crest has been given; with an empty key there is no record
    // to show.
    if (!m_key.empty())
        refresh();
}

// Shows how far a total has come within a level. The total counts from the very start, so from
// level 2 up the level's own starting experience is taken off both numbers. If level 3 starts at
// 100 and level 4 at 250, a total of 160 shows 60/150 and a bar two fifths full. Below level 2
// nothing is taken off. The capped flag is set for previews after a tap, and is off when refresh
// shows the stored state.
void MFamilyMarkSmelt::showSpan(int level, int total, bool capped)
{
    int need;
    int have;
    if (level < 2) {
        need = getFamilyMarkLevelStartExp(level + 1);
        have = total;
    } else {
        need = getFamilyMarkLevelStartExp(level + 1) - getFamilyMarkLevelStartExp(level);
        have = total - getFamilyMarkLevelStartExp(level);
    }
    // From level 50 up a preview may pass the end of the span: 260 of 200 is shown as 200/200.
    // Lower levels are left as computed.
    if (capped && have > need && level > 49)
        have = need;
    CCNode* bar = m_pLayerExp ? m_pLayerExp->getChildByTag(0) : nullptr;
    const CCSize full = bar ? bar->getContentSize() : CCSize(0, 0);
    // An empty span shows a full bar, after a tap too, instead of dividing by it.
    float width = full.width;
    // The casts matter: 60 / 150 in whole numbers would be 0 and leave the bar empty.
    if (need != 0) {
        setLabel(m_pLabelFamilyExp, std::to_string(have) + "/" + std::to_string(need));
        width = static_cast<float>(have) / static_cast<float>(need) * full.width;
    } else {
        setLabel(m_pLabelFamilyExp, capped ? std::to_string(have) + "/" + std::to_string(need) : "-/-");
    }
    // The bar image keeps its full size. The layer around it is narrowed and clips it, so the
    // image is cut off rather than squeezed.
    if (m_pLayerExp) {
        m_pLayerExp->setClippingEnabled(true);
        m_pLayerExp->setContentSize(CCSize(width, full.height));
    }
}

// Brings the panel back to the stored state: the preview total returns to the crest's own
// experience, the rows are rebuilt, and with them the marks are gone. It runs for a new key, for
// changed player data and after a smelt, so a choice in progress does not outlive it.
void MFamilyMarkSmelt::refresh()
{
    const JsonValue& record = player()["family"][m_key];
    const std::string kind = record["family_mark_id"].stringOrEmpty();
    const int level = record["level"].intOrZero();
    const JsonValue& kindOfRow = kindRow(kind);
    setLabel(m_pLabelName, localized(kindOfRow, "name"));
    addPicture(m_pFamilyIconNode ? m_pFamilyIconNode->getChildByTag(1) : nullptr, kind, level);
    // The cast picks the const operator[], so that the lookup goes through the read-only one and
    // can't alter the shared tables.
    const JsonValue skill =
        findRowById(static_cast<const JsonValue&>(DatModule::sharedDatModule()->_skillBase)["base"]["base"],
            kindOfRow["skill2"].stringOrEmpty());
    setLabel(m_pLabelFamilySkillName, localized(skill, "SkillName"));
    setLabel(m_pLabelFamilySkillDesc, localized(skill, "SkillDesc"));
    setLabel(m_pLabelLevel, std::to_string(level) + ">>" + std::to_string(level));
    // The base that taps add to. It must be reset together with the rows, or the gain of marks
    // that no longer exist would stay in the total.
    m_previewTotal = record["exp"].intOrZero();
    showSpan(level, m_previewTotal, false);

    if (!m_pVListFamily)
        return;
    m_pVListFamily->removeAllItems();
    // This copy is loaded for its size alone and is not added to the list; the real cells are made
    // row by row in buildMaterialRow.
    CCNode* sample = loadCCBPanel(kSmeltRowFile, m_pVListFamily, library(), nullptr);
    const CCSize size = sample ? sample->getContentSize() : CCSize(0, 0);
    if (sample)
        sample->cleanup();
    const std::string inUse = player()["use_family_mark"].stringOrEmpty();
    // The crest in use and the one being raised are both passed as keys to treat apart, and
    // onAlertConfirm skips the same two once more before sending. The old placeholders are removed
    // before this, since their tags index the old rows.
    m_rows = groupFamilyMarks(player()["family"], inUse, {inUse, m_key}, false);
    for (size_t i = 0; i < m_rows.arrayOrEmpty().size(); ++i) {
        HGListNode* placeholder = HGListNode::create();
        placeholder->setContentSize(size);
        // The cell is built only when the list calls back for the placeholder, so a long list does
        // not load every layout at once. Code that walks the rows must therefore expect
        // placeholders without a cell.
        placeholder->setShowCallback(this, CC_CALLFUNCN_HANDLER(MFamilyMarkSmelt::buildMaterialRow));
        placeholder->setTag(static_cast<int>(i));
        m_pVListFamily->addItem(placeholder);
    }
    // No row is marked after a rebuild, so there is nothing to smelt until a tap enables the
    // buttons again.
    enable(m_pButtonHighSmelting, false);
    enable(m_pButtonSmelt, false);
}

void MFamilyMarkSmelt::buildMaterialRow(CCNode* placeholder)
{
    if (!placeholder)
        return;
    const JsonValue& row = rowAt(placeholder->getTag());
    // A placeholder may be built more than once. Emptying it first keeps a single child under tag
    // 0, which is where the other methods look for the cell.
    placeholder->removeAllChildrenWithCleanup(true);
    CCNode* cell = loadCCBPanel(kSmeltRowFile, m_pVListFamily, library(), nullptr);
    if (!cell)
        return;
    placeholder->addChild(cell, 0, 0);
    const JsonValue& record = player()["family"][row["sid"][0].stringOrEmpty()];
    const std::string kind = record["family_mark_id"].stringOrEmpty();
    const int level = record["level"].intOrZero();
    const JsonValue& kindOfRow = kindRow(kind);
    setLabel(cell->getChildByTag(0), localized(kindOfRow, "name"));
    setLabel(cell->getChildByTag(1), localized(kindOfRow, "name1"));
    setLabel(cell->getChildByTag(2), std::to_string(level));
    setLabel(cell->getChildByTag(3), std::to_string(gainOf(row)));
    setLabel(cell->getChildByTag(20), std::to_string(row["sid"].arrayOrEmpty().size()));
    addPicture(atPath(cell, {5, 1}), kind, level);
    // The button sits two levels below the cell, and onMaterialTapped climbs the same way back. A
    // change to this path needs a change there too.
    if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(atPath(cell, {6, 0})))
        button->setHandler(this, CC_MENU_HANDLER(MFamilyMarkSmelt::onMaterialTapped));
}

CCMenuItem* MFamilyMarkSmelt::firstMaterialButton() const
{
    CCArray* rows = m_pVListFamily ? m_pVListFamily->getContainer()->getChildren() : nullptr;
    CCNode* first = rows && rows->count() > 0 ? static_cast<CCNode*>(rows->objectAtIndex(0)) : nullptr;
    // The path runs from placeholder to cell (0), to the button's holder (6), to the button (0).
    // The result is null for an empty list and for a first row whose cell is not built yet.
    return dynamic_cast<CCMenuItem*>(atPath(first, {0, 6, 0}));
}

CCMenuItem* MFamilyMarkSmelt::alertConfirmButton() const
{
    CCArray* siblings = getParent() ? getParent()->getChildren() : nullptr;
    CCMenuItem* confirm = nullptr;
    for (unsigned int i = 0; siblings && i < siblings->count(); ++i) {
        CCNode* child = static_cast<CCNode*>(siblings->objectAtIndex(i));
        // The question is a sibling of this panel, not a child. The loop goes on after a match, so
        // with several questions present the last child wins.
        if (child != this && child->getTag() == kAlertTag)
            if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(atPath(child, {1, 2, 1})))
                confirm = button;
    }
    return confirm;
}

void MFamilyMarkSmelt::onMaterialTapped(CCObject* sender)
{
    CCNode* button = dynamic_cast<CCNode*>(sender);
    // Two parents up from the button is the cell, and one more is the placeholder whose tag names
    // the row.
    CCNode* cell = button && button->getParent() ? button->getParent()->getParent() : nullptr;
    CCNode* placeholder = cell ? cell->getParent() : nullptr;
    CCNode* mark = cell ? cell->getChildByTag(4) : nullptr;
    if (!placeholder || !mark)
        return;
    const int gain = gainOf(rowAt(placeholder->getTag()));
    // The mark's visibility is the state being toggled, and the total must move with it by the
    // same amount. With a total of 500 and a row worth 120, one tap gives 620 and the next gives
    // 500 again.
    if (mark->isVisible()) {
        mark->setVisible(false);
        m_previewTotal -= gain;
    } else {
        mark->setVisible(true);
        m_previewTotal += gain;
    }
    const int level = player()["family"][m_key]["level"].intOrZero();
    // The new level is worked out from the whole total, so one tap can raise it by several levels,
    // and a second tap brings it back: the label reads 3>>5, then 3>>3.
    const int next = getFamilyMarkLevelForExp(m_previewTotal);
    setLabel(m_pLabelLevel, std::to_string(level) + ">>" + std::to_string(next));
    showSpan(next, m_previewTotal, true);
    const bool any = hasCheckedMaterial();
    enable(m_pButtonSmelt, any);
    enable(m_pButtonHighSmelting, any);
}

bool MFamilyMarkSmelt::hasCheckedMaterial() const
{
    CCArray* placeholders = m_pVListFamily ? m_pVListFamily->getContainer()->getChildren() : nullptr;
    for (unsigned int i = 0; placeholders && i < placeholders->count(); ++i) {
        // A placeholder that has not been shown has no cell and so can't have been marked; it is
        // passed over.
        CCNode* cell = static_cast<CCNode*>(placeholders->objectAtIndex(i))->getChildByTag(0);
        CCNode* mark = cell ? cell->getChildByTag(4) : nullptr;
        if (mark && mark->isVisible())
            return true;
    }
    return false;
}

void MFamilyMarkSmelt::onButtonSmelt(CCObject*)
{
    playClickSound();
    showSmeltAlert(1);
}

void MFamilyMarkSmelt::onButtonHighSmelting(CCObject*)
{
    playClickSound();
    showSmeltAlert(2);
}

// Asks before smelting. Mode 1 is paid in coins and shows the computed rate, mode 2 is paid in
// gold and shows 100%. Both prices depend on the level the preview reaches, not on the present
// one. Nothing is sent from here.
void MFamilyMarkSmelt::showSmeltAlert(int mode)
{
    CCNode* parent = getParent();
    if (!parent)
        return;
    const JsonValue& record = player()["family"][m_key];
    const int next = getFamilyMarkLevelForExp(m_previewTotal);
    const float rate = getFamilyMarkSmeltRate(record["level"].intOrZero(), next);
    CCNode* alert = loadCCBPanel("menu_familymark_smelt_alert.ccbi", parent, library(), nullptr);
    if (!alert)
        return;
    // A question over the panel: a dialog that goes with it.
    centerPanel(alert);
    openDialog(parent, alert, kAlertTag, kAlertTag, this);
    // The preview total includes what the crest already had, so that is taken off to show only the
    // gain: 620 less 500 gives 120.
    setLabel(atPath(alert, {1, 1, 1}), std::to_string(m_previewTotal - record["exp"].intOrZero()));
    setLabel(atPath(alert, {1, 1, 3}),
        std::to_string(mode == 1 ? familyMarkSmeltCoins(next) : familyMarkSmeltGold(next)));
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(rate));
    setLabel(atPath(alert, {1, 1, 4}), mode == 1 ? std::string(text) + "%" : std::string("100%"));
    setLabel(atPath(alert, {1, 1, 5}), std::to_string(next));
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/common.plist");
    setFrame(atPath(alert, {1, 1, 2}),
        frameNamed(mode == 1 ? "ui__arena__icon_coin.png" : "ui__arena__icon_gold.png"));
    showNode(atPath(alert, {1, 1, 6}), mode == 1);
    if (CCMenuItem* cancel = dynamic_cast<CCMenuItem*>(atPath(alert, {1, 3, 1})))
        cancel->setHandler(this, CC_MENU_HANDLER(MFamilyMarkSmelt::onAlertCancel));
    if (CCMenuItem* confirm = dynamic_cast<CCMenuItem*>(atPath(alert, {1, 2, 1}))) {
        // The mode travels on the button itself, as text, because the confirm handler receives
        // nothing but its sender.
        confirm->setUserObject(CCString::create(std::to_string(mode)));
        confirm->setHandler(this, CC_MENU_HANDLER(MFamilyMarkSmelt::onAlertConfirm));
    }
}

void MFamilyMarkSmelt::onAlertCancel(CCObject* sender)
{
    playClickSound();
    if (CCNode* alert = atPath(dynamic_cast<CCNode*>(sender), {})) {
        // The cancel button lies at 1, 3, 1 below the question, so three parents up is the
        // question itself. The marks and the preview total stay, and the player can go on
        // choosing.
        for (int up = 0; up < 3 && alert; ++up)
            alert = alert->getParent();
        if (alert)
            alert->removeFromParentAndCleanup(true);
    }
}

void MFamilyMarkSmelt::onAlertConfirm(CCObject* sender)
{
    playClickSound();
    CCNode* button = dynamic_cast<CCNode*>(sender);
    CCString* modeText = button ? dynamic_cast<CCString*>(button->getUserObject()) : nullptr;
    // Copied into a string of its own because the question is removed further down, and its button
    // and the text on it may go with it. Without a readable text the mode falls back to 1.
    const std::string mode = modeText ? modeText->getCString() : "1";
    const std::string inUse = player()["use_family_mark"].stringOrEmpty();
    JsonValue materials = JsonValue(JsonBox::JsonObject());
    int n = 0;
    CCArray* placeholders = m_pVListFamily ? m_pVListFamily->getContainer()->getChildren() : nullptr;
    for (unsigned int i = 0; placeholders && i < placeholders->count(); ++i) {
        CCNode* placeholder = static_cast<CCNode*>(placeholders->objectAtIndex(i));
        CCNode* cell = placeholder->getChildByTag(0);
        CCNode* mark = cell ? cell->getChildByTag(4) : nullptr;
        if (!mark || !mark->isVisible())
            continue;
        for (const JsonValue& key : rowAt(placeholder->getTag())["sid"].arrayOrEmpty()) {
            const std::string material = key.stringOrEmpty();
            // The crest being raised and the crest in use must not be spent, whatever the rows
            // hold.
            if (material == m_key || material == inUse)
                continue;
            // The crests are numbered across rows, not within them: a marked row with a and b
            // followed by one with c gives "0": a, "1": b, "2": c.
            materials[std::to_string(n++)] = material;
        }
    }
    // With nothing to spend the method leaves before the question is closed, and no request goes
    // out.
    if (n == 0)
        return;
    CCNode* alert = button;
    for (int up = 0; up < 3 && alert; ++up)
        alert = alert->getParent();
    if (alert)
        alert->removeFromParentAndCleanup(true);
    // The values are passed by address and the list ends with the null pointer. Their order
    // counts: onUpgradeReply reads the materials back from the request at index 2, after the name
    // and the target.
    const JsonValue name("family.family_mark_upgrade");
    const JsonValue target(m_key);
    const JsonValue modeValue(mode);
    NetModule* net = NetModule::create(this, 0);
    net->addRequestWithValues(this, NET_REPLY_HANDLER(MFamilyMarkSmelt::onUpgradeReply), &name, &target,
        &materials, &modeValue, nullptr);
    net->send();
    // The overlay is taken off in onUpgradeReply by this same tag, on success and on failure.
    showLoadingOverlay(this, this, kSmeltOverlayTag, false, kSmeltOverlayTag);
}

void MFamilyMarkSmelt::onUpgradeReply(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    logJsonValue("smelt reply", reply);
    // A refused smelt leaves the rows, the marks and the preview total as they are, so the same
    // choice can be confirmed again.
    if (!step.succeeded()) {
        if (NUIAlert* alert = step.showError(this))
            centerPanel(alert);
    } else {
        SndModule::sharedSndModule()->playEffect("update");
        // The effects are started while the marks still stand, since the marks tell which rows
        // burn; the later refresh takes them away.
        CCArray* visible = m_pVListFamily ? m_pVListFamily->getVisibleItems() : nullptr;
        for (unsigned int i = 0; visible && i < visible->count() && m_pEffectsView; ++i) {
            CCNode* placeholder = static_cast<CCNode*>(visible->objectAtIndex(i));
            CCNode* cell = placeholder->getChildByTag(0);
            CCNode* mark = cell ? cell->getChildByTag(4) : nullptr;
            CCNode* picture = cell ? cell->getChildByTag(5) : nullptr;
            if (!mark || !mark->isVisible() || !picture)
                continue;
            CCPoint at = ccpAdd(picture->getPosition(), m_pVListFamily->getPosition());
            if (i == 0)
                at.y += placeholder->getContentSize().height;
            m_pEffectsView->playResultEffect("fx_family_smelt", at, 1, i == 0 ? "fx" : "fx1", 1.0f, 0, 0.0f);
        }
        if (m_pBigFireView && m_pBigFireHost) {
            const CCSize size = m_pBigFireHost->getContentSize();
            m_pBigFireView->playResultEffect(
                "fx_family_bigfire", ccp(size.width / 2, size.height / 2), 0, "huoyan1", 1.0f, 0, 0.0f);
        }
        if (m_pFireView && m_pFurnaceSprite) {
            const CCSize size = m_pFurnaceSprite->getContentSize();
            m_pFireView->playResultEffect(
                "fx_family_fire", ccp(size.width / 2, size.height / 2), 0, "huoyan4", 1.0f, 0, 0.0f);
        }
        if (m_pEffectsView && m_pFurnaceSprite)
            m_pEffectsView->playResultEffect(
                "fx_family_smelt", m_pFurnaceSprite->getPosition(), 1, "run", 1.0f, 0, 0.0f);
        // The reply's data goes in first, so that the HUD calls below read the new values.
        step.mergeBaseData();
        NUIHud* hud = dynamic_cast<NUIHud*>(getParent());
        if (step.response()["data"]["upgrade"].intOrZero() == 1) {
            // When the upgrade took, the spent crests are read from the request and a null is
            // merged over each one's key in the player's family data. A miss skips this step.
            JsonValue gone;
            for (const auto& material : step.request()[2].objectOrEmpty())
                gone["family"][material.second.stringOrEmpty()] = JsonValue();
            DatModule::mergeJson(DatModule::sharedDatModule()->_userDataServer, gone);
            if (hud)
                hud->refreshUserInfo();
        } else if (hud) {
            // A smelt that missed took its price all the same: the HUD
            // shows what the reply left.
            hud->refreshUserInfo();
            hud->showRefusal(getLocalizedString("item_hint_047"));
        }
        // The crest and its materials show as the smelt left them once the
        // fire has burnt: until then nothing is chosen or smelted again.
        runAction(CCSequence::createWithTwoActions(CCDelayTime::create(kSmeltShownAfter),
            CCCallFunc::create(this, CC_CALLFUNC_HANDLER(MFamilyMarkSmelt::refresh))));
        // The same time as the delay before refresh, so the window is held for just as long as the
        // old rows remain on show.
        holdWindowFor(this, kSmeltShownAfter);
    }
    removeChildByTag(kSmeltOverlayTag, true);
    step.takeNews();
}

// Goes back to the crest list. The parent is read and the list opened while this panel is still
// attached, because after the removal it has no parent to open into.
void MFamilyMarkSmelt::onButtonCloseForm(CCObject*)
{
    playClickSound();
    if (CCNode* parent = getParent()) {
        registerPanelLoader(library(), "MFamilyMarkList");
        openPanel(parent, "menu_family_mark_list.ccbi");
    }
    // The parent may hold the last reference, so the panel keeps one of its own until the removal
    // has returned. The cleanup also stops a delayed refresh that is still waiting.
    retain();
    removeFromParentAndCleanup(true);
    release();
}
