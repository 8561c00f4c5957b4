#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/desktop/SignInWatch.h"
#include "app/desktop/TourReport.h"
#include "app/desktop/tour/TourQueue.h"
#include "app/desktop/tour/TourScenes.h"
#include "engine/base/CCGeometry.h"

namespace engine {
class CCNode;
class CCScene;
}  // namespace engine
class CMLevelMain;
class LedgerWatch;
class TitleScene;
class TourAction;

// Plays the start-up road headless, as a player would in a window: after
// each frame it looks at the screen and taps the control a player taps next
// (the splash, the story's skip button, start, the visitor login, the
// preselected server) through the GL view, the way a finger's touches
// arrive. It waits through the hot update and "player.init", closes the
// dialogs the city opens on entry (the friends' help report, ...) with
// their buttons, and is done once the city has shown for a moment; it then
// says whether the main form shows every button. A message box on the road
// ends it as a failure.
// Asked to play a level, it goes on from the city: the main form's campaign
// button, the level in the list, the first enemy on the level map, the
// start panel's attack, the battle's replay, and is done once the battle's
// result shows.
// Asked to play the chapter, it plays on past the result: OK back to the
// level map, the rewards closed, the next position not yet won (through
// the boss's dialogue), and, once a level is won whole, back to the city
// and the level list for the next level, which must have opened; it is done
// once every position of the level list's last level is won. A battle lost
// ends it as a failure.
// On the tour it opens every panel a player can reach on the way and in the
// city, one at a time, and looks at each (RoadTour below): the title's
// options, the login and server panels it passes, the entry dialogs, each
// building's panel, each panel of the main form, the campaign's screens,
// the battle's result, the lottery of its drop and the level result. Each
// panel is opened by tapping what a player taps and closed with its own
// close button.
class RoadDriver : private TourQueue {
public:
    // kDays: a new player's first days (tour/days.cpp): a new e-mail
    // account registered and logged in, the first chapter, the city's
    // actions with the server's clock leaping the player's waits; then
    // the night passed, the logout and the next day's login with its hot
    // update, sign-in and day's actions, three days in all.
    enum class Road { kCity, kLevel, kChapter, kTour, kDays };
    explicit RoadDriver(Road road = Road::kCity)
        : m_road(road),
          m_playLevel(road != Road::kCity),
          m_playChapter(road == Road::kChapter || road == Road::kDays)
    { }
    ~RoadDriver();

    // The tour writes a screenshot of each panel it looks at into `folder`
    // through `takeScreenshot` (the picture of the frame just drawn).
    using ScreenshotTaker = std::function<bool(const std::string& path)>;
    void setTourOutput(const std::string& folder, ScreenshotTaker takeScreenshot);
    // What the tour found so far, in the order it looked.
    const std::vector<TourPanel>& tourPanels() const { return m_tourPanels; }

    // Frames the city shows before the road counts as done.
    static constexpr int kCityFrames = 90;
    // Seconds of the game's clock a screen or panel shows before it is
    // tapped (its entrance animation), and before the same control is
    // tapped again: a player's pace, however fast frames come.
    static constexpr double kSettleSeconds = 20 / 60.0;
    static constexpr double kRetapSeconds = 3.0;
    // Taps of an entry dialog's button before the road gives up on it.
    static constexpr int kMostDialogTaps = 5;
    // Seconds the tour may go without looking at a panel or moving on to
    // its next visit (a battle's replay included) before it counts as stuck.
    static constexpr double kStillSeconds = 240;

    // Seconds of the game's clock a panel shows unchanged, with no reply or
    // loading overlay pending, before the tour looks at it, and the frames
    // it takes, for what fills in a step a frame; the most the tour waits
    // for a panel to open or to close.
    static constexpr double kPanelSettleSeconds = 0.8;
    static constexpr int kPanelSettleFrames = 6;
    static constexpr double kOpenSeconds = 6.0;
    static constexpr double kCloseSeconds = 4.0;

    // Looks at the running scene after a frame; may tap one control.
    void afterFrame();
    // On the tour: ends the road as stuck once it has gone kStillSeconds
    // without moving on (a panel looked at, an action ended, a visit done,
    // a step it had not reached before). Replies the game keeps asking for
    // are no progress; it is also asked while the frames wait for one.
    // `now`: seconds since the road started.
    void checkStill(double now);

    bool done() const { return m_done; }
    // The name of a picture the road wants now, once each, else "": "battle"
    // when the first battle has been played for kBattleShotSeconds; on the
    // chapter road also "level-list" (the list with a second level open)
    // and "boss-dialogue" (the first boss's words).
    std::string takeShot()
    {
        std::string name;
        name.swap(m_shotDue);
        if (!name.empty())
            m_shotsTaken.push_back(name);
        return name;
    }
    static constexpr double kBattleShotSeconds = 1.0;
    bool failed() const { return m_failed; }
    // The step the road is at: "splash", "story", "title", "login",
    // "server list", "hot update", "entry dialog", "city"; with a level "level list",
    // "level map", "start panel", "battle", "result"; and why it failed, if
    // it did.
    const std::string& step() const { return m_step; }
    const std::string& failure() const { return m_failure; }
    int cityFrames() const { return m_cityFrames; }
    double secondsSinceStart() const;

    // The game's clock was moved `seconds` ahead of the real time over a
    // stretch in which the game only waited; from then on each step's line
    // says how many seconds of waits were leapt up to it.
    // `drawing` is what finishing the frame drawn at that leap took: a frame
    // that is there only because the game waits.
    void leapt(double seconds, double drawing)
    {
        m_leapt += seconds;
        m_drawnInLeaps += drawing;
        m_countsLeaps = true;
    }
    // `drawing` is what finishing a frame took that the game drew to take a
    // finished reply: replies are handed over one a frame, so a road of many
    // replies draws as many frames, however fast the replies come.
    void drewForReply(double drawing)
    {
        m_drawnForReplies += drawing;
        m_replyTaken = true;
    }
    double secondsLeapt() const { return m_leapt; }
    // "(t s)", with the waits leapt and the time their frames took to draw,
    // and the time the frames that took replies took to draw, when the clock
    // leaps: the moment a line of the road ends with.
    std::string moment() const;

private:
    // The queue the features' parts of the tour fill (TourQueue).
    void queueVisit(TourVisit visit) override { m_visits.push_back(std::move(visit)); }
    void queueAction(const std::shared_ptr<TourAction>& action) override;
    void markUnreachable(const std::string& name, std::function<std::string()> why) override;
    void lookAt(const std::string& name, engine::CCNode* panel) override { lookAt(name, panel, m_passLog); }
    engine::CCNode* kept() const override { return m_kept; }
    void keep(engine::CCNode* panel) override;
    void noteScreen(const std::string& name, const std::string& fault) override;
    void at(const char* step, engine::CCNode* screen) override;
    void leapClock(double seconds) override { m_leapt += seconds; }
    // The days' title: the e-mail account registered, then logged in.
    void playAccountLogin(TitleScene* scene, engine::CCNode* panel);
    // The days in the city: the chapter played first, then the city's
    // actions, the logout; done once the second login reached the city.
    void playDaysCity(engine::CCScene* running);
    // The days' turns: a login's hot update (the bag before its sign-in),
    // its city shown (the sign-in's pay), the logout back at the title, the
    // city's visits of the login's day and the end of the last day.
    void daysHotUpdate();
    void daysCityShown(engine::CCScene* running);
    void daysLoggedOut();
    bool queueDayVisits(engine::CCScene* running);
    void finishDays(engine::CCScene* running);
    // The title's steps: its panels (the hot update, the server list, the
    // login), its options on the tour, and its start.
    void playTitle(TitleScene* scene);
    // Taps `node` once it has settled and was not tapped just before.
    void tapWhenSettled(engine::CCNode* node) override;
    void fail(const std::string& why);
    // --- The tour ---
    // Runs the next visit one frame on; false once none is left.
    bool runVisits();
    // A visit's phases: its control tapped, its panel waited for and looked
    // at, its panel closed; then the next visit.
    void openVisit(TourVisit& visit, engine::CCNode* container);
    void waitForVisit(TourVisit& visit, engine::CCNode* container);
    void closeVisit();
    void finishVisit();
    // A fault of the panel looked at last.
    void addVisitFault(const std::string& fault);
    // What a visit that was not looked at left open (a building's panel
    // whose button never showed) is closed with its own close button before
    // the next visit, whose taps it would otherwise cover.
    void closeLeftOver(const TourVisit& visit, engine::CCNode* left);
    // Looks at a panel on the screen: the faults the panel check finds, the
    // log since `logFrom`, an error box; writes its screenshot.
    void lookAt(const std::string& name, engine::CCNode* panel, std::size_t logFrom);
    // Writes the picture of the frame just drawn for `record`.
    void takePicture(TourPanel& record);
    // lookAt, once per name, for the panels the road passes by.
    void lookAtOnce(const std::string& name, engine::CCNode* panel) override;
    // The info screen: opened from the main form once the city's panels
    // were seen, its panels looked at, then back to the city.
    void openInfo(engine::CCScene* city);
    void openArena(engine::CCScene* city);
    // Taps the main form's button `selector` (swiping its pages to it
    // first) to open another screen; a record with a fault when it is missing
    // or nothing opened in time.
    void openScreen(engine::CCScene* city, const char* selector, const char* name, const char* missing,
        double& tappedAt, double& swipedAt, bool& toured);
    void tourArena(engine::CCScene* arena);
    void tourInfo(engine::CCScene* info);
    void noteSkipped(const std::string& name, const std::string& why);
    // An action's line; a failed one is a fault of the tour.
    void reportAction(const TourAction& action) override;
    void reportAction(const std::string& what, const std::string& before, const std::string& after,
        const std::string& failure) override;
    // From the city on, when a level is played; false on a scene it does not know.
    bool playLevel(engine::CCScene* running);
    // Its steps in the city (the level list), on the level map (the start
    // panel, the enemies) and in the battle (the result).
    bool playLevelInCity(engine::CCScene* running);
    bool playLevelMap(engine::CCScene* running);
    bool playLevelBattle(engine::CCScene* running);
    // The chapter's steps on the level map and at the result; true when it
    // took the frame.
    bool playChapterMap(engine::CCScene* running);
    bool playChapterResult(engine::CCNode* result);
    // From the level map back to the city: its menu unfolded, then its back
    // button tapped.
    void tapBackToCity(CMLevelMain* hud);
    // The tour's battle: the boss's words on the level map, then the
    // rewards of its drop (LevelRewardsTour); true when it took the frame.
    bool playTourLevelMap(engine::CCScene* running);
    // The tour's sweep, before its battle, of a position the player has
    // won: five sweeps asked for, their results looked at once revealed,
    // the panel closed; true when it took the frame.
    bool playTourSweep(engine::CCScene* running);
    bool m_tourSwept = false;  // the sweep panel was opened
    // The level after `levelId` in the level list, 0 after the last.
    static int levelAfter(int levelId);
    bool failOnMessage(engine::CCNode* screen);
    // Taps the button of the city's entry dialog, if one is open; true while
    // one is.
    bool closeEntryDialog(engine::CCScene* running);
    // One line: how many of the main form's buttons show, naming the others.
    void reportMainForm(engine::CCScene* running);

    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::string m_step;
    std::string m_failure;
    engine::CCNode* m_screen = nullptr;  // not retained: compared only
    double m_screenSince = 0;  // the game's clock, in seconds
    engine::CCNode* m_lastTapped = nullptr;  // not retained: compared only
    double m_tappedAt = 0;
    int m_cityFrames = 0;
    double m_leapt = 0;
    double m_drawnInLeaps = 0;
    double m_drawnForReplies = 0;
    bool m_countsLeaps = false;
    int m_dialogTaps = 0;
    Road m_road = Road::kCity;
    bool m_playLevel = false;
    bool m_playChapter = false;
    int m_targetLevel = 1;  // the level the chapter plays
    int m_battles = 0;  // battles the chapter has won
    bool m_resultCounted = false;
    std::string m_shotDue;
    std::vector<std::string> m_shotsTaken;
    // Asks for the picture `name` unless it was taken.
    void wantShot(const char* name);
    bool m_done = false;

    // The tour's state.
    enum class VisitPhase { kStart, kOpening, kWaiting, kClosing };
    std::vector<TourVisit> m_visits;  // the ones to come, next first
    VisitPhase m_phase = VisitPhase::kStart;
    double m_phaseSince = 0;
    std::size_t m_visitLog = 0;
    std::vector<unsigned int> m_before;  // the ids of the container's children before the tap
    engine::CCNode* m_candidate = nullptr;  // compared only
    double m_candidateSince = 0;
    int m_candidateFrames = 0;
    engine::CCNode* m_visited = nullptr;  // retained while it is closed
    // m_visited is what a visit not looked at left open: closed without a fault.
    bool m_closingLeftOver = false;
    engine::CCNode* m_kept = nullptr;  // retained while kept open
    // The visit that was to keep a panel open and opened none: the actions
    // in that panel are skipped until the visit that closes it.
    std::string m_keptMissing;
    std::string m_visitedName;
    int m_screenSwipes = 0;
    static constexpr int kMostPageSwipes = 8;
    // What the tour has done so far, counted by checkStill.
    std::size_t m_actionsEnded = 0;
    std::size_t m_visitsDone = 0;
    std::vector<std::string> m_stepsReached;
    std::size_t m_lastProgress = 0;
    double m_progressAt = 0;
    bool m_titleQueued = false;
    bool m_cityQueued = false;
    bool m_infoQueued = false;
    bool m_infoToured = false;
    double m_infoTappedAt = -1;
    double m_infoSwipedAt = -1;
    bool m_arenaLooked = false;
    bool m_arenaToured = false;
    // The days' logout is queued once the arena is played.
    bool m_logoutQueued = false;
    double m_arenaTappedAt = -1;
    double m_arenaSwipedAt = -1;
    // The parts of the tour that leave the city, once its panels were seen.
    StatueArenaTour m_statue;
    MessageReplayTour m_replay;
    LevelRewardsTour m_levelRewards;
    std::set<std::string> m_seen;
    std::size_t m_passLog = 0;
    std::string m_tourFolder;
    ScreenshotTaker m_screenshot;
    std::vector<TourPanel> m_tourPanels;
    bool m_failed = false;
    // The ledger check after the replies of each step (LedgerWatch).
    std::shared_ptr<LedgerWatch> m_ledger;
    bool m_replyTaken = false;  // a frame took a reply since the ledger last looked
    // The days: the account, the logins that reached the city, the hot
    // updates seen, the chapter.
    std::string m_email;
    std::string m_password;
    bool m_registerSent = false;
    int m_logins = 0;
    int m_hotUpdates = 0;
    bool m_chapterPlayed = false;
    bool m_chapterLost = false;
    double m_logoutSince = -1;  // the game's clock when the days' actions ran out
    int m_energyWaitedAt = -1;  // the battles won when the player last waited for energy
    // Logged out since the city last showed.
    bool m_loggedOut = false;
    // The days played: a login a day.
    static constexpr int kDaysPlayed = 3;
    SignInWatch m_signIn;
};
