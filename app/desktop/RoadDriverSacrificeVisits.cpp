// The tour's visits and actions on the sacrifice, advancement and collection book panels.
//
// The book opens from the main form's book button among the city's visits.
// The sacrifice and advancement panels open from the samurai list, which
// each of them replaces and brings back anew when it closes: the visits look
// at both, then two actions sacrifice one samurai and advance another with
// an advancement card on the server.
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/RoadDriver.h"
#include "app/desktop/TourAction.h"
#include "app/desktop/TourActions.h"
#include "app/desktop/TourNodes.h"
#include "engine/base/CCArray.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpClient.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "game/city/hud/CMMain.h"
#include "game/foundation/data/DatModule.h"
#include "game/samurai/MSacrifice.h"
#include "game/samurai/MSamuriAdvanced.h"
#include "game/samurai/MSamuriList.h"
#include "game/samurai/SamuraiPanels.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;
using JsonBox::JsonValue;

using tour::boundButton;
using tour::findFirst;
using tour::gameSeconds;
using tour::shown;
using tour::tapFormButton;

namespace {

using Result = TourAction::Result;

// Seconds given to a step that waits for a panel and taps something on it.
constexpr double kPanelSeconds = 6.0;
// Seconds given to a step that waits for the server's figures or for panels to close, which takes
// longer than an opening.
constexpr double kReplySeconds = 8.0;
// Seconds a panel must have been given before a step touches it, so that no tap falls into its
// entrance.
constexpr double kSettle = 0.8;
// The veteran's samurai given up by the sacrifice: a rarity-1 one no panel
// of the tour needs.
const char kSacrificed[] = "v15";

// Asked for on each call, so the steps search the scene that is running at that moment and need
// not keep pointers to panels that are replaced on the way.
CCScene* running()
{
    return CCDirector::sharedDirector()->getRunningScene();
}

// Refers to the live data and is no snapshot: a figure needed for a later comparison has to be
// copied out before the tap that changes it.
const JsonValue& player()
{
    return DatModule::sharedDatModule()->_userDataServer;
}

// Either sign is enough: a request still pending, or a loading layer still in the scene.
bool busy()
{
    return extension::CCHttpClient::pendingCount() > 0 || findFirst<LoadingLayer>(running()) != nullptr;
}

// Writes `result` only when it returns true, and the caller then returns that result as its own.
// Steps ask this before their waiting conditions, so a message box ends the action at once instead
// of letting it run out of time. A box that is not shown is ignored.
bool refused(Result& result)
{
    NUIAlert* alert = findFirst<NUIAlert>(running());
    if (!alert || !shown(alert))
        return false;
    result = TourAction::fail("a message box shows");
    return true;
}

// The card button of `uuid` among the built candidate rows.
CCMenuItem* candidateButton(MSacrifice* panel, const std::string& uuid)
{
    // Only rows that the list has built are children of its container, so a candidate further
    // down, not built yet, is not found. A missing list gives null.
    HGVList* rows = panel->getCandidateList();
    CCArray* built = rows ? rows->getContainer()->getChildren() : nullptr;
    for (unsigned int r = 0; built && r < built->count(); ++r) {
        // A row keeps its content under tag 0, and the content holds up to three cells under the
        // tags 0 to 2. A row without content is passed over.
        CCNode* content = static_cast<CCNode*>(built->objectAtIndex(r))->getChildByTag(0);
        for (int k = 0; content && k < 3; ++k) {
            CCMenuItem* button = samuraipanels::cellButton(content->getChildByTag(k));
            if (button && samuraipanels::userText(button) == uuid)
                return button;
        }
    }
    return nullptr;
}

// Sums the amounts over all entries of the player's items, since the cards may lie in several of
// them: entries of 3 and 2 give 5. The item id inside an entry decides whether it counts, not the
// key it is stored under.
int advancementCards()
{
    int cards = 0;
    for (const auto& item : player()["item"].objectOrEmpty())
        if (MSamuriAdvanced::isAdvancementCard(textOfValue(item.second["iid"])))
            cards += item.second["num"].intOrZero();
    return cards;
}

// A step that taps the main form's samurai button.
std::function<Result(double)> openSamuraiList(CMMain* form, const std::shared_ptr<double>& swipedAt)
{
    // The returned step outlives this call and runs many times, so the swipe time lives behind a
    // shared pointer and carries over from one try to the next.
    return [form, swipedAt](double) {
        return tapFormButton(form, "onButtonSamuri", *swipedAt) ? TourAction::next() : TourAction::wait();
    };
}

// A step that taps the samurai list's button bound to `selector`.
std::function<Result(double)> tapListButton(const char* selector)
{
    // The step keeps the selector as a bare pointer, so callers must pass a text that outlives it,
    // such as a string literal.
    return [selector](double elapsed) {
        MSamuriList* list = findFirst<MSamuriList>(running());
        // A missing list or a busy client only means waiting. Once the list has settled, a missing
        // button fails at once, as the list is expected to show it by then.
        if (!list || elapsed < kSettle || busy())
            return TourAction::wait();
        CCNode* button = boundButton(list, selector);
        if (!button)
            return TourAction::fail(std::string("no ") + selector + " button shows");
        RoadDriver::tap(button);
        return TourAction::next();
    };
}

// A step that closes the panel of class T once its effects are done, then
// the samurai list it brings back.
template <class T> std::function<Result(double)> closeWithList()
{
    // The flag tells the two halves apart: first the panel is closed, then the list. It is shared
    // because copies of a std::function copy the lambda, and they must agree on whether the panel
    // was tapped already. Each call of this function makes a flag of its own.
    auto closed = std::make_shared<bool>(false);
    return [closed](double elapsed) {
        // Checked in both halves, so neither the panel nor the list is closed while a request is
        // pending or a loading layer is up.
        if (busy() || elapsed < kSettle)
            return TourAction::wait();
        if (!*closed) {
            T* panel = findFirst<T>(running());
            CCNode* close = panel ? boundButton(panel, "onButtonCloseForm") : nullptr;
            if (!close)
                return TourAction::fail("no close button");
            RoadDriver::tap(close);
            *closed = true;
            return TourAction::wait();
        }
        // The tap does not remove the panel at once. Looking for the list before the panel has
        // gone could report it missing too early.
        if (findFirst<T>(running()))
            return TourAction::wait();
        // Found by search, as this is the new list that the closing panel brought back, not the
        // one the action opened.
        MSamuriList* list = findFirst<MSamuriList>(running());
        if (!list)
            return TourAction::fail("no samurai list came back");
        CCNode* close = boundButton(list, "onButtonCloseForm");
        if (!close)
            return TourAction::fail("the samurai list has no close button");
        RoadDriver::tap(close);
        return TourAction::next();
    };
}

}  // namespace

// Queues four visits that depend on their order, as each starts from the list the one before it
// left, and then two actions that each start from the main form again. Nothing is queued without a
// HUD and a CMMain form. The queued functions hold plain pointers to both, so they must run while
// these live.
void RoadDriver::queueSacrificeVisits(CityCore* /*core*/, CCNode* hud, CCNode* formNode)
{
    CMMain* form = dynamic_cast<CMMain*>(formNode);
    if (!hud || !form)
        return;
    auto onHud = [hud]() -> CCNode* { return hud; };
    // Fetches the child by its tag at each use, because the list is a new node every time a panel
    // has replaced it.
    auto list = [hud]() -> CCNode* { return hud->getChildByTag(1000); };

    // The samurai list, kept open for the two panels it leads to.
    TourVisit samurai;
    samurai.name = "main form samurai list (sacrifice, advancement)";
    samurai.container = onHud;
    samurai.keepsOpen = true;
    // Shared, because the visit is copied into the queue while the function must keep its swipe
    // time between tries.
    auto swipedAt = std::make_shared<double>(-1);
    samurai.open = [form, swipedAt] {
        return tapFormButton(form, "onButtonSamuri", *swipedAt) ? TourVisit::kTapped : TourVisit::kNotYet;
    };
    m_visits.push_back(samurai);
    // Each replaces the list; its close brings a new list, the next visit's.
    for (const char* selector : {"onButtonSacrifice", "onButtonAdvanced"}) {
        TourVisit visit;
        visit.name = std::string("samurai list: ") +
            (selector == std::string("onButtonSacrifice") ? "sacrifice" : "advancement");
        visit.container = onHud;
        // Keeping the bare selector pointer is fine here, as the loop runs over string literals,
        // which last as long as the program.
        visit.open = [list, selector] {
            CCNode* button = boundButton(list(), selector);
            if (!button)
                return TourVisit::kNoControl;
            tap(button);
            return TourVisit::kTapped;
        };
        m_visits.push_back(visit);
    }
    TourVisit close;
    close.name = "samurai list";
    close.container = onHud;
    // Taps nothing to open the list: it takes over the one already on the HUD and ends what the
    // first visit kept open.
    close.closesKept = true;
    close.adopt = list;
    m_visits.push_back(close);

    // A sacrifice: one rarity-1 samurai chosen and confirmed.
    {
        auto action = std::make_shared<TourAction>("sacrifice: a samurai given up for points");
        struct State {
            long long points = 0;
            std::size_t samurai = 0;
            double sentAt = -1;
        };
        // The card step fills this in and the server step compares against it. Both hold the same
        // object, so the figures outlast the step that read them.
        auto state = std::make_shared<State>();
        auto formSwipe = std::make_shared<double>(-1);
        action->then("the main form's samurai button", openSamuraiList(form, formSwipe), kPanelSeconds)
            .then("the list's sacrifice button", tapListButton("onButtonSacrifice"), kPanelSeconds)
            .then(
                "the samurai's card",
                [state](double elapsed) {
                    MSacrifice* panel = findFirst<MSacrifice>(running());
                    if (!panel || elapsed < kSettle)
                        return TourAction::wait();
                    // The samurai is looked for by its key, not by its place in the list, so a
                    // different order of the candidates does not change who is given up.
                    CCMenuItem* button = candidateButton(panel, kSacrificed);
                    if (!button)
                        return TourAction::fail(std::string("no candidate card holds ") + kSacrificed);
                    // Both figures are copied just before the card is tapped, so they show the
                    // player's state before anything is sent.
                    state->points = player()["user"]["sore"].intOrZero();
                    state->samurai = player()["samuri"].objectOrEmpty().size();
                    RoadDriver::tap(button);
                    return TourAction::next();
                },
                kPanelSeconds)
            .then(
                "the confirm button",
                [](double elapsed) {
                    // The panel has settled by now; the short pause only leaves time for the
                    // tapped card to reach the strip.
                    MSacrifice* panel = findFirst<MSacrifice>(running());
                    if (!panel || elapsed < 0.3)
                        return TourAction::wait();
                    // The last check before the sacrifice is sent. The strip must hold exactly the
                    // one expected key: an empty strip, another samurai or a second one beside it
                    // all stop the action here.
                    const std::vector<std::string> chosen = samuraipanels::stripKeys(panel->getChosenStrip());
                    if (chosen != std::vector<std::string> {kSacrificed})
                        return TourAction::fail("the strip does not hold the tapped samurai alone");
                    CCNode* confirm = boundButton(panel, "onButtonConfirm");
                    if (!confirm)
                        return TourAction::fail("no confirm button shows");
                    RoadDriver::tap(confirm);
                    return TourAction::next();
                },
                kPanelSeconds)
            .then(
                "the server's figures",
                [self = action.get(), state](double) {
                    // `self` is a plain pointer on purpose: this function is stored in the very
                    // action it points to, and a shared pointer would keep that action alive in a
                    // circle.
                    Result result;
                    if (refused(result))
                        return result;
                    // The samurai's key leaving the player's data is the sign that the reply has
                    // been taken in. The points are compared only after that.
                    if (player()["samuri"].hasMember(kSacrificed))
                        return TourAction::wait();
                    const long long points = player()["user"]["sore"].intOrZero();
                    // Set before the points are judged, so a failure carries its figures too. If
                    // 100 points became 150 and 12 samurai became 11, both changes are told.
                    self->setFigures(figureChange("sacrifice points", state->points, points) + ", " +
                        figureChange("samurai", static_cast<long long>(state->samurai),
                            static_cast<long long>(player()["samuri"].objectOrEmpty().size())));
                    if (points <= state->points)
                        return TourAction::fail("the points did not grow");
                    return TourAction::next();
                },
                kReplySeconds)
            .then("the panel's close", closeWithList<MSacrifice>(), kReplySeconds);
        queueAction(action);
    }
    // An advancement: the list's chosen samurai (its rarest first) advanced
    // with the veteran's advancement card.
    {
        auto action = std::make_shared<TourAction>("advancement: a samurai advanced with a card");
        // Filled in by the card entry step. The key is kept so that the server step can look up
        // the same samurai without asking the panel.
        struct State {
            std::string key;
            long long promotion = 0;
            long long cards = 0;
        };
        auto state = std::make_shared<State>();
        auto formSwipe = std::make_shared<double>(-1);
        action->then("the main form's samurai button", openSamuraiList(form, formSwipe), kPanelSeconds)
            .then("the list's advance button", tapListButton("onButtonAdvanced"), kPanelSeconds)
            .then(
                "the card entry",
                [state](double elapsed) {
                    Result result;
                    if (refused(result))
                        return result;
                    MSamuriAdvanced* panel = findFirst<MSamuriAdvanced>(running());
                    if (!panel || elapsed < kSettle)
                        return TourAction::wait();
                    // The card entry is expected to be the first child of the material list. An
                    // empty list leaves `first` null.
                    CCArray* entries = panel->getMaterialList()->getContainer()->getChildren();
                    CCNode* first = entries && entries->count()
                        ? static_cast<CCNode*>(entries->objectAtIndex(0))
                        : nullptr;
                    CCMenuItem* button = samuraipanels::stripButton(first);
                    // The text "0" on the button marks the card entry; any other text belongs to
                    // another material, which must not be spent here, so the action fails before
                    // tapping.
                    if (!button || samuraipanels::userText(button) != "0")
                        return TourAction::fail("no advancement card entry leads the materials");
                    // Key, promotion and card count are read together before the tap, so all three
                    // describe the same moment.
                    state->key = panel->getSamurai();
                    state->promotion = player()["samuri"][state->key]["promotion"].intOrZero();
                    state->cards = advancementCards();
                    RoadDriver::tap(button);
                    return TourAction::next();
                },
                kPanelSeconds)
            .then(
                "the advance button",
                [](double elapsed) {
                    // The panel is looked up again, and the short pause lets the chosen card take
                    // effect before the advance is confirmed.
                    MSamuriAdvanced* panel = findFirst<MSamuriAdvanced>(running());
                    if (!panel || elapsed < 0.3)
                        return TourAction::wait();
                    CCNode* advance = boundButton(panel, "onButtonAdvanced");
                    if (!advance)
                        return TourAction::fail("no advance button shows");
                    RoadDriver::tap(advance);
                    return TourAction::next();
                },
                kPanelSeconds)
            .then(
                "the server's figures",
                [self = action.get(), state](double) {
                    Result result;
                    if (refused(result))
                        return result;
                    const long long promotion = player()["samuri"][state->key]["promotion"].intOrZero();
                    // Any change of the promotion ends the wait; as long as it stays the same the
                    // reply is taken as still to come.
                    if (promotion == state->promotion)
                        return TourAction::wait();
                    // The cards are counted anew here, so the line shows what the advance used.
                    // The count is told only; the promotion alone decides the outcome.
                    self->setFigures(state->key + " " +
                        figureChange("promotion", state->promotion, promotion) + ", " +
                        figureChange("advancement cards", state->cards, advancementCards()));
                    // Exactly one step is expected: from 2 to 3 passes, while 2 to 4 fails, and so
                    // does a promotion that went down.
                    if (promotion != state->promotion + 1)
                        return TourAction::fail("the promotion went by more than one");
                    return TourAction::next();
                },
                kReplySeconds)
            .then("the panel's close", closeWithList<MSamuriAdvanced>(), kReplySeconds);
        queueAction(action);
    }
}
