/*
 * Opens the card of the arena's celebrity or the statue arena. The card is built from the shared
 * player data and takes the panel's place on the same parent; without a celebrity a notice takes
 * that place instead. The arena button replaces the whole scene, so it does not remove the panel
 * itself.
 */
#include "game/city/buildings/CMStatue.h"

#include "engine/base/CCCommon.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/scene/CCDirector.h"
#include "engine/transitions/CCTransition.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/links/SocialLink.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/scenes/TransitionScene.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

CMStatue* CMStatue::create()
{
    return createPanelWithOwnInit<CMStatue>();
}

PANEL_BINDINGS(CMStatue, PanelBinding, PANEL_MENU(CMStatue, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(CMStatue, "onButtonOpenStatue", onButtonOpenStatue),
    PANEL_MENU(CMStatue, "onButtonArena", onButtonArena))

void CMStatue::nodeDidLoad(CCNode*, CCNodeLoader*)
{ }

void CMStatue::onButtonCloseForm(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}

void CMStatue::onButtonOpenStatue(CCObject*)
{
    playClickSound();
    CCNode* parent = getParent();
    if (!parent)
        return;
    const JsonValue& celebrity = playerData()["arena"]["challenge"]["celebrity"];
    // Both a missing record and an empty object count as no celebrity.
    if (!celebrity.holdsObject() || celebrity.objectOrEmpty().empty()) {
        showAcceptAlert(
            parent, this, getLocalizedString("arena_revolt_default_001"), kNoticeZOrder, kNoticeTag);
        removeFromParentAndCleanup(true);
        return;
    }
    // The card reads where its player came from out of the stored record.
    JsonValue& stored = DatModule::sharedDatModule()->_userDataServer["arena"]["challenge"]["celebrity"];
    // This writes through a reference into the shared player data, so the mark stays there after
    // the card closes, and also when the card fails to load.
    stored["from_arena"] = 1;

    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    registerPanelLoader(library, "MFriendInfo");
    CCNode* card = loadCCBPanel("menu_friend_info.ccbi", this, library, nullptr);
    // A failed load returns before the panel is removed, so the player keeps something open.
    if (!card) {
        CCConsoleLog("The statue's player card cannot be shown: the statue stays");
        return;
    }
    centerPanel(card);
    // The card gets its player before it joins the parent, and the panel leaves only after that.
    SocialLinks::get().setRevoltPlayerInfo(card, stored, 0);
    parent->addChild(card, kCardTag, kCardTag);
    removeFromParentAndCleanup(true);
}

void CMStatue::onButtonArena(CCObject*)
{
    playClickSound();
    // The panel leaves with the city's scene.
    TransitionScene* next = TransitionScene::create();
    if (!next)
        return;
    // The destination is set before the transition scene is handed over, and that scene starts
    // behind a fade of only 0.01 seconds.
    next->setNextScene(TransitionScene::kSceneArena, kStatueArenaMode);
    if (CCTransitionFade* fade = CCTransitionFade::create(0.01f, next, ccBLACK))
        CCDirector::sharedDirector()->replaceScene(fade);
}
