/*
 * Asks the player to choose between temple and church and sends the choice to the server. The
 * visible temple sprite is the whole state: the two info buttons switch it and chosenSide reads it
 * when the request is built. The reply handler merges the result, plays the reveal on the matching
 * buildings and closes the panel. Leaving the scene, by choice or by the close button, hands over
 * to the next entry dialog when the parent is the city HUD.
 */
#include "game/equipment/research/MHqChooseTech.h"

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenu.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/equipment/shared/ItemRecords.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/guides/CMTutorialSingleFunc.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// Serves as both the drawing order and the tag of the introduction.
constexpr int kChooseTechIntroductionTag = 1001;

}  // namespace

PANEL_BINDINGS(MHqChooseTech, PanelBinding, PANEL_MEMBER(MHqChooseTech, m_pSpriteTempleOn),
    PANEL_MEMBER(MHqChooseTech, m_pMenuTemple), PANEL_MEMBER(MHqChooseTech, m_pSpriteChurchOn),
    PANEL_MEMBER(MHqChooseTech, m_pMenuChurch), PANEL_MEMBER(MHqChooseTech, m_pLabelInfo),
    PANEL_MENU(MHqChooseTech, "onButtonClose", onButtonClose),
    PANEL_MENU(MHqChooseTech, "onButtonShowInfoTemple", onButtonShowInfoTemple),
    PANEL_MENU(MHqChooseTech, "onButtonShowInfoChurch", onButtonShowInfoChurch),
    PANEL_MENU(MHqChooseTech, "onButtonChoose", onButtonChoose))

MHqChooseTech* MHqChooseTech::create()
{
    return createPanelWithLayerInit<MHqChooseTech>();
}

bool MHqChooseTech::touchBegan(CCTouch*, CCEvent*)
{
    // Returning true claims the touch for this layer.
    return true;
}

void MHqChooseTech::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    // This is the text onButtonShowInfoTemple also sets. The sprites are not touched here, so the
    // side shown first comes from the layout and has to agree with it.
    setLabel(m_pLabelInfo, getLocalizedString("item_hint_076"));
}

void MHqChooseTech::onSceneEnter()
{
    CCLayer::onSceneEnter();
    CCNode* parent = getParent();
    if (!parent)
        return;
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    registerPanelLoader(library, "CMTutorialSingleFunc");
    CMTutorialSingleFunc* introduction = dynamic_cast<CMTutorialSingleFunc*>(
        loadCCBPanel(CMTutorialSingleFunc::kLayoutFile, this, library, nullptr));
    if (!introduction)
        return;
    centerPanel(introduction);
    introduction->setFeatureKey("templechurch");
    // The introduction is attached to the parent, so clearing this panel's children in onSceneExit
    // does not remove it.
    parent->addChild(introduction, kChooseTechIntroductionTag, kChooseTechIntroductionTag);
}

void MHqChooseTech::onSceneExit()
{
    CCLayer::onSceneExit();
    // The children go before the pictures are dropped, since a sprite still alive holds on to its
    // texture.
    removeAllChildrenWithCleanup(true);
    dropUnusedPictures();
    // The entry dialogs go on whether the player chose or closed; under any
    // other parent the link answers false.
    if (CCNode* parent = getParent())
        if (CityLinks::get().isCityHud(parent))
            CityLinks::get().showNextEntryDialog(parent);
}

// Anything but a visible temple sprite counts as church, a missing sprite included. The returned
// word is sent to the server and later compared with building keys, so it has to match both.
const char* MHqChooseTech::chosenSide() const
{
    return m_pSpriteTempleOn && m_pSpriteTempleOn->isVisible() ? "temple" : "church";
}

void MHqChooseTech::onButtonClose(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}

// Shows the temple as chosen and leaves only the church's menu visible, so the next press can only
// switch sides. onButtonShowInfoChurch is the exact mirror and the two must change together.
void MHqChooseTech::onButtonShowInfoTemple(CCObject*)
{
    showNode(m_pSpriteTempleOn, true);
    showNode(m_pMenuChurch, true);
    showNode(m_pSpriteChurchOn, false);
    showNode(m_pMenuTemple, false);
    setLabel(m_pLabelInfo, getLocalizedString("item_hint_076"));
}

void MHqChooseTech::onButtonShowInfoChurch(CCObject*)
{
    showNode(m_pSpriteChurchOn, true);
    showNode(m_pMenuTemple, true);
    showNode(m_pSpriteTempleOn, false);
    showNode(m_pMenuChurch, false);
    setLabel(m_pLabelInfo, getLocalizedString("item_hint_077"));
}

void MHqChooseTech::onButtonChoose(CCObject*)
{
    playClickSound();
    NetModule* net = NetModule::create(this, 0);
    // The side is the first argument after the request's name, which is why onChooseReply finds it
    // at request()[1].
    net->addRequest(this, NET_REPLY_HANDLER(MHqChooseTech::onChooseReply),
        "templechurch.set_templechurch_type", chosenSide(), nullptr);
    net->send();
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    registerPanelLoader(library, "LoadingLayer");
    // The overlay is a child of the panel, so it needs no removal of its own: it goes when the
    // reply closes the panel.
    if (CCNode* overlay = loadCCBPanel("loading.ccbi", this, library, nullptr))
        addChild(overlay, 1, LoadingLayer::kLoadingOverlayTag);
}

void MHqChooseTech::onChooseReply(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    CCNode* parent = getParent();
    retain();  // the panel leaves its parent before the reply's tail
    if (step.succeeded()) {
        step.mergeBaseData();
        // Only a real HUD is refreshed, and only a real city core walked.
        if (NUIHud* hud = dynamic_cast<NUIHud*>(parent))
            hud->refreshUserInfo();
        // The side is taken from the request that was answered, not from the sprites, which may
        // have been switched since.
        const std::string side = step.request()[1].stringOrEmpty();
        CCNode* core = parent ? parent->getParent() : nullptr;
        // The loop does not stop at the first match, so each unit with the chosen key plays its
        // reveal.
        for (CCNode* unit : CityLinks::get().buildingUnits(core))
            if (unit && CityLinks::get().buildingKeyOf(unit) == side)
                CityLinks::get().playRevealAnimation(unit);
    } else if (parent) {
        // The error is shown on the parent because this panel is removed just below and would take
        // the message with it.
        step.showError(parent, ReplyStep::kDefaultErrorKey, 1001, 1001);
    }
    // The panel closes after a failure as well, so a refused choice cannot be repeated from here.
    removeFromParentAndCleanup(true);
    step.takeNews();
    // Gives back the reference taken at the top; the panel may be destroyed here, so this stays
    // last.
    release();
}
