/*
 * Builds the layer above the city map and walks the player through the entry dialogs. init loads
 * the main form and effects view; showNextEntryDialog then advances entryStep from 0 to 8,
 * stopping whenever something opens or a server reply is awaited. Dialogs, the board reply and the
 * purchase chain bring control back to it, so a path that stops without such a call back ends the
 * chain. Static flags outlive a single HUD and keep a dialog from returning on the next entry to
 * the city.
 */
#include "game/city/hud/CityHud.h"

#include <cstdlib>
#include <string>

#include "engine/base/CCCommon.h"
#include "engine/layout/CCBAnimationManager.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/scene/CCDirector.h"
#include "engine/transitions/CCTransition.h"
#include "game/city/hud/CMMain.h"
#include "game/city/hud/CityHudLoaders.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/BattleLink.h"
#include "game/ui/links/FlowLink.h"
#include "game/ui/links/RewardsLink.h"
#include "game/ui/links/ShopLink.h"
#include "game/ui/links/SocialLink.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/scenes/TransitionScene.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

bool CityHud::showBoardOnEnter = true;
bool CityHud::showFlipCardsOnEnter = true;
bool CityHud::openPushRewardOnEnter = true;
bool CityHud::openUserInfoOnEnter = true;

namespace {

// These tags share numbers with other children: the alert and the tutorial's store both use 1, and
// the board's alert uses 128 like the loading overlay. A lookup by tag may need a type check, as
// removePurchaseOverlay does.
const int kAlertTag = 1;
const int kBoardAlertTag = 128;
const int kStoreTag = 1;
// The loop in showNextEntryDialog runs while entryStep is at most this, so a new step needs both a
// case and a higher number here. A finished chain rests at 9.
const int kLastEntryStep = 8;
// The city core's pan-zoom layer.
const int kCityMapTag = 0;

// The flip cards and the board wait until the tutorial is over and the
// headquarters stands at level 3.
bool pastTutorialAndHq3()
{
    // 11 is the first progress that resumeTutorial no longer resumes, as it handles 0 to 10.
    return tutorialProgress() >= 11 && hqLevel() >= 3;
}

CCNodeLoaderLibrary* sharedLibrary()
{
    return CCNodeLoaderLibrary::sharedLoaderLibrary();
}

// The overlay step that takes the tutorial up again at each saved progress
// (-1: progress without an overlay of its own).
const int kResumeSteps[] = {0, -1, 5, 7, -1, 11, 14, 17, 20, 21, 23};

// Shows the reply's error as an alert. The z order also tells the callers apart: the board passes
// 128 and gets its alert moved to the origin, while a purchase refusal passes 1 and keeps the
// position showError gave it.
void showFailure(CCNode* parent, const ReplyStep& step, int zOrder, int tag)
{
    NUIAlert* alert = step.showError(parent, ReplyStep::kDefaultErrorKey, zOrder, tag);
    if (alert && zOrder == kBoardAlertTag)
        alert->setPosition(CCPoint(0.0f, 0.0f));
}

}  // namespace

// Null when init fails, with the half-built object deleted here. On success the HUD is
// autoreleased, so a caller that wants to keep it must add it to a parent or retain it.
CityHud* CityHud::create()
{
    CityHud* hud = new CityHud();
    if (!hud->init()) {
        delete hud;
        return nullptr;
    }
    hud->autorelease();
    return hud;
}

CityHud::~CityHud()
{
    // Balances the retain in submitPendingPurchase; the pointer is null if the chain never reached
    // that step.
    if (purchases)
        purchases->release();
}

bool CityHud::init()
{
    if (!CCLayer::init())
        return false;
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    // Must precede loadCCBPanel, since the layout's custom classes are created through loaders in
    // this library.
    registerCityHudLoaders(sharedLibrary());

    CCBAnimationManager* manager = nullptr;
    CCNode* root = loadCCBPanel("hud_c.ccbi", this, sharedLibrary(), &manager);
    // A layout that does not load leaves the HUD without a main form, yet init still succeeds;
    // this is why the methods using the form look it up by tag and check it.
    if (root) {
        // The groups stay on their corners and edges whatever the window.
        struct {
            int tag;
            float x, y;
        } anchors[] = {{1, window.width * 0.5f, window.height}, {3, window.width, 0.0f},
            {4, window.width, window.height * 0.92f}, {5, 0.0f, window.height}};
        // Groups are found by tag and a missing one is skipped. With a window of 1000 by 500, tag
        // 1 goes to (500, 500) and tag 4 to (1000, 460).
        for (const auto& anchor : anchors)
            if (CCNode* group = root->getChildByTag(anchor.tag))
                group->setPosition(CCPoint(anchor.x, anchor.y));
        if (CMMain* form = dynamic_cast<CMMain*>(root))
            form->setAnimationManager(manager);
        addChild(root, kMainFormZOrder, kMainFormTag);
    }

    effectsView = NUIEffectsView::create(this);
    // At z order 0 the effects lie below the main form, which sits at 1.
    if (effectsView)
        addChild(effectsView, 0, 0);
    return true;
}

bool CityHud::holdsBackKey()
{
    CCNode* tutorial = getChildByTag(kTutorialTag);
    return tutorial && tutorial->isVisible();
}

void CityHud::refreshUserInfo()
{
    if (CMMain* form = dynamic_cast<CMMain*>(getChildByTag(kMainFormTag)))
        form->refresh(false);
}

void CityHud::refreshMainForm()
{
    refreshUserInfo();
}

void CityHud::layoutUsername()
{
    if (CMMain* form = dynamic_cast<CMMain*>(getChildByTag(kMainFormTag)))
        form->layoutUsername();
}

// Null until setCityCore has been called, or when the core has no child with tag 0.
CCNode* CityHud::cityMap()
{
    return cityCore ? cityCore->getChildByTag(kCityMapTag) : nullptr;
}

void CityHud::resetEntryDialogFlags()
{
    showBoardOnEnter = true;
    showFlipCardsOnEnter = true;
    openPushRewardOnEnter = true;
    openUserInfoOnEnter = true;
}

// Loads and centres without adding, so callers can configure the dialog first, as the steps for
// the push reward and the board do.
CCNode* CityHud::openEntryDialog(const char* fileName)
{
    CCNode* dialog = loadCCBPanel(fileName, this, sharedLibrary(), nullptr);
    if (!dialog)
        return nullptr;
    centerPanel(dialog);
    return dialog;
}

bool CityHud::showEntryDialog(CCNode* dialog)
{
    // A dialog whose layout did not load does not apply: the chain goes on.
    if (!dialog)
        return false;
    addChild(dialog, kDialogZOrder, kDialogTag);
    // Moves on at the moment of showing, not of closing, so the call made when the dialog is done
    // starts at the following step. Step 0 showing its dialog leaves entryStep at 1.
    ++entryStep;
    return true;
}

// In the switch, break means the step does not apply and falls to the increment at the end of the
// loop, while return means something is open or pending. A path that returns must have moved
// entryStep itself or rely on a later event to do so.
void CityHud::showNextEntryDialog()
{
    const JsonValue& data = playerData();
    const JsonValue& city = data["city"];
    DeviceHelper* device = DeviceHelper::sharedDeviceHelper();
    while (entryStep <= kLastEntryStep) {
        switch (entryStep) {
        case 0:
            // Both levels must be exactly -1. A missing value reads as 0, so incomplete data does
            // not open the choice.
            if (city["temple"]["lv"].intOrZero() == -1 && city["church"]["lv"].intOrZero() == -1 &&
                showEntryDialog(openEntryDialog("menu_choose_tech.ccbi")))
                return;
            break;
        case 1:
            if (data["user"]["username"].stringOrEmpty().empty()) {
                registerPanelLoader(sharedLibrary(), "HudNameEntry");
                if (showEntryDialog(openEntryDialog("hud_name_entry.ccbi")))
                    return;
            }
            break;
        case 2:
            // The overlay calls back at its end; the chain stays here till then.
            if (resumeTutorial())
                return;
            break;
        case 3:
            if (!isTutorialRunning() && openPushRewardOnEnter && device->isRewardNotificationOpened()) {
                CCNode* dialog = openEntryDialog("menu_feedback_reward.ccbi");
                if (dialog) {
                    RewardsLinks::get().setFeedbackRewardStartPage(dialog, 2);
                    // Cleared only after the layout loaded, so a failed load leaves the flag set.
                    openPushRewardOnEnter = false;
                    showEntryDialog(dialog);
                    return;
                }
            }
            break;
        case 4:
            // Before the threshold the flag is cleared too, so reaching level 3 later does not
            // bring the cards up until the flags are reset. Past it, at least one unused bonus is
            // needed: 3 allowed and 2 taken gives 1 and opens the cards.
            if (!pastTutorialAndHq3()) {
                showFlipCardsOnEnter = false;
            } else if (showFlipCardsOnEnter &&
                data["can_get_daily_bonus_num"].intOrZero() - data["daily_bonus_num"].intOrZero() >= 1) {
                showFlipCardsOnEnter = false;
                if (showEntryDialog(openEntryDialog("menu_daily_flip_cards.ccbi")))
                    return;
            }
            break;
        case 5:
            if (showBoardOnEnter) {
                if (pastTutorialAndHq3()) {
                    // Returns with entryStep still at 5; onBoardReply clears the flag and advances
                    // the step.
                    requestBoard();
                    return;
                }
                showBoardOnEnter = false;
            }
            break;
        case 6:
            if (data["helped_friends_times"].intOrZero() >= 1 ||
                data["help_friends_times"].intOrZero() >= 1) {
                registerPanelLoader(sharedLibrary(), "HudAssist");
                if (showEntryDialog(openEntryDialog("hud_assist.ccbi")))
                    return;
            }
            break;
        case 7:
            submitPendingPurchase();
            // The return hands control to the purchase chain, and onNoPendingPurchase resumes at
            // step 8 through a timer.
            entryStep = 8;
            return;
        case 8:
            if (!isTutorialRunning() && openUserInfoOnEnter && device->isVerifyNotificationOpened()) {
                CCNode* dialog = openEntryDialog("menu_user_info.ccbi");
                if (dialog) {
                    openUserInfoOnEnter = false;
                    showEntryDialog(dialog);
                    return;
                }
            }
            break;
        }
        // Reached by steps that did not apply; showEntryDialog has its own increment and its
        // callers return before this one.
        ++entryStep;
    }
}

bool CityHud::resumeTutorial()
{
    // A HUD leaving the screen with its city (a restart after the server
    // ended the session, a logout, another screen) opens nothing: the panels
    // that resume the tutorial as they leave are leaving with it, and a store
    // opened now would be swept out in the same pass and ask again, without
    // end. The next entry to the city resumes the tutorial.
    if (!isRunning())
        return false;
    const int progress = tutorialProgress();
    registerPanelLoader(sharedLibrary(), "CMTutorial");
    // Also keeps the index into kResumeSteps within its eleven entries, 0 to 10.
    if (progress < 0 || progress > 10)
        return false;

    // An overlay or store whose layout does not load opens nothing: the
    // tutorial does not apply and the entry chain goes on.
    if (progress == 1) {
        CCNode* store = openEntryDialog("menu_store.ccbi");
        if (!store)
            return false;
        // Tutorial mode is set before the store joins the HUD. It is added directly, without
        // showEntryDialog, so entryStep does not move.
        ShopLinks::get().setStoreTutorialMode(store, true);
        addChild(store, 1, kStoreTag);
        return true;
    }
    if (progress == 4) {
        // Set before the scene changes, because this HUD is replaced and the level map has to
        // learn of the tutorial from shared state.
        BattleLinks::get().setResumeTutorialOnLevelMap(true);
        TransitionScene* next = TransitionScene::create();
        if (next) {
            next->setNextScene(TransitionScene::kSceneLevel, 1);
            if (CCTransitionFade* fade = CCTransitionFade::create(0.01f, next, ccBLACK))
                CCDirector::sharedDirector()->replaceScene(fade);
        }
        SndModule::sharedSndModule()->playEffect("sfx_startstage1");
        return true;
    }

    CCNode* overlay = openEntryDialog("tutorial.ccbi");
    if (!overlay)
        return false;
    // Progress 2 runs overlay step 5 and progress 10 runs step 23. The -1 entries belong to 1 and
    // 4, which returned above.
    FlowLinks::get().runTutorialStep(overlay, kResumeSteps[progress]);
    addChild(overlay, kTutorialZOrder, kTutorialTag);
    return true;
}

void CityHud::requestBoard()
{
    NetModule* net = NetModule::create(this, 0);
    net->addRequest(this, NET_REPLY_HANDLER(CityHud::onBoardReply), "player.get_board", nullptr);
    net->send();
    // The board opens where the last entry dialog closed: until it shows,
    // a second press on that close reaches nothing beneath.
    showLoadingOverlay(this, this, 1, true);
}

// Ends the wait begun by requestBoard, on success and failure alike: the overlay goes, the flag is
// cleared and step 5 becomes 6.
void CityHud::onBoardReply(NetModule*, JsonValue& reply)
{
    removeLoadingOverlay(this);
    const ReplyStep step(reply);
    const JsonValue& answer = step.response();
    DatModule* data = DatModule::sharedDatModule();
    // Stored before the success check, so a failed reply also replaces the earlier board data with
    // whatever it holds.
    data->_boardData = answer["board"];
    data->_backendBroadcast = answer["backend_broadcast"];

    if (step.succeeded()) {
        for (const JsonValue& row : answer["board"]["base"]["base"].arrayOrEmpty()) {
            // Only the first row marked "1" is opened; the break below ends the search even if its
            // layout did not load.
            if (row["default"].stringOrEmpty() != "1")
                continue;
            CCNode* panel = openEntryDialog("menu_announcement.ccbi");
            if (panel) {
                SocialLinks::get().setAnnouncementBoardId(panel, row["id"].stringOrEmpty());
                // Added directly because the step is advanced once at the end of this method;
                // showEntryDialog would advance it a second time and skip the assist step.
                addChild(panel, kDialogZOrder, kDialogTag);
            }
            break;
        }
    } else {
        showFailure(this, step, kBoardAlertTag, kBoardAlertTag);
    }

    showBoardOnEnter = false;
    ++entryStep;
    // An open dialog keeps the chain waiting for its close. The error alert has tag 128, not 1000,
    // so after a failure the chain goes straight on.
    if (!getChildByTag(kDialogTag))
        showNextEntryDialog();
}

// The chain object is made on first use and retained because this raw pointer outlives the frame;
// later calls reuse it and ask for the next purchase.
void CityHud::submitPendingPurchase()
{
    if (!purchases) {
        purchases = PendingPurchaseChain::create(this, this);
        purchases->retain();
    }
    purchases->redeemNext();
}

void CityHud::showPurchaseOverlay()
{
    // Keeps a second overlay from being stacked on the first. The board's error alert has the same
    // tag, so while it is up no overlay is added.
    if (!getChildByTag(kLoadingTag))
        showLoadingOverlay(this, this, 1, true);
}

void CityHud::removePurchaseOverlay()
{
    // The board's error alert shares the overlay's tag and stays until the
    // player closes it.
    if (dynamic_cast<LoadingLayer*>(getChildByTag(kLoadingTag)))
        removeChildByTag(kLoadingTag, true);
}

void CityHud::showPurchaseRefusal(const JsonValue& reply)
{
    showFailure(this, ReplyStep(reply), 1, kAlertTag);
}

void CityHud::onPurchaseCredited()
{
    refreshUserInfo();
}

// Going through a timer lets the present call finish first. Should redeemNext report back at once,
// step 7 still gets to set entryStep to 8; a direct call would find 7 and submit again.
void CityHud::onNoPendingPurchase()
{
    scheduleTimerOnce(CC_TIMER_HANDLER(CityHud::onEntryDialogTimer), 0.0f);
}

void CityHud::onEntryDialogTimer(float)
{
    showNextEntryDialog();
}
