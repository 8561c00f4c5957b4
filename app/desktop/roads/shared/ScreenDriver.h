#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/roadkit/TapPictures.h"
#include "app/desktop/roads/Road.h"
#include "app/desktop/roads/shared/RoadProgress.h"

namespace engine {
class CCNode;
class CCScene;
namespace extension {
class CCControlButton;
}
}  // namespace engine
class LedgerWatch;
class TitleLayer;
class TitleScene;

// What every road shares: the screen driver that plays the start-up road
// headless, as a player would in a window. After each frame it looks at
// the screen and taps the control a player taps next (the splash, the
// story's skip button, start, the visitor login, the preselected server)
// through the GL view, the way a finger's touches arrive. It waits through
// the hot update and "player.init", closes the dialogs the city opens on
// entry (the friends' help report, ...) with their buttons, and counts the
// frames the city shows. A message box on the road ends it as a failure.
// After each frame the ledger compares what the screen shows with the
// server's record (LedgerWatch).
// What a road does past that, and where it differs on the way, is its
// own class's: the hooks below.
class ScreenDriver : public Road {
public:
    ScreenDriver();
    ~ScreenDriver() override;

    // Frames the city shows before the road counts as done.
    static constexpr int kCityFrames = 90;
    // Seconds of the game's clock a screen or panel shows before it is
    // tapped (its entrance animation), and before the same control is
    // tapped again: a player's pace, however fast frames come.
    static constexpr double kSettleSeconds = 20 / 60.0;
    static constexpr double kRetapSeconds = 3.0;
    // Taps of an entry dialog's button before the road gives up on it.
    static constexpr int kMostDialogTaps = 5;
    // Seconds of the game's clock a panel shows unchanged, with no reply or
    // loading overlay pending, before the tour looks at it, and the frames
    // it takes, for what fills in a step a frame; the most the tour waits
    // for a panel to open or to close.
    static constexpr double kPanelSettleSeconds = 0.8;
    static constexpr int kPanelSettleFrames = 6;
    static constexpr double kOpenSeconds = 6.0;
    static constexpr double kCloseSeconds = 4.0;
    static constexpr double kBattleShotSeconds = 1.0;

    void afterFrame() override;
    void checkStill(double) override { }
    bool done() const override { return m_done; }
    bool failed() const override { return m_failed; }
    // The step the road is at: "splash", "story", "title", "login",
    // "server list", "hot update", "entry dialog", "city"; a road's own
    // beyond; and why it failed, if it did.
    const std::string& step() const override { return m_step; }
    const std::string& failure() const override { return m_failure; }
    // The name of a picture the road wants now, once each, else "". The
    // picture, which the frame loop writes next, is held against the
    // road's last tap (holdPicture); its fault goes to pictureFault.
    std::string takeShot() override;
    // The run's last picture, held against the road's last tap.
    void lastPicture() override;
    int cityFrames() const { return m_cityFrames; }
    double secondsSinceStart() const override;

    // From then on each step's line says how many seconds of waits were
    // leapt up to it.
    void leapt(double seconds, double drawing) override
    {
        m_leapt += seconds;
        m_drawnInLeaps += drawing;
        m_countsLeaps = true;
    }
    // Replies are handed over one a frame, so a road of many replies draws
    // as many frames, however fast the replies come.
    void drewForReply(double drawing) override
    {
        m_drawnForReplies += drawing;
        m_replyTaken = true;
    }
    double secondsLeapt() const override { return m_leapt; }
    // "(t s)", with the waits leapt and the time their frames took to draw,
    // and the time the frames that took replies took to draw, when the clock
    // leaps.
    std::string moment() const override;

    // The road's step: the screen it stands at (a line when the step
    // changes; the settle starts anew with another screen), and a tap on a
    // control once it has settled and was not tapped just before.
    virtual void at(const char* step, engine::CCNode* screen);
    virtual void tapWhenSettled(engine::CCNode* node);
    // Moves the game's clock `seconds` on, as the server's was.
    virtual void leapClock(double seconds) { m_leapt += seconds; }
    // Looks at a panel the road passes by, once per name: only the roads
    // that look at panels (VisitingRoad) do.
    virtual void lookAtOnce(const std::string&, engine::CCNode*) { }
    // True for a road whose looks take pictures (lookAtOnce): the start's
    // panels are among them, so the start's taps are watched too.
    virtual bool looksAtPanels() const { return false; }

    // Each picture the road takes after a tap (the shots it wants, the
    // panels the tour looks at, the run's last picture) is held against the
    // picture before that tap: a picture equal to it shows what was there
    // before (taken before the screen changed, a change undone, drawn off
    // the screen or under something) and is a fault of the road
    // (pictureFault). A tap that truly changes nothing a player sees is
    // made under roadkit::UnwatchedTaps, its reason written at the tap.
    const TapPictures& tapPictures() const { return m_taps; }
    // A road played inside another that writes no pictures (the faults
    // road's cases): its taps are not watched.
    void takeNoPictures();

    // What the road has done that moved it on (a step first reached, a
    // battle won, the player's record changed by a reply, and what the
    // road's own kind adds): a road that may stand still reads it.
    RoadProgress& progress() { return m_progress; }
    const RoadProgress& progress() const { return m_progress; }

protected:
    void fail(const std::string& why);
    // Taps `button` once settled; fails with `missing` when there is none.
    // False when it failed.
    bool tapOrFail(engine::CCNode* button, const std::string& missing);
    // Asks for the picture `name` unless it was taken.
    void wantShot(const char* name);
    // Fails on a message box shown on `screen`; true when one shows.
    bool failOnMessage(engine::CCNode* screen);
    // Seconds the screen has shown, by the game's clock.
    double screenSeconds() const;
    // The picture of the screen as it stands, which the road is writing,
    // held against the road's last tap: its fault, "" when it differs or
    // when no tap came since the last picture. With `judged` false (a
    // picture of a fault already told) the tap is forgotten unheld.
    std::string holdPicture(bool judged = true);
    // Forgets the last tap unheld: no picture follows it (a visit over).
    void forgetTap() { m_taps.forget(); }

    // --- The road's hooks ---
    // Its steps before the shared ones; true when it took the frame.
    virtual bool playAhead(engine::CCScene*) { return false; }
    // The city shown: its first frame, then each frame the entry dialogs
    // leave it free.
    virtual void cityShown(engine::CCScene*) { }
    virtual void playCity(engine::CCScene* running) = 0;
    // The road's own dialogs over the city's HUD: the entry dialogs are
    // then the road's panels, not the city's to be closed first.
    virtual bool holdsHud() const { return false; }
    // Another screen than the city and the title (the info screen, the
    // arena); true when the road knows it.
    virtual bool playOtherScreen(engine::CCScene*) { return false; }
    // At the title, before its panels: the title came back.
    virtual void titleShown() { }
    virtual void hotUpdateShown() { }
    // The road's own way to log in (the days' e-mail account); true when
    // it took the panel.
    virtual bool playLogin(TitleScene*, engine::CCNode*) { return false; }
    // Before the start is tapped: false while the road still has the title
    // to itself (the tour's look at its options).
    virtual bool mayStart(TitleScene*, TitleLayer*, engine::extension::CCControlButton*) { return true; }
    // The settle before a tap.
    virtual double settleSeconds() const { return kSettleSeconds; }
    // A picture under `name` that equals the one before the tap that came
    // before it: the road fails, unless it counts its pictures' faults
    // itself (the tour's and the days' panel records).
    virtual void pictureFault(const std::string& name, const std::string& fault);

    // The start-up steps (ScreenDriverStart.cpp): the splash, the story, the
    // title's panels (the hot update, the server list, the login), its start.
    void playStart(engine::CCScene* running);
    void playTitle(TitleScene* scene);
    void playVisitorLogin(engine::CCNode* panel);
    // Taps the button of the city's entry dialog, if one is open; true while
    // one is.
    bool closeEntryDialog(engine::CCScene* running);
    bool tapFlipCards(engine::CCNode* dialog);

    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::string m_step;
    std::string m_failure;
    engine::CCNode* m_screen = nullptr;  // not retained: compared only
    double m_screenSince = 0;  // the game's clock, in seconds
    engine::CCNode* m_lastTapped = nullptr;  // not retained: compared only
    double m_tappedAt = 0;
    int m_cityFrames = 0;
    bool m_done = false;

    // The ledger watch, made at the first frame; null before.
    LedgerWatch* ledger() const { return m_ledger.get(); }

private:
    void playCityScene(engine::CCScene* running);
    // Notes the player's record as progress when a comparison since the
    // last frame found it changed.
    void noteRecordMoved();

    double m_leapt = 0;
    double m_drawnInLeaps = 0;
    double m_drawnForReplies = 0;
    bool m_countsLeaps = false;
    int m_dialogTaps = 0;
    std::string m_shotDue;
    std::vector<std::string> m_shotsTaken;
    bool m_failed = false;
    // The ledger check after the replies of each step (LedgerWatch).
    std::shared_ptr<LedgerWatch> m_ledger;
    bool m_replyTaken = false;  // a frame took a reply since the ledger last looked
    // The run's comparisons counted when the ledger last looked: a new one
    // with a record that changed is progress.
    int m_comparisonsSeen = 0;
    RoadProgress m_progress;
    std::vector<std::string> m_stepsReached;
    // The picture before the road's last tap, watched from its start.
    TapPictures m_taps;
};
