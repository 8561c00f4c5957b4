/*
 * Fills the parts of a feeding panel that do not depend on what is fed. Loading the layout binds
 * the members and then readies the lists; derived panels afterwards call showSamurai for the
 * portrait side and one of two methods for the gain. Both of those end in showGain and differ in
 * where the two levels come from: a forecast computed from experience, or the level now stored
 * after a feed.
 */
#include "game/samurai/raising/SamuraiFeedPanel.h"

#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGUILayer.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace samuraipanels;

// Names must match those in the layout, as a member is filled by its name.
PANEL_BINDINGS(SamuraiFeedPanel, PanelBinding, PANEL_MEMBER(SamuraiFeedPanel, m_pVListSamuri),
    PANEL_MEMBER(SamuraiFeedPanel, m_pLayerPicClipping), PANEL_MEMBER(SamuraiFeedPanel, m_pLabelDefence),
    PANEL_MEMBER(SamuraiFeedPanel, m_pLabelName), PANEL_MEMBER(SamuraiFeedPanel, m_pLabelExp),
    PANEL_MEMBER(SamuraiFeedPanel, m_pLabelLevelNext), PANEL_MEMBER(SamuraiFeedPanel, m_pSpriteRare),
    PANEL_MEMBER(SamuraiFeedPanel, m_pLabelPower), PANEL_MEMBER(SamuraiFeedPanel, m_pSpriteHeadIconCurr),
    PANEL_MEMBER(SamuraiFeedPanel, m_pHListSamuri), PANEL_MEMBER(SamuraiFeedPanel, m_pSpritePic),
    PANEL_MEMBER(SamuraiFeedPanel, m_pLabelNameCurr), PANEL_MEMBER(SamuraiFeedPanel, m_pLabelLevelCurr),
    PANEL_MEMBER(SamuraiFeedPanel, m_pLabelName2), PANEL_MEMBER(SamuraiFeedPanel, m_pSpriteRareBg),
    PANEL_MEMBER(SamuraiFeedPanel, m_pLabelIntelligent),
    PANEL_MENU(SamuraiFeedPanel, "onDoNothing", onDoNothing),
    PANEL_MENU(SamuraiFeedPanel, "onButtonCloseForm", onButtonCloseForm))

void SamuraiFeedPanel::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pLayerPicClipping)
        m_pLayerPicClipping->setClippingEnabled(true);
    // Needs both lists already bound, so it belongs here and not in a constructor.
    m_pEffectsView = preparePicker(this, m_pVListSamuri, m_pHListSamuri);
}

void SamuraiFeedPanel::onDoNothing(CCObject*)
{ }

// Removal makes the panel leave the scene, so a derived onSceneExit runs from here; MSamuriExpCard
// brings its samurai list back there.
void SamuraiFeedPanel::onButtonCloseForm(CCObject*)
{
    removeFromParentAndCleanup(true);
}

// Name and rarity come from the row of the samurai's kind, the three figures from the player's own
// samurai. The defence label shows the "led" figure.
void SamuraiFeedPanel::showSamurai(const std::string& uuid)
{
    const JsonValue& samurai = samuraiOf(uuid);
    const JsonValue& row = kindRowOf(uuid);
    setLabel(m_pLabelName, localized(row, "Name"));
    setLabel(m_pLabelDefence, std::to_string(samurai["led"].intOrZero()));
    setLabel(m_pLabelPower, std::to_string(samurai["pow"].intOrZero()));
    setLabel(m_pLabelIntelligent, std::to_string(samurai["int"].intOrZero()));
    // The sheet has to be in the cache before frameNamed looks up the rarity frames below.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable_info.plist");
    const RarityFrames frames = rarityFrames(row["Rare"].stringOrEmpty());
    setFrame(m_pSpriteRareBg, frameNamed(frames.background));
    setFrame(m_pSpriteRare, frameNamed(frames.badge));
    setFrame(m_pSpritePic, frameOfFile(portraitPath(samurai["sid"].stringOrEmpty())));
}

// Changes no data: the gain is added to the stored experience and the level looked up for the sum.
// With 500 stored and a gain of 300, the level for 800 is shown as reached.
void SamuraiFeedPanel::showPreview(const std::string& uuid, int gain)
{
    const JsonValue& samurai = samuraiOf(uuid);
    const int reached =
        getSamuraiLevelForExp(samurai["sid"].stringOrEmpty(), samurai["exp"].intOrZero() + gain);
    showGain(uuid, gain, samurai["lv"].intOrZero(), reached);
}

// The caller must note levelBefore ahead of the feed, because the samurai's stored level is read
// here as the new one.
void SamuraiFeedPanel::showFedResult(const std::string& uuid, int gained, int levelBefore)
{
    showGain(uuid, gained, levelBefore, samuraiOf(uuid)["lv"].intOrZero());
}

// Levels 4 and 6 give "Lv.4>Lv.6"; when no level is gained both sides show the same number.
void SamuraiFeedPanel::showGain(const std::string& uuid, int gain, int levelFrom, int levelTo)
{
    setLabel(m_pLabelExp, std::to_string(gain));
    setLabel(m_pLabelLevelNext, "Lv." + std::to_string(levelFrom) + ">Lv." + std::to_string(levelTo));
    setLabel(m_pLabelName2, localized(kindRowOf(uuid), "Name"));
}
