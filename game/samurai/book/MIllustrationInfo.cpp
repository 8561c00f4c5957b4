/*
 * Shows the detail card of one samurai kind: texts, portrait, rarity, up to three skills and how
 * many the player has collected and owns. showSamurai fills the card and can be called again for
 * another kind. The two store tutorial flags act separately from it: they are read on entering the
 * scene, to add a delayed overlay, and on closing, to hand control back to the store's tutorial.
 */
#include "game/samurai/book/MIllustrationInfo.h"

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/ui/links/ShopLink.h"
#include "game/ui/lists/HGUILayer.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace samuraipanels;

PANEL_BINDINGS(MIllustrationInfo, PanelBinding, PANEL_MEMBER(MIllustrationInfo, m_pLabelSkill1),
    PANEL_MEMBER(MIllustrationInfo, m_pLayerPicClipping), PANEL_MEMBER(MIllustrationInfo, m_pLabelDefence),
    PANEL_MEMBER(MIllustrationInfo, m_pLabelName), PANEL_MEMBER(MIllustrationInfo, m_pSpriteRare),
    PANEL_MEMBER(MIllustrationInfo, m_pLabelPower), PANEL_MEMBER(MIllustrationInfo, m_plabelCntGot),
    PANEL_MEMBER(MIllustrationInfo, m_pSpritePic), PANEL_MEMBER(MIllustrationInfo, m_pLabelSkillDesc3),
    PANEL_MEMBER(MIllustrationInfo, m_pLabelHistory), PANEL_MEMBER(MIllustrationInfo, m_pLabelSkillDesc2),
    PANEL_MEMBER(MIllustrationInfo, m_plabelCntOwn), PANEL_MEMBER(MIllustrationInfo, m_pLabelSkillDesc1),
    PANEL_MEMBER(MIllustrationInfo, m_pSpriteRareBg), PANEL_MEMBER(MIllustrationInfo, m_pLabelSkill3),
    PANEL_MEMBER(MIllustrationInfo, m_pLabelIntelligent), PANEL_MEMBER(MIllustrationInfo, m_pLabelSkill2),
    PANEL_MENU(MIllustrationInfo, "onDoNothing", onDoNothing),
    PANEL_MENU(MIllustrationInfo, "onButtonCloseForm", onButtonCloseForm))

MIllustrationInfo* MIllustrationInfo::create()
{
    return createPanelWithLayerInit<MIllustrationInfo>();
}

void MIllustrationInfo::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pLayerPicClipping)
        m_pLayerPicClipping->setClippingEnabled(true);
}

// Looks the kind up in the samurai table and rewrites each label from its row. For an unknown id
// the row is the shared null, so texts become empty, while pictures without a frame stay as they
// were.
void MIllustrationInfo::showSamurai(const std::string& id)
{
    const JsonValue& row = rowOf(samuraiRows(), id);
    setLabel(m_pLabelName, localized(row, "Name"));
    setLabel(m_pLabelDefence, row["Led"].stringOrEmpty());
    setLabel(m_pLabelPower, row["Pow"].stringOrEmpty());
    setLabel(m_pLabelIntelligent, row["Int"].stringOrEmpty());
    setFrame(m_pSpritePic, frameOfFile(portraitPath(id)));
    // Loaded before the two lookups below, since frameNamed finds only frames already in the
    // cache.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable_info.plist");
    const RarityFrames frames = rarityFrames(row["Rare"].stringOrEmpty());
    setFrame(m_pSpriteRareBg, frameNamed(frames.background));
    setFrame(m_pSpriteRare, frameNamed(frames.badge));
    setLabel(m_pLabelHistory, localized(row, "desc"));
    CCLabelTTF* const names[] = {m_pLabelSkill1, m_pLabelSkill2, m_pLabelSkill3};
    CCLabelTTF* const descriptions[] = {m_pLabelSkillDesc1, m_pLabelSkillDesc2, m_pLabelSkillDesc3};
    for (int place = 0; place < 3; ++place) {
        const std::string skill = row["Skill" + std::to_string(place + 1)].stringOrEmpty();
        // The text "0" marks an unused skill place. With Skill1 = "5" and Skill2 = "0", the first
        // pair of labels is filled and the second hidden.
        const bool shown = skill != "0";
        // Sets visibility both ways, so labels hidden for one kind come back when the card is
        // shown for a kind that has the skill.
        for (CCLabelTTF* label : {names[place], descriptions[place]})
            if (label)
                label->setVisible(shown);
        if (!shown)
            continue;
        const JsonValue& skillRow = rowOf(skillRows(), skill);
        setLabel(names[place], localized(skillRow, "SkillName"));
        setLabel(descriptions[place], localized(skillRow, "SkillDesc"));
    }
    int collected = 0;
    // The first entry for this kind supplies its "num"; without an entry the count stays 0.
    for (const auto& entry : player()["samurai_collect"].objectOrEmpty())
        if (entry.second["sid"].stringOrEmpty() == id) {
            collected = entry.second["num"].intOrZero();
            break;
        }
    setLabel(m_plabelCntGot, std::to_string(collected));
    int owned = 0;
    // Here each roster entry counts as one, so no early exit: sids "12", "7", "12" give 2 for id
    // "12".
    for (const auto& samurai : player()["samuri"].objectOrEmpty())
        owned += samurai.second["sid"].stringOrEmpty() == id ? 1 : 0;
    setLabel(m_plabelCntOwn, std::to_string(owned));
}

// The flags must be set before this runs; setting them later adds no overlay, although closing
// would still react to them.
void MIllustrationInfo::onSceneEnter()
{
    CCLayer::onSceneEnter();
    if (!m_bStoreTutorial && !m_bStoreTutorialShadow)
        return;
    CCNode* overlay = loadCCBPanel(
        "menu_illustration_info_shadow.ccbi", this, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr);
    if (!overlay)
        return;
    // Hidden at first and shown by the action after one second, so the card is seen alone before
    // the overlay covers it.
    overlay->setVisible(false);
    overlay->runAction(CCSequence::createWithTwoActions(CCDelayTime::create(1.0f), CCShow::create()));
    nudgeForever(overlay->getChildByTag(0));
    addChild(overlay);
}

void MIllustrationInfo::onSceneExit()
{
    CCLayer::onSceneExit();
    // The children go before dropUnusedPictures so that their sprites no longer hold on to
    // pictures.
    removeAllChildrenWithCleanup(true);
    dropUnusedPictures();
}

void MIllustrationInfo::onDoNothing(CCObject*)
{ }

// The flags are tested separately, so with both set both tutorial steps are shown. They receive
// the parent, which must be read before removal detaches the card; the removal stays last because
// it may destroy this object.
void MIllustrationInfo::onButtonCloseForm(CCObject*)
{
    CCNode* parent = getParent();
    if (m_bStoreTutorial)
        ShopLinks::get().showStoreTutorial(parent);
    if (m_bStoreTutorialShadow)
        ShopLinks::get().showStoreTutorialShadow(parent);
    removeFromParentAndCleanup(true);
}
