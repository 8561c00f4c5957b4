/*
 * Shows one crest kind at a time and lets the player page through the kinds and compose the one on
 * view from four pieces. The index into the kind table is the panel's state, and showMark is the
 * single place that draws from it, whether the panel has just entered the scene, was paged or got
 * a reply. Composing checks the pieces, sends a request and puts up a loading overlay; the reply
 * merges the new data, redraws and takes the overlay down. The smelting list and the illustration
 * replace this panel and carry a mark saying who opened them.
 */
#include "game/equipment/crests/MFamilyMarkCompose.h"

#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/equipment/shared/ItemRecords.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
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

const JsonValue& markRows()
{
    return static_cast<const JsonValue&>(DatModule::sharedDatModule()->_markList)["base"]["mark"];
}

// Visibility and enabled state change together, so a hidden button does not stay enabled.
void setButton(CCControlButton* button, bool on)
{
    if (!button)
        return;
    button->setVisible(on);
    button->setEnabledState(on);
}

// A sprite of the download folder's "item/<name>", tag 0, replacing what
// `holder` held under that tag.
void putPicture(CCNode* holder, const std::string& name)
{
    if (!holder)
        return;
    // Comes before the check of the name, so that an empty name clears the old picture.
    holder->removeChildByTag(0, true);
    if (name.empty())
        return;
    if (CCSprite* picture = CCSprite::create(getDownloadPath("item/" + name).c_str())) {
        const CCSize size = holder->getContentSize();
        picture->setPosition(CCPoint(size.width / 2, size.height / 2));
        holder->addChild(picture, 0, 0);
    }
}

}  // namespace

PANEL_BINDINGS(MFamilyMarkCompose, PanelBinding, PANEL_MEMBER(MFamilyMarkCompose, m_pButtonCompose),
    PANEL_MEMBER(MFamilyMarkCompose, m_pButtonPrevious), PANEL_MEMBER(MFamilyMarkCompose, m_pButtonNext),
    PANEL_MEMBER(MFamilyMarkCompose, m_pApartNode), PANEL_MEMBER(MFamilyMarkCompose, m_pSamuriListNode),
    PANEL_MEMBER(MFamilyMarkCompose, m_pFamilyIconNode), PANEL_MEMBER(MFamilyMarkCompose, m_pLabelName),
    PANEL_MEMBER(MFamilyMarkCompose, m_pLabelDesc), PANEL_MEMBER(MFamilyMarkCompose, m_pLabelBase),
    PANEL_MEMBER(MFamilyMarkCompose, m_pLabelSamuriSkillName),
    PANEL_MEMBER(MFamilyMarkCompose, m_pLabelSamuriSkillDes),
    PANEL_MEMBER(MFamilyMarkCompose, m_pLabelFamilySkillName),
    PANEL_MEMBER(MFamilyMarkCompose, m_pLabelFamilySkillDes),
    PANEL_MEMBER(MFamilyMarkCompose, m_pCompletedSprite),
    PANEL_MENU(MFamilyMarkCompose, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(MFamilyMarkCompose, "onButtonSmelt", onButtonSmelt),
    PANEL_MENU(MFamilyMarkCompose, "onButtonFamilyMarkIllustration", onButtonFamilyMarkIllustration),
    PANEL_MENU(MFamilyMarkCompose, "onButtonGotoLevel", onButtonGotoLevel),
    PANEL_CONTROL(MFamilyMarkCompose, "onButtonCompose", onButtonCompose),
    PANEL_CONTROL(MFamilyMarkCompose, "onButtonPrevious", onButtonPrevious),
    PANEL_CONTROL(MFamilyMarkCompose, "onButtonNext", onButtonNext))

MFamilyMarkCompose* MFamilyMarkCompose::create()
{
    return createPanelWithLayerInit<MFamilyMarkCompose>();
}

MFamilyMarkCompose::~MFamilyMarkCompose() = default;

// reopenCompose hands the timelines over through the equipment link after the panel has been
// added, and onSceneExit passes null to let go of them. Code that plays a sequence must therefore
// allow for a null manager.
void MFamilyMarkCompose::setAnimationManager(CCBAnimationManager* manager)
{
    keepTimelines(m_pAnimationManager, manager, this);
}

void MFamilyMarkCompose::sequenceDidComplete(const char*)
{ }

void MFamilyMarkCompose::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    for (CCControlButton* button : {m_pButtonCompose, m_pButtonPrevious, m_pButtonNext})
        if (button)
            button->setHandlerPriority(-128);
}

void MFamilyMarkCompose::onSceneEnter()
{
    CCLayer::onSceneEnter();
    // Tag 0 holds the effects view of an earlier entry; without this, entering the scene again
    // would stack a second one.
    removeChildByTag(0, true);
    m_pEffectsView = NUIEffectsView::create(this);
    if (m_pEffectsView)
        addChild(m_pEffectsView, 0, 0);
    // A text user object names the crest to open with, so it has to be set before the panel enters
    // the scene. It wins over the index on each entry; without it the panel shows the crest at the
    // index.
    if (CCString* id = dynamic_cast<CCString*>(getUserObject()))
        showMark(id->getCString());
    else
        showCurrentMark();
}

void MFamilyMarkCompose::onSceneExit()
{
    CCLayer::onSceneExit();
    // The timelines hold the panel they animate: let go of them here, or
    // neither is ever freed.
    setAnimationManager(nullptr);
}

// An index outside the table gives the shared null value, whose fields read as empty text, so
// callers can use the result directly.
const JsonValue& MFamilyMarkCompose::currentRow() const
{
    const JsonValue& rows = markRows();
    if (m_nMarkIndex < 0 || static_cast<std::size_t>(m_nMarkIndex) >= rows.size())
        return sharedNullValue();
    return rows[static_cast<std::size_t>(m_nMarkIndex)];
}

void MFamilyMarkCompose::showCurrentMark()
{
    showMark(currentRow()["id"].stringOrEmpty());
}

// An id that is not in the table draws empty texts but leaves the index alone, so paging goes on
// from the last known crest.
void MFamilyMarkCompose::showMark(const std::string& id)
{
    const JsonValue& rows = markRows();
    const JsonValue* found = getRowById(rows, id);
    const JsonValue& row = found ? *found : sharedNullValue();
    const int index = getRowIndexById(rows, id);
    if (index >= 0)
        m_nMarkIndex = index;
    const int count = static_cast<int>(rows.size());
    // With 5 kinds, index 0 hides Previous and index 4 hides Next.
    setButton(m_pButtonNext, m_nMarkIndex < count - 1);
    setButton(m_pButtonPrevious, m_nMarkIndex >= 1);
    setLabel(m_pLabelName, localized(row, "name"));
    setLabel(m_pLabelDesc, localized(row, "markdesc"));

    putPicture(m_pFamilyIconNode ? m_pFamilyIconNode->getChildByTag(1) : nullptr,
        row["image"][std::size_t(0)].stringOrEmpty());

    JsonValue levels;
    // The crest's own details are in a file named after its id, "json/b7.json" for id 7, and are
    // read again on each showing. The base text comes from the first record.
    DatModule::readJsonFile(getDownloadPath("json/b" + row["id"].stringOrEmpty() + ".json"), levels);
    setLabel(m_pLabelBase,
        localized(static_cast<const JsonValue&>(levels)["base"]["base"][std::size_t(0)], "dec"));

    const JsonValue& samuraiSkill = skillRow(row["skill1"].stringOrEmpty());
    const JsonValue& familySkill = skillRow(row["skill2"].stringOrEmpty());
    setLabel(m_pLabelSamuriSkillName, localized(samuraiSkill, "SkillName"));
    setLabel(m_pLabelSamuriSkillDes, localized(samuraiSkill, "SkillDesc"));
    setLabel(m_pLabelFamilySkillName, localized(familySkill, "SkillName"));
    setLabel(m_pLabelFamilySkillDes, localized(familySkill, "SkillDesc"));

    std::string names[3];
    bool present[3] = {false, false, false};
    getFamilyMarkSamuraiNames(row["id"].stringOrEmpty(), names[0], names[1], names[2]);
    checkFamilyMarkSamurai(row["id"].stringOrEmpty(), present[0], present[1], present[2]);
    // Names and presence are paired by position, and label k stands for both. A samurai who is
    // present is written in black, the others in grey.
    for (int k = 0; k < 3; ++k) {
        CCLabelTTF* label =
            dynamic_cast<CCLabelTTF*>(m_pSamuriListNode ? m_pSamuriListNode->getChildByTag(k) : nullptr);
        if (!label)
            continue;
        label->setString(names[k].c_str());
        label->setColor(present[k] ? ccc3(0, 0, 0) : ccc3(166, 166, 166));
    }

    for (int i = 1; i <= 4; ++i) {
        CCNode* slot = m_pApartNode ? m_pApartNode->getChildByTag(i) : nullptr;
        if (!slot)
            continue;
        // Each slot is emptied before the count is looked at, because the slots are reused while
        // paging: a piece the player lacks must not keep the picture and number of the crest shown
        // before.
        if (CCNode* holder = slot->getChildByTag(1))
            holder->removeAllChildrenWithCleanup(true);
        setLabel(slot->getChildByTag(2), "");
        // Slot i belongs to column "pic" plus i, the same pairing onButtonCompose checks.
        const std::string piece = row["pic" + std::to_string(i)].stringOrEmpty();
        const int owned = player()["family_piece"][piece]["num"].intOrZero();
        if (owned <= 0)
            continue;
        putPicture(slot->getChildByTag(1), itemRow(piece)["image"]["imageicon"].stringOrEmpty());
        setLabel(slot->getChildByTag(2), std::to_string(owned));
    }
}

void MFamilyMarkCompose::onButtonCloseForm(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}

// This panel goes away only once the next one has been loaded and added, so a failed load leaves
// the player here.
void MFamilyMarkCompose::handOver(const char* file, const char* className)
{
    playClickSound();
    CCNode* parent = getParent();
    if (!parent)
        return;
    registerPanelLoader(library(), className);
    CCNode* panel = loadCCBPanel(file, parent, library(), nullptr);
    if (!panel)
        return;
    centerPanel(panel);
    // openedByCompose looks for exactly this text. It is set before the panel is added, so the
    // panel can already read it on entering the scene.
    panel->setUserObject(CCString::create("compose"));
    parent->addChild(panel, 1000, 1000);
    // Must stay last: leaving the parent may free this panel, so no member may be used afterwards.
    removeFromParentAndCleanup(true);
}

void MFamilyMarkCompose::onButtonSmelt(CCObject*)
{
    handOver("menu_family_mark_list.ccbi", "MFamilyMarkList");
}

void MFamilyMarkCompose::onButtonFamilyMarkIllustration(CCObject*)
{
    handOver("menu_family_mark_illustration.ccbi", "MFamilyMarkIllustration");
}

// The tag of the tapped item picks the text: tag 3 shows column "s_dec3" of the current crest. The
// message needs the parent to be the hud; under another parent there is just the click.
void MFamilyMarkCompose::onButtonGotoLevel(CCObject* sender)
{
    playClickSound();
    NUIHud* hud = dynamic_cast<NUIHud*>(getParent());
    CCNode* item = dynamic_cast<CCNode*>(sender);
    if (!hud || !item)
        return;
    hud->showMessage(localized(currentRow(), "s_dec" + std::to_string(item->getTag())));
}

void MFamilyMarkCompose::onButtonPrevious(CCObject*, unsigned int)
{
    playClickSound();
    const JsonValue& rows = markRows();
    // Keeps the index from falling below 0, where the cast to an unsigned type would turn it into
    // a huge number.
    if (m_nMarkIndex - 1 < 0)
        return;
    m_nMarkIndex -= 1;
    showMark(rows[static_cast<std::size_t>(m_nMarkIndex)]["id"].stringOrEmpty());
}

void MFamilyMarkCompose::onButtonNext(CCObject*, unsigned int)
{
    playClickSound();
    const JsonValue& rows = markRows();
    if (static_cast<std::size_t>(m_nMarkIndex + 1) >= rows.size())
        return;
    m_nMarkIndex += 1;
    showMark(rows[static_cast<std::size_t>(m_nMarkIndex)]["id"].stringOrEmpty());
}

void MFamilyMarkCompose::onButtonCompose(CCObject*, unsigned int)
{
    playClickSound();
    const JsonValue& row = currentRow();
    // One piece of each of the four kinds is needed. The first one lacking raises the alert and
    // ends the handler before any effect or request; without a parent the alert is dropped but
    // composing still stops.
    for (int i = 1; i <= 4; ++i) {
        const JsonValue& owned = player()["family_piece"][row["pic" + std::to_string(i)].stringOrEmpty()];
        if (owned.holdsNull() || owned["num"].intOrZero() <= 0) {
            if (CCNode* parent = getParent())
                showAcceptAlert(parent, this, getLocalizedString("family_title001"), 1001, 1001);
            return;
        }
    }
    CCNode* centre = m_pApartNode ? m_pApartNode->getChildByTag(0) : nullptr;
    // Plays at once at the centre node, tag 0, without waiting for the reply; the effects on the
    // four slots follow on success.
    if (m_pEffectsView && centre)
        m_pEffectsView->playEffect("fx_family_compose", centre->getPosition(), 1, "fx0", 0, 1.0f, 0, 0.0f);
    NetModule* net = NetModule::create(this, 0);
    const JsonValue name("family.merge_family_mark");
    const JsonValue& id = row["id"];
    const JsonValue all("all");
    net->addRequestWithValues(
        this, NET_REPLY_HANDLER(MFamilyMarkCompose::onMergeResponse), &name, &id, &all, nullptr);
    net->send();
    // Stays up until onMergeResponse removes it by the same tag.
    showLoadingOverlay(this, this, LoadingLayer::kLoadingOverlayTag, false, LoadingLayer::kLoadingOverlayTag);
}

void MFamilyMarkCompose::onMergeResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    if (step.succeeded()) {
        SndModule::sharedSndModule()->playEffect("update");
        for (int i = 1; i <= 4; ++i) {
            CCNode* slot = m_pApartNode ? m_pApartNode->getChildByTag(i) : nullptr;
            if (m_pEffectsView && slot)
                m_pEffectsView->playResultEffect(
                    "fx_family_compose", slot->getPosition(), 1, "fx" + std::to_string(i), 1.0f, 0, 0.0f);
        }
        if (m_pAnimationManager)
            m_pAnimationManager->playSequenceNamed("ShowFinish");
        // The merge has to come before the redraw, since showMark reads the piece counts from the
        // player's data and would otherwise show the old ones.
        step.mergeBaseData();
        showCurrentMark();
    } else {
        step.showError(this, ReplyStep::kDefaultErrorKey, 1, 1);
    }
    // Outside the branches, so a refused request takes the overlay down as well and the panel can
    // be used again.
    removeChildByTag(LoadingLayer::kLoadingOverlayTag, true);
    step.takeNews();
}
