#pragma once

#include <string>

#include "app/desktop/roads/days/SignInWatch.h"
#include "app/desktop/roads/visiting/VisitingRoad.h"

namespace engine {
class CCNode;
class CCScene;
}  // namespace engine
class CMStart;
class RegisterLayer;
class TitleScene;

// A new player's first days (`--road days`): a new e-mail account
// registered and logged in at the title, the first chapter played, the
// city's actions with the server's clock leaping the player's waits (the
// day's steps, DaysSteps); then the night passed, the logout and the next
// day's login with its hot update, sign-in and day's actions, three days in
// all, each login's sign-in held against what it paid. The first day's play
// ends with a logout and a return the same day, whose login shows the flip
// cards the headquarters' level opened.
class DaysRoad : public VisitingRoad {
public:
    DaysRoad() : VisitingRoad(true) { }

    // The days played: a login a day.
    static constexpr int kDaysPlayed = 3;

private:
    bool playAhead(engine::CCScene* running) override;
    // The days' second login meets the city's dialogs anew (the day's
    // flip cards among them): they are played and closed as at the first.
    bool holdsHud() const override { return m_cityQueued && !m_loggedOut; }
    void cityShown(engine::CCScene* running) override { daysCityShown(running); }
    void playCity(engine::CCScene* running) override { playDaysCity(running); }
    void titleShown() override;
    void hotUpdateShown() override;
    bool playLogin(TitleScene* scene, engine::CCNode* panel) override;
    bool arenaNewcomer() const override { return true; }
    // The chapter: the energy waited for when spent, the introduction
    // after a lost battle paged to its close, the days going on in the
    // city after the chapter, won or lost.
    bool beforeAttack(CMStart* start) override;
    engine::CCNode* rewardsClose(engine::CCNode* panel, engine::CCNode* first) override;
    bool chapterLost() override;
    bool chapterWon() override;
    void battleLost(engine::CCNode* result, const std::string& level) override;

    // The days' title: the e-mail account registered, then logged in.
    void playAccountLogin(TitleScene* scene, engine::CCNode* panel);
    void playRegister(TitleScene* scene, RegisterLayer* form);
    void playEmailLogin(engine::CCNode* panel);
    // The days in the city: the chapter played first, then the city's
    // actions, the logout; done once the last login reached the city.
    void playDaysCity(engine::CCScene* running);
    // The days' turns: a login's hot update (the bag before its sign-in),
    // its city shown (the sign-in's pay), the logout back at the title, the
    // city's visits of the login's day and the end of the last day.
    void daysHotUpdate();
    void daysCityShown(engine::CCScene* running);
    void daysLoggedOut();
    bool queueDayVisits(engine::CCScene* running);
    void finishDays(engine::CCScene* running);

    // The account, the logins that reached the city, the hot updates seen,
    // the chapter.
    std::string m_email;
    std::string m_password;
    bool m_registerSent = false;
    int m_logins = 0;
    // The day on the server's clock the last login fell on (1 for the first).
    int m_day = 0;
    // The first day's leave is queued (the next login returns the same day),
    // and that return has come.
    bool m_returning = false;
    bool m_returned = false;
    int m_hotUpdates = 0;
    bool m_chapterPlayed = false;
    bool m_chapterLost = false;
    double m_logoutSince = -1;  // the game's clock when the days' actions ran out
    int m_energyWaitedAt = -1;  // the battles won when the player last waited for energy
    // Logged out since the city last showed.
    bool m_loggedOut = false;
    // The days' logout is queued once the arena is played.
    bool m_logoutQueued = false;
    SignInWatch m_signIn;
};
