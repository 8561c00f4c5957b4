// The start-up steps every road takes to the city: the splash, the story,
// the title's panels (the hot update, the server list, the visitor login)
// and its start, and the dialogs the city opens on entry.
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/TapPictures.h"
#include "app/desktop/roads/shared/ScreenDriver.h"

#include <optional>
#include <string>

#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/city/hud/CityHud.h"
#include "game/flow/account/LoginLayer.h"
#include "game/flow/account/LoginStyleLayer.h"
#include "game/flow/account/ServerListLayer.h"
#include "game/flow/account/UpgradeLayer.h"
#include "game/flow/boot/SplashScene.h"
#include "game/flow/boot/StoryScene.h"
#include "game/flow/boot/TitleLayer.h"
#include "game/flow/boot/TitleScene.h"
#include "game/rewards/CMDailyFlipCards.h"
#include "game/ui/dialogs/NUIAlert.h"

using namespace engine;

using roadkit::classOf;
using roadkit::findFirst;
using roadkit::gameSeconds;
using roadkit::shown;

namespace {

// The flip cards' close once a flip was refused (the close shows while
// flips are left): a refused flip may be refused again, so the player
// leaves by the close. Null for any other dialog, and while flips go on.
CCNode* refusedFlipsClose(CCNode* dialog)
{
    auto* cards = dynamic_cast<CMDailyFlipCards*>(dialog);
    CCNode* close = cards ? cards->getMenuItemClose() : nullptr;
    return cards && cards->getFlipsLeft() > 0 && close && shown(close) ? close : nullptr;
}

}  // namespace

void ScreenDriver::playStart(CCScene* running)
{
    // A road that looks at no panel takes no picture on the start: after
    // each of its taps comes the start's next screen and tap, and its first
    // picture is of the city, another scene than the one tapped. The picture
    // before such a tap would be drawn and read back for nothing, the whole
    // screen rasterized (15 to 50 ms a tap on a software renderer).
    std::optional<roadkit::UnwatchedTaps> unwatched;
    if (!looksAtPanels())
        unwatched.emplace("a tap on the start's screens: the road takes no picture of them");
    // The title's panels are looked for among its children only; the
    // splash and the story, which sit deeper, only outside the title.
    TitleScene* scene = dynamic_cast<TitleScene*>(running);
    if (!scene) {
        if (SplashScene* splash = findFirst<SplashScene>(running)) {
            // The splash takes any touch as a wish to skip it.
            at("splash", splash);
            tapWhenSettled(splash);
        } else if (StoryScene* story = findFirst<StoryScene>(running)) {
            at("story", running);
            tapWhenSettled(findFirst<CCMenuItem>(story->getSkipMenu()));
        }
        return;
    }
    playTitle(scene);
}

void ScreenDriver::playTitle(TitleScene* scene)
{
    // A message on the road means it went wrong; the player would start
    // over, the road stops and says so.
    for (CCNode* shownNode : {scene->panelShown(), scene->alertShown()}) {
        if (NUIAlert* alert = dynamic_cast<NUIAlert*>(shownNode)) {
            const char* text = alert->getLabelText() ? alert->getLabelText()->getString() : "";
            fail(std::string("a message at the ") + (m_step.empty() ? "title" : m_step) + " step: " + text);
            return;
        }
    }
    CCNode* panel = scene->panelShown();
    if (!panel)
        panel = scene->serverListShown();
    titleShown();
    if (UpgradeLayer* upgrade = dynamic_cast<UpgradeLayer*>(panel)) {
        at("hot update", upgrade);
        hotUpdateShown();
        return;
    }
    if (ServerListLayer* list = dynamic_cast<ServerListLayer*>(panel)) {
        at("server list", list);
        if (screenSeconds() >= kPanelSettleSeconds)
            lookAtOnce("server list", list);
        tapWhenSettled(list->getPreselectedButton());
        return;
    }
    if (playLogin(scene, panel))
        return;
    if (dynamic_cast<LoginStyleLayer*>(panel) || dynamic_cast<LoginLayer*>(panel)) {
        playVisitorLogin(panel);
        return;
    }
    at("title", scene);
    TitleLayer* title = scene->getTitleLayer();
    extension::CCControlButton* start = title ? title->getButtonStart() : nullptr;
    if (mayStart(scene, title, start) && start && shown(start) && start->isEnabledState())
        tapWhenSettled(start);
}

void ScreenDriver::playVisitorLogin(CCNode* panel)
{
    LoginStyleLayer* style = dynamic_cast<LoginStyleLayer*>(panel);
    if (!style) {
        fail("the e-mail login opened: the server offers no visitor login");
        return;
    }
    at("login", style);
    if (style->isVisitorLoginPending())
        return;
    if (!shown(style->getButtonVisitor())) {
        fail("the server offers no visitor login");
        return;
    }
    if (screenSeconds() >= kPanelSettleSeconds)
        lookAtOnce("login style", style);
    tapWhenSettled(style->getButtonVisitor());
}

bool ScreenDriver::closeEntryDialog(CCScene* running)
{
    CityHud* hud = findFirst<CityHud>(running);
    CCNode* dialog = hud ? hud->entryDialog() : nullptr;
    if (!dialog || !shown(dialog)) {
        m_dialogTaps = 0;
        return false;
    }
    if (dialog != m_screen)
        m_dialogTaps = 0;
    at("entry dialog", dialog);
    // A dialog that stays through several taps of its button is one the road
    // cannot close: it says so instead of waiting for the time limit.
    if (m_dialogTaps >= kMostDialogTaps) {
        fail("an entry dialog in the city stayed open after " + std::to_string(m_dialogTaps) + " taps");
        return true;
    }
    if (screenSeconds() >= kPanelSettleSeconds) {
        const std::string className = classOf(dialog);
        lookAtOnce("entry dialog" + (className.empty() ? "" : " " + className), dialog);
    }
    // A message box over the dialog (a refused flip's) is answered first,
    // as a player must: it keeps every touch from the dialog's buttons.
    CCNode* box = nullptr;
    CCNode* button = roadkit::alertAnswer(running, &box);
    if (!box && tapFlipCards(dialog)) {
        m_dialogTaps = 0;
        return true;
    }
    // The entry dialogs close with the first button they show (the friends'
    // help report with its OK); the flip cards left after a refused flip
    // with their close.
    if (!box)
        button = refusedFlipsClose(dialog);
    if (!box && !button)
        button = roadkit::firstButton(dialog);
    if (!button) {
        fail("an entry dialog in the city has no button to close it");
        return true;
    }
    const CCNode* before = m_lastTapped;
    const double tappedAt = m_tappedAt;
    tapWhenSettled(button);
    if (m_lastTapped != before || m_tappedAt != tappedAt)
        ++m_dialogTaps;
    return true;
}

bool ScreenDriver::tapFlipCards(CCNode* dialog)
{
    // The flip cards are played first, a card a flip; the other cards turn
    // by themselves, and then the close is tapped.
    CMDailyFlipCards* cards = dynamic_cast<CMDailyFlipCards*>(dialog);
    if (!cards)
        return false;
    // A refused flip: the dialog is closed as every entry dialog is.
    if (refusedFlipsClose(dialog))
        return false;
    CCNode* card = nullptr;
    bool allTurned = true;
    for (int i = 0; i < CMDailyFlipCards::kCardCount; ++i) {
        if (cards->isFlipped(i))
            continue;
        allTurned = false;
        if (!card && cards->getFlipsLeft() > 0)
            card = roadkit::findFirstShown<CCMenuItem>(cards->faceOf(i));
    }
    if (!card && (cards->getFlipsLeft() >= 1 || allTurned))
        return false;
    if (card)
        tapWhenSettled(card);
    return true;
}
