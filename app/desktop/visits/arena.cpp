// The tour's visits and actions in the arena: its panels opened from the
// main panel and the chooser, a league battle fought and its reward box.

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/ServerControl.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/FeatureVisits.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpClient.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "game/arena/main/CMArenaMain.h"
#include "game/arena/modes/CMArenaChallenge.h"
#include "game/arena/modes/CMArenaLeague.h"
#include "game/arena/modes/CMArenaMatch.h"
#include "game/arena/modes/CMArenaRewards.h"
#include "game/arena/modes/CMArenaTitle.h"
#include "game/arena/rankings/CMArenaRanking.h"
#include "game/arena/scene/ArenaScene.h"
#include "game/arena/shared/ArenaHub.h"
#include "game/arena/shared/ArenaRows.h"
#include "game/battle/hud/BMResult.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/GameRules.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;
using JsonBox::JsonValue;

using namespace roadkit;
using namespace visits;

namespace {

using Result = Visit::Result;

constexpr double kArenaPanelSeconds = 10.0;
constexpr double kBattleSeconds = 240.0;

constexpr double kRetap = 1.0;

bool inArena()
{
    CCScene* scene = runningScene();
    return scene && isSceneOfKind(scene, SceneKind::Arena);
}

template <class T> T* onArena()
{
    return inArena() ? findFirst<T>(runningScene()) : nullptr;
}

// Why the player has nobody to fight in the mode of `tag`, when its record
// says so: a player without friends has no friendly match, and a player
// the server keeps no arena record for has no rival dealt. "" when the
// player should have rivals.
std::string rivalsLacking(int tag)
{
    if (tag == ArenaHub::kMatchTag) {
        CMArenaMatch* match = onArena<CMArenaMatch>();
        if (match && match->rivals().empty() && playerData()["friends"].arrayOrEmpty().empty())
            return "the player has no friend to match (the friends open at headquarters level 6)";
    }
    const JsonValue& arena = playerData()["arena"];
    if (tag == ArenaHub::kLeagueTag && arena["today_rivals"].arrayOrEmpty().empty())
        return "the server has dealt this player no league rivals (its record holds none)";
    if (tag == ArenaHub::kChallengeTag && !arena["challenge"].hasMember("energy"))
        return "the server keeps no challenge record for this player (no challenge energy)";
    return "";
}

// Taps the button bound to `selector` on the arena's panel T once it shows.
template <class T> std::function<Result(double)> tapWhenOnArena(const char* selector)
{
    return [selector](double) {
        T* panel = onArena<T>();
        CCNode* button = panel ? boundButton(panel, selector) : nullptr;
        if (!button)
            return Visit::wait();
        roadkit::tap(button);
        return Visit::next();
    };
}

const JsonValue& arenaRecord()
{
    return static_cast<const JsonValue&>(DatModule::sharedDatModule()->_userDataServer)["arena"];
}

// The troops the formation lacks: what the population refills before a fight.
int formationWounds()
{
    const JsonValue& data = DatModule::sharedDatModule()->_userDataServer;
    int wounds = 0;
    for (int slot = 1; slot <= kLineupPositions; ++slot) {
        const std::string key = data["corp"][std::to_string(slot)].stringOrEmpty();
        if (key.empty() || key == "0")
            continue;
        const JsonValue& samurai = data["samuri"][key];
        wounds += std::max(0, samurai["mhp"].intOrZero() - samurai["hp"].intOrZero());
    }
    return wounds;
}

// Taps `node` once a second until the step moves on.
Result tapEvery(CCNode* node, double elapsed, double& tappedAt)
{
    if (!node || !shown(node))
        return Visit::wait();
    if (tappedAt < 0 || elapsed - tappedAt >= kRetap) {
        roadkit::tap(node);
        tappedAt = elapsed;
    }
    return Visit::wait();
}

// A rival panel's start button, found by the selector its layout binds.
CCMenuItem* arenaStartButtonOf(CCNode* panel)
{
    return dynamic_cast<CCMenuItem*>(boundButton(panel, "onButtonStartBattle"));
}

// A battle the tour fights from an arena panel, opened from the chooser
// first when `chooserButton` names its button.
struct ArenaBattle {
    std::string what;
    const char* chooserButton = nullptr;
    std::string panelName;
    int tag = 0;
    std::function<CCNode*()> panel;
    // The panel's start button once the panel is ready to fight; null before.
    std::function<CCMenuItem*()> start;
    // A battle that must be won: its reward box is looked at.
    bool rewardRequired = false;
    // A friendly match takes nothing: neither troops nor population.
    bool friendly = false;
};

using Look = std::function<void(const std::string&, CCNode*)>;

struct ArenaBattleState {
    int scoreBefore = 0;
    int kizunaBefore = 0;
    int reputationBefore = 0;
    int populationBefore = 0;
    int woundsBefore = 0;
    bool won = false;
    bool rewarded = false;
    bool scorePageSeen = false;
    bool itemPageFirst = false;  // the box opened on an item page
    double tappedAt = -1;
};

// The battle started from its panel and played out.
void arenaBattleSteps(Visit& action, const std::shared_ptr<ArenaBattleState>& state,
    const ArenaBattle& battle, const Look& look)
{
    if (battle.chooserButton) {
        action.then(
            "the chooser's button",
            [battle, state](double elapsed) {
                if (battle.panel && battle.panel())
                    return Visit::next();
                CMArenaTitle* chooser = onArena<CMArenaTitle>();
                if (chooser && shown(chooser)) {
                    CCNode* button = boundButton(chooser, battle.chooserButton);
                    return tapEvery(button, elapsed, state->tappedAt);
                }
                // A mode's panel is open: Back closes it and shows the chooser.
                CMArenaMain* main = onArena<CMArenaMain>();
                return tapEvery(main ? boundButton(main, "onButtonBack") : nullptr, elapsed, state->tappedAt);
            },
            kArenaPanelSeconds);
    }
    action.then(
        "the start button",
        [battle, state, look](double elapsed) {
            CCNode* panel = battle.panel ? battle.panel() : nullptr;
            CCMenuItem* start = battle.start();
            if (replyPending() || elapsed < kSettle || !start || !start->isEnabled()) {
                if (elapsed > kArenaPanelSeconds - 1) {
                    const std::string lacking = rivalsLacking(battle.tag);
                    return lacking.empty() ? Visit::fail("no rival to fight") : Visit::skip(lacking);
                }
                return Visit::wait();
            }
            if (panel && !battle.panelName.empty())
                look(battle.panelName, panel);
            const JsonValue& user =
                static_cast<const JsonValue&>(DatModule::sharedDatModule()->_userDataServer)["user"];
            state->scoreBefore = arenaRecord()["score"].intOrZero();
            state->kizunaBefore = user["kizuna"].intOrZero();
            state->reputationBefore = user["reputation"].intOrZero();
            state->populationBefore = user["population"].intOrZero();
            state->woundsBefore = formationWounds();
            state->tappedAt = -1;
            roadkit::tap(start);
            return Visit::next();
        },
        kArenaPanelSeconds);
    action.then(
        "the battle scene",
        [state](double elapsed) {
            CCScene* scene = runningScene();
            if (scene && isSceneOfKind(scene, SceneKind::Battle)) {
                state->tappedAt = -1;
                return Visit::next();
            }
            // Wounds the population cannot heal ask first: the player goes ahead.
            NUIAlertView* warning = inArena() ? findFirst<NUIAlertView>(scene) : nullptr;
            if (warning && shown(warning))
                return tapEvery(boundButton(warning, "onButtonOk"), elapsed, state->tappedAt);
            return Visit::wait();
        },
        kArenaPanelSeconds * 2);
}

// The result taken and the arena back in the battle's mode.
void arenaReturnSteps(Visit& action, const std::shared_ptr<ArenaBattleState>& state,
    const ArenaBattle& battle, const Look& look, const Look& lookOnce)
{
    action.then(
        "the battle's result",
        [state, lookOnce](double elapsed) {
            CCScene* scene = runningScene();
            if (scene && isSceneOfKind(scene, SceneKind::Arena))
                return Visit::next();
            BMResult* result = scene ? findFirst<BMResult>(scene) : nullptr;
            if (!result || !shown(result))
                return Visit::wait();
            if (state->tappedAt < 0) {
                const JsonValue& record = DatModule::sharedDatModule()->_battleData;
                state->won = record["base"]["result"]["result"].intOrZero() >= 1;
                lookOnce("arena battle result (BMResult)", result);
            }
            return tapEvery(boundButton(result, "onButtonOk"), elapsed, state->tappedAt);
        },
        kBattleSeconds);
    action.then(
        "the arena in the battle's mode",
        [battle, state](double elapsed) {
            ArenaLayer* hub = onArena<ArenaLayer>();
            if (!hub || elapsed < kSettle)
                return Visit::wait();
            if (!hub->getChildByTag(battle.tag))
                return Visit::fail("the arena came back without the panel the battle was fought from");
            if (battle.rewardRequired && !state->won)
                return Visit::fail("the battle was lost: no reward box");
            state->tappedAt = -1;
            return Visit::next();
        },
        kArenaPanelSeconds);
    action.then(
        "the reward box",
        [self = &action, battle, state, look](double elapsed) {
            CMArenaRewards* box = onArena<CMArenaRewards>();
            const bool open = box && shown(box->m_pNodeAlert);
            if (open && elapsed >= kSettle && !state->rewarded) {
                look("arena battle rewards (CMArenaRewards)", box);
                state->rewarded = true;
                state->itemPageFirst = !shown(box->m_pLabelGetScore);
            }
            // The score page, at once or after the item page: the bonus it
            // names is what the league score rose by.
            if (open && state->rewarded && !state->scorePageSeen && shown(box->m_pLabelGetScore)) {
                state->scorePageSeen = true;
                if (state->itemPageFirst)
                    look("arena battle rewards, the score page (CMArenaRewards)", box);
                const std::string page = box->m_pLabelGetScore->getString();
                const std::size_t digits = page.find_first_of("0123456789");
                const long long named = digits == std::string::npos ? -1 : std::atoll(page.c_str() + digits);
                const int rose = arenaRecord()["score"].intOrZero() - state->scoreBefore;
                if (named != rose)
                    return Visit::fail("the score page says \"" + page + "\"; the league score rose by " +
                        std::to_string(rose));
            }
            if (open && state->rewarded)
                return tapEvery(boundButton(box, "onButtonCloseDetail"), elapsed, state->tappedAt);
            if (!box && (state->rewarded || !state->won || elapsed > 2.0)) {
                if (state->won && !state->rewarded)
                    return Visit::fail("a won battle showed no reward box");
                const JsonValue& user =
                    static_cast<const JsonValue&>(DatModule::sharedDatModule()->_userDataServer)["user"];
                // A fight takes from the population only the troops it
                // refilled before it began; a friendly match takes nothing.
                const int population = user["population"].intOrZero();
                const int taken =
                    battle.friendly ? 0 : std::min(state->woundsBefore, state->populationBefore);
                if (state->populationBefore - population != taken)
                    return Visit::fail("the population went " + std::to_string(state->populationBefore) +
                        " -> " + std::to_string(population) + " where the fight could take " +
                        std::to_string(taken));
                self->setFigures(std::string(state->won ? "won" : "lost") + ", population " +
                    std::to_string(state->populationBefore) + " -> " + std::to_string(population) +
                    ", arena score " + std::to_string(state->scoreBefore) + " -> " +
                    std::to_string(arenaRecord()["score"].intOrZero()) + ", kizuna " +
                    std::to_string(state->kizunaBefore) + " -> " +
                    std::to_string(user["kizuna"].intOrZero()) + ", reputation " +
                    std::to_string(state->reputationBefore) + " -> " +
                    std::to_string(user["reputation"].intOrZero()) +
                    (state->rewarded ? ", reward box shown and closed" : ", no reward box") +
                    (state->scorePageSeen ? ", its score page seen" : ""));
                return Visit::next();
            }
            return Visit::wait();
        },
        kArenaPanelSeconds);
}

std::shared_ptr<Visit> arenaBattleAction(const ArenaBattle& battle, const Look& look, const Look& lookOnce)
{
    auto action = std::make_shared<Visit>(battle.what);
    auto state = std::make_shared<ArenaBattleState>();
    arenaBattleSteps(*action, state, battle, look);
    arenaReturnSteps(*action, state, battle, look, lookOnce);
    return action;
}

// The challenge's rivals in view, each one's card opened by its row's info
// button, looked at, its relation's words read against the player's record
// and closed with its close button.
struct RivalCardsState {
    int row = 0;  // the rival whose card is next
    bool open = false;  // its card was asked for
    double tappedAt = -1;
    std::string seen;  // "name: relation" of each card looked at
};

// The player's relation with `uid` in his record, as the card reads it: 0
// asked by him, 1 friends, 2 asked by the other, 3 none.
int relationInRecord(const std::string& uid)
{
    for (const JsonValue& relation : playerData()["friends"].arrayOrEmpty())
        if (relation["uuid"].stringOrEmpty() == uid)
            return relation["status"].intOrZero();
    return 3;
}

// The texts of the labels shown at or under `node`.
void shownTexts(CCNode* node, std::vector<std::string>& texts)
{
    if (!node || !node->isVisible())
        return;
    if (auto* label = dynamic_cast<CCLabelTTF*>(node))
        texts.push_back(label->getString());
    eachChild(node, [&texts](CCNode* child) { shownTexts(child, texts); });
}

// Why the card of a rival of relation `status` says the wrong thing; "" when
// it says what the relation is.
std::string rivalCardWrong(CCNode* card, int status)
{
    std::vector<std::string> texts;
    shownTexts(card, texts);
    const auto says = [&texts](const char* key) {
        return std::find(texts.begin(), texts.end(), getLocalizedString(key)) != texts.end();
    };
    const char* const words[] = {"item_hint_053", "ui_friend_add", "item_hint_054"};
    // A friend's card offers nothing to ask; the others one caption each.
    const char* expected = status == 0 ? words[0] : status == 2 ? words[2] : status == 3 ? words[1] : nullptr;
    for (const char* key : words) {
        if (key == expected && !says(key))
            return "the card lacks \"" + getLocalizedString(key) + "\"";
        if (key != expected && says(key))
            return "the card says \"" + getLocalizedString(key) + "\"";
    }
    return "";
}

void queueChallengeRivalCards(VisitQueue& tour)
{
    auto action = std::make_shared<Visit>("arena: the challenge rivals' cards");
    auto state = std::make_shared<RivalCardsState>();
    action->needs([] {
        return onArena<CMArenaChallenge>() ? ""
                                           : "the arena shows no challenge (its challenge was not fought)";
    });
    action->then(
        "each rival's card in view",
        [self = action.get(), state, &tour](double elapsed) {
            CMArenaChallenge* challenge = onArena<CMArenaChallenge>();
            if (!challenge || !shown(challenge) || replyPending() || elapsed < kSettle)
                return Visit::wait();
            CCNode* hub = challenge->getParent();
            CCNode* card = hub ? hub->getChildByTag(CMArenaChallenge::kCardTag) : nullptr;
            const JsonBox::JsonArray& rivals = challenge->rivals();
            if (state->open) {
                if (!card && state->tappedAt >= 0) {
                    // Closed: the next rival's.
                    state->open = false;
                    state->tappedAt = -1;
                    ++state->row;
                    return Visit::wait();
                }
                if (!card)
                    return Visit::wait();
                if (state->tappedAt < 0) {
                    // Its card once it has settled: looked at and read.
                    const JsonValue& rival = rivals[static_cast<size_t>(state->row)];
                    const int status = relationInRecord(rival["uid"].stringOrEmpty());
                    tour.lookAt("arena challenge rival card (MFriendInfo)", card);
                    const std::string wrong = rivalCardWrong(card, status);
                    if (!wrong.empty())
                        return Visit::fail(rival["user_name"].stringOrEmpty() + " (relation " +
                            std::to_string(status) + "): " + wrong);
                    state->seen += (state->seen.empty() ? "" : ", ") + rival["user_name"].stringOrEmpty() +
                        ": " + std::to_string(status);
                }
                return tapEvery(boundButton(card, "onButtonCloseView"), elapsed, state->tappedAt);
            }
            if (card)
                return Visit::wait();
            HGVList* list = challenge->m_pRivalList;
            CCNode* container = list ? list->getContainer() : nullptr;
            for (; state->row < static_cast<int>(rivals.size()); ++state->row) {
                CCNode* row = container ? container->getChildByTag(state->row) : nullptr;
                CCNode* info = row && row->getChildByTag(ArenaRow::kInfo)
                    ? row->getChildByTag(ArenaRow::kInfo)->getChildByTag(1)
                    : nullptr;
                if (info && shown(info) && inView(info, list)) {
                    roadkit::tap(info);
                    state->open = true;
                    state->tappedAt = -1;
                    return Visit::wait();
                }
            }
            if (state->seen.empty())
                return Visit::fail("no rival of the challenge shows in view");
            self->setFigures("cards looked at and closed, with the relation each says (" + state->seen + ")");
            return Visit::next();
        },
        kArenaPanelSeconds * 6);
    tour.queueVisit(action);
}

}  // namespace

namespace {

// The league from the chooser, the rankings over it, and Back to the league.
void queueLeagueRankings(VisitQueue& tour)
{
    auto action = std::make_shared<Visit>("arena: the league and its rankings");
    action->then(
        "the chooser's league button", tapWhenOnArena<CMArenaTitle>("onButtonLeague"), kArenaPanelSeconds);
    action->then(
        "the league's rows",
        [&tour](double elapsed) {
            CMArenaLeague* league = onArena<CMArenaLeague>();
            if (!league || replyPending() || elapsed < kSettle)
                return Visit::wait();
            auto* start = dynamic_cast<CCMenuItem*>(boundButton(league, "onButtonStartBattle"));
            const bool built = league->rivals().empty() || (start && start->isEnabled());
            if (!built)
                return Visit::wait();
            tour.lookAt("arena league (CMArenaLeague)", league);
            return Visit::next();
        },
        kArenaPanelSeconds);
    action->then("the ranking button", tapWhenOnArena<CMArenaMain>("onButtonRanking"), kArenaPanelSeconds);
    // The rows fill one a tenth of a second after the reply.
    action->then("the rankings' rows",
        lookStep<CMArenaRanking>(tour, "arena rankings (CMArenaRanking)", onArena<CMArenaRanking>, 2.0),
        kArenaPanelSeconds);
    action->then(
        "Back to the league",
        [tappedAt = -1.0](double elapsed) mutable {
            if (onArena<CMArenaLeague>() && !onArena<CMArenaRanking>())
                return Visit::next();
            CMArenaMain* main = onArena<CMArenaMain>();
            return tapEvery(main ? boundButton(main, "onButtonBack") : nullptr, elapsed, tappedAt);
        },
        kArenaPanelSeconds);
    action->setFigures("chooser -> league -> rankings -> league");
    tour.queueVisit(action);
}

}  // namespace

namespace {

// Sets the gateway's fault `kind` for the next batch holding `request`
// ("none" takes it away); false when the server's control endpoints are
// out of reach or refuse it.
bool setReplyFault(const char* kind, const char* request)
{
    JsonValue fields;
    fields["endpoint"] = "gateway";
    fields["kind"] = kind;
    fields["times"] = 1;
    fields["requests"] = request;
    const ServerControl server = ServerControl::fromEnvironment();
    return server.reachable() && server.post("fault", fields);
}

// What the league's summary on the main panel says, one line.
std::string leagueSummaryShown(CMArenaMain* main)
{
    const auto textOf = [](CCLabelTTF* label) {
        return std::string(label && label->getString() ? label->getString() : "");
    };
    return textOf(main->_labelWinningPercentage) + ", " + textOf(main->m_pLabelContinuousWinning) +
        ", today " + textOf(main->_labelDailyScoreValue) + ", week " + textOf(main->_labelWeeklyScoreValue);
}

// The same as the record `arena` holds it.
std::string leagueSummaryHeld(const JsonValue& arena)
{
    return leagueRecordText(arena) + ", " + getLocalizedString("arena_winningstreak_001") +
        std::to_string(arena["series_success"].intOrZero()) + getLocalizedString("arena_winningstreak_002") +
        ", today " + std::to_string(arena["today_score"].intOrZero()) + ", week " +
        std::to_string(arena["score"].intOrZero());
}

std::string uidsOf(const JsonBox::JsonArray& rivals)
{
    std::string uids;
    for (const JsonValue& rival : rivals)
        uids += (uids.empty() ? "" : " ") + rival["uid"].stringOrEmpty();
    return uids;
}

struct SpoiltBattleState {
    std::string summaryBefore;
    std::string rivalsBefore;
    double alertAt = -1;
    double tappedAt = -1;
};

// A league battle whose reply is spoilt on its way (another batch's reply,
// after the server fought it): the player's data is read again, the words
// say the battle may have gone through, and the league shows what the
// server holds: its summary, scores, streak and rivals.
void queueSpoiltLeagueBattle(VisitQueue& tour)
{
    auto action = std::make_shared<Visit>("arena: a league battle whose reply is spoilt");
    auto state = std::make_shared<SpoiltBattleState>();
    action->then(
        "the battle started under a spoilt reply",
        [state](double elapsed) {
            CMArenaLeague* league = onArena<CMArenaLeague>();
            CMArenaMain* main = onArena<CMArenaMain>();
            CCMenuItem* start = league ? arenaStartButtonOf(league) : nullptr;
            if (!league || !main || replyPending() || elapsed < kSettle || !start || !start->isEnabled()) {
                if (elapsed > kArenaPanelSeconds - 1) {
                    const std::string lacking = rivalsLacking(ArenaHub::kLeagueTag);
                    return lacking.empty() ? Visit::fail("no rival to fight") : Visit::skip(lacking);
                }
                return Visit::wait();
            }
            if (!ServerControl::fromEnvironment().reachable())
                return Visit::skip("the server's control endpoints are out of reach (VM_CONTROL_TOKEN)");
            if (!setReplyFault("other_reply", "arena.today_battle"))
                return Visit::fail("the development server refused the reply's fault");
            state->summaryBefore = leagueSummaryShown(main);
            state->rivalsBefore = uidsOf(league->rivals());
            roadkit::tap(start);
            return Visit::next();
        },
        kArenaPanelSeconds);
    action->then(
        "the league as the server holds it",
        [self = action.get(), state](double elapsed) {
            CCScene* scene = runningScene();
            if (scene && isSceneOfKind(scene, SceneKind::Battle)) {
                setReplyFault("none", "arena.today_battle");
                return Visit::fail("the spoilt reply was taken for the battle's");
            }
            // Wounds the population cannot heal ask first: the player goes ahead.
            NUIAlertView* warning = inArena() ? findFirst<NUIAlertView>(scene) : nullptr;
            if (warning && shown(warning))
                return tapEvery(boundButton(warning, "onButtonOk"), elapsed, state->tappedAt);
            CMArenaLeague* league = onArena<CMArenaLeague>();
            CMArenaMain* main = onArena<CMArenaMain>();
            NUIAlert* alert = league ? findFirst<NUIAlert>(league) : nullptr;
            if (!league || !main || !alert || !shown(alert) || replyPending())
                return Visit::wait();
            // The rows fill one a tick and the top bar counts up.
            if (state->alertAt < 0)
                state->alertAt = elapsed;
            if (elapsed - state->alertAt < kSettle + ArenaHubPanel::kCountSeconds)
                return Visit::wait();
            const std::string words = alert->getLabelText() && alert->getLabelText()->getString()
                ? alert->getLabelText()->getString()
                : "";
            const std::shared_ptr<JsonValue> record = serverRecord();
            if (!record)
                return Visit::fail("the server's record could not be read");
            const JsonValue& arena = static_cast<const JsonValue&>(*record)["arena"];
            const std::string shownSummary = leagueSummaryShown(main);
            const std::string heldSummary = leagueSummaryHeld(arena);
            const std::string shownRivals = uidsOf(league->rivals());
            const std::string heldRivals = uidsOf(arena["today_rivals"].arrayOrEmpty());
            if (words != getLocalizedString("net_reply_unread_reread"))
                return Visit::fail("the words over the league: \"" + words + "\"");
            if (shownSummary != heldSummary)
                return Visit::fail("the league shows " + shownSummary + "; the server holds " + heldSummary);
            if (shownRivals != heldRivals)
                return Visit::fail("the league lists " + shownRivals + "; the server deals " + heldRivals);
            if (shownSummary == state->summaryBefore)
                return Visit::fail("the battle left the server's league record as it was: " + shownSummary);
            self->setFigures(state->summaryBefore + " -> " + shownSummary + "; rivals " +
                state->rivalsBefore + " -> " + shownRivals + ", as the server holds them");
            state->tappedAt = -1;
            return Visit::next();
        },
        kArenaPanelSeconds * 2);
    action->then(
        "the words answered, the league looked at",
        [state, &tour](double elapsed) {
            CCNode* box = nullptr;
            CCNode* answer = alertAnswer(runningScene(), &box);
            if (box)
                return tapEvery(answer, elapsed, state->tappedAt);
            CMArenaLeague* league = onArena<CMArenaLeague>();
            if (!league)
                return Visit::fail("the league closed with the words");
            tour.lookAt("arena league after a spoilt battle reply (CMArenaLeague)", league);
            return Visit::next();
        },
        kArenaPanelSeconds);
    tour.queueVisit(action);
}

}  // namespace

void queueArenaVisits(VisitQueue& tour, bool newcomer)
{
    queueLeagueRankings(tour);

    auto look = [&tour](const std::string& name, CCNode* panel) { tour.lookAt(name, panel); };
    auto lookOnce = [&tour](const std::string& name, CCNode* panel) { tour.lookAtOnce(name, panel); };

    // A league battle: started on the league, played in the battle scene
    // (the road's frame hands its steps on there), its result's OK taken,
    // and the arena back in league mode with the battle's reward box.
    ArenaBattle league;
    league.what = "arena: a league battle and its reward box";
    league.tag = ArenaHub::kLeagueTag;
    league.start = [] {
        CMArenaLeague* panel = onArena<CMArenaLeague>();
        return panel && !panel->rivals().empty() ? arenaStartButtonOf(panel) : nullptr;
    };
    // A newcomer's league rivals outrank him: his battle may end lost.
    league.rewardRequired = !newcomer;
    tour.queueVisit(arenaBattleAction(league, look, lookOnce));

    // Another, its reply spoilt: the league shows the server's record.
    queueSpoiltLeagueBattle(tour);

    // A friend match from the chooser: the league closed with Back, the
    // match opened, a friend fought and the arena back in friend-match mode.
    ArenaBattle match;
    match.what = "arena: a friend match from the chooser";
    match.chooserButton = "onButtonMatch";
    match.panelName = "arena friend match (CMArenaMatch)";
    match.tag = ArenaHub::kMatchTag;
    match.panel = [] { return onArena<CMArenaMatch>(); };
    match.friendly = true;
    match.start = [] {
        CMArenaMatch* panel = onArena<CMArenaMatch>();
        return panel && !panel->rivals().empty() ? arenaStartButtonOf(panel) : nullptr;
    };
    tour.queueVisit(arenaBattleAction(match, look, lookOnce));

    // A challenge from the chooser: a credit spent on the first rival and the
    // arena back in the challenge view.
    ArenaBattle challenge;
    challenge.what = "arena: a challenge from the chooser";
    challenge.chooserButton = "onButtonChallenge";
    challenge.panelName = "arena challenge (CMArenaChallenge)";
    challenge.tag = ArenaHub::kChallengeTag;
    challenge.panel = [] { return onArena<CMArenaChallenge>(); };
    challenge.start = [] {
        CMArenaChallenge* panel = onArena<CMArenaChallenge>();
        return panel && panel->selectedRival() >= 0 ? arenaStartButtonOf(panel) : nullptr;
    };
    tour.queueVisit(arenaBattleAction(challenge, look, lookOnce));
    queueChallengeRivalCards(tour);
}
