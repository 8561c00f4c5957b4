// The days' road: the e-mail account registered and logged in at the
// title, then in the city the chapter, the day's steps (DaysSteps), on the
// first day a logout and a return the same day (its flip cards), the night,
// the logout and the next day's login, each login's sign-in held against
// what it paid, for three days.
#include "app/desktop/roads/days/DaysRoad.h"
#include "app/desktop/roadkit/LedgerWatch.h"
#include "app/desktop/roadkit/RecordFigures.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roads/days/DaysSteps.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/scene/CCScene.h"
#include "game/battle/map/CMLevelMain.h"
#include "game/battle/map/LevelScene.h"
#include "game/city/hud/CityHud.h"
#include "game/flow/account/LoginLayer.h"
#include "game/flow/account/LoginStyleLayer.h"
#include "game/flow/account/RegisterLayer.h"
#include "game/flow/boot/TitleScene.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/text/HGNativeTextField.h"

using namespace engine;
using namespace roadkit;

namespace {

// Types `text` into the field when it holds another.
void typeInto(HGNativeTextField* field, const std::string& text)
{
    if (field && std::string(field->getText() ? field->getText() : "") != text)
        field->setText(text.c_str());
}

// The tasks of the task table the server's record keeps claimed, and those
// it does not ("<id> <target>"); false when the record cannot be read.
bool daysTasksClaimed(int& claimed, int& tasks, std::string& unclaimed)
{
    const std::shared_ptr<JsonBox::JsonValue> record = serverRecord();
    if (!record)
        return false;
    claimed = 0;
    tasks = 0;
    const JsonBox::JsonValue& table = DatModule::sharedDatModule()->_task;
    for (const JsonBox::JsonValue& row : table["TaskList"]["task"].arrayOrEmpty()) {
        ++tasks;
        const std::string id = textOfValue(row["ID"]);
        bool done = false;
        for (const JsonBox::JsonValue& entry : (*record)["task"]["list"].arrayOrEmpty())
            done = done || (textOfValue(entry["id"]) == id && entry["status"].intOrZero() == 2);
        if (done)
            ++claimed;
        else
            unclaimed += (unclaimed.empty() ? "" : ", ") + id + " " + textOfValue(row["target"]);
    }
    return true;
}

}  // namespace

void DaysRoad::playAccountLogin(TitleScene* scene, CCNode* panel)
{
    if (m_email.empty()) {
        // A new account each run: the server has never seen this address.
        const long long stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::system_clock::now().time_since_epoch())
                                    .count();
        m_email = "days" + std::to_string(stamp) + "@example.com";
        m_password = "firstdays";
    }
    if (RegisterLayer* form = findFirst<RegisterLayer>(scene); form && shown(form)) {
        playRegister(scene, form);
        return;
    }
    if (LoginStyleLayer* style = dynamic_cast<LoginStyleLayer*>(panel)) {
        at("login", style);
        if (screenSeconds() >= kPanelSettleSeconds)
            lookAtOnce("login style", style);
        tapOrFail(boundButton(style, "onButtonLoginAccount"), "the login offers no e-mail account");
        return;
    }
    playEmailLogin(panel);
}

void DaysRoad::playRegister(TitleScene* scene, RegisterLayer* form)
{
    at("register", form);
    // The device played as a visitor before: the new account is a new
    // player, not the visitor taken over.
    if (NUIAlertView* question = findFirst<NUIAlertView>(scene); question && shown(question)) {
        tapWhenSettled(boundButton(question, "onButtonCancel"));
        return;
    }
    if (screenSeconds() < kPanelSettleSeconds || m_registerSent)
        return;
    typeInto(form->getUsernameField(), m_email);
    typeInto(form->getPasswordField(), m_password);
    typeInto(form->getConfirmField(), m_password);
    lookAtOnce("register (RegisterLayer)", form);
    CCNode* confirm = boundButton(form, "onButtonConfirm");
    if (!tapOrFail(confirm, "the register panel shows no confirm button"))
        return;
    if (m_lastTapped == confirm) {
        m_registerSent = true;
        std::printf("road: registering %s %s\n", m_email.c_str(), moment().c_str());
        std::fflush(stdout);
    }
}

void DaysRoad::playEmailLogin(CCNode* panel)
{
    LoginLayer* login = dynamic_cast<LoginLayer*>(panel);
    if (!login)
        return;
    at("e-mail login", login);
    if (screenSeconds() < kPanelSettleSeconds)
        return;
    lookAtOnce(
        m_registerSent ? "e-mail login (LoginLayer)" : "e-mail login before registering (LoginLayer)", login);
    if (!m_registerSent) {
        tapWhenSettled(boundButton(login, "onButtonRegister"));
        return;
    }
    typeInto(login->getUsernameField(), m_email);
    typeInto(login->getPasswordField(), m_password);
    tapWhenSettled(boundButton(login, "onButtonLogin"));
}

void DaysRoad::daysHotUpdate()
{
    ++m_hotUpdates;
    std::printf("road: hot update %d %s\n", m_hotUpdates, moment().c_str());
    std::fflush(stdout);
    // The session's "player.init" is sent once the files are in: the bag
    // read now is the one before the day's sign-in.
    if (!m_signIn.before())
        std::printf("road: the server gives no record before the sign-in (/_control/player)\n");
}

void DaysRoad::daysCityShown(CCScene* running)
{
    ++m_logins;
    // A login after the first day's leave is a return the same day.
    m_returned = m_returned || m_returning;
    if (!m_returning)
        ++m_day;
    m_returning = false;
    m_loggedOut = false;
    const std::string paid = m_signIn.after();
    if (!paid.empty())
        std::printf("road: day %d%s, %s\n", m_day, m_returned && m_day == 1 ? " (back)" : "", paid.c_str());
    std::fflush(stdout);
    // The bag the game shows must be the one the server keeps.
    if (ledger())
        ledger()->compareNow(running,
            "the city after the sign-in of login " + std::to_string(m_logins) + " (day " +
                std::to_string(m_day) + ")");
}

void DaysRoad::daysLoggedOut()
{
    // The logout brought the title back: the next day's login follows.
    m_loggedOut = true;
    m_cityFrames = 0;
    m_cityQueued = false;
    m_logoutQueued = false;
    m_logoutSince = -1;
    std::printf("road: logged out, back at the title %s\n", moment().c_str());
    std::fflush(stdout);
}

bool DaysRoad::queueDayVisits(CCScene* running)
{
    lookAtOnce("city on day " + std::to_string(m_day) + (m_day == 1 && m_returned ? ", back" : ""),
        findFirst<CityHud>(running));
    m_cityQueued = true;
    const days::DaysSteps& steps = m_day > 1 ? days::laterDaySteps()
        : m_returned                         ? days::firstDayReturnSteps()
                                             : days::firstDaySteps();
    const bool queued = days::queueDaySteps(steps, *this, running, m_day);
    if (!queued)
        fail("the city shows no HUD or main form");
    return queued;
}

void DaysRoad::finishDays(CCScene* running)
{
    // The last day's city: what it shows must still be what the server keeps.
    if (ledger())
        ledger()->compareNow(running, "the city of the last day");
    lookAtOnce("city at the end of the days", findFirst<CityHud>(running));
    std::printf("road: the days are played: %d logins, %d hot updates %s\n", m_logins, m_hotUpdates,
        moment().c_str());
    std::fflush(stdout);
    if (m_hotUpdates < m_logins)
        fail("the later logins passed no hot update");
    // Every task of the table, done as it says, claimed in the tasks panel.
    int claimed = 0, tasks = 0;
    std::string unclaimed;
    if (!daysTasksClaimed(claimed, tasks, unclaimed)) {
        fail("the server's record cannot be read for the tasks claimed");
    } else {
        std::printf("tasks: %d of %d claimed\n", claimed, tasks);
        std::fflush(stdout);
        if (claimed < tasks)
            fail("the days left tasks unclaimed: " + unclaimed);
    }
    m_done = true;
}

void DaysRoad::playDaysCity(CCScene* running)
{
    if (m_cityFrames < kCityFrames)
        return;
    if (m_day == 1 && m_playLevel && !m_chapterPlayed) {
        playLevel(running);
        return;
    }
    // A city just back from another screen (the level map after the
    // chapter, the arena) sets its HUD up a moment later: it is given time.
    if (!days::cityIsSetUp(running) && screenSeconds() <= kOpenSeconds)
        return;
    if (!m_cityQueued && !queueDayVisits(running))
        return;
    if (runVisits()) {
        m_logoutSince = -1;
        return;
    }
    // The arena's modes the headquarters opened are played on the first
    // day, on the arena's screen, which leads back to a new city.
    if (m_day == 1 && !m_arenaToured) {
        openArena(running);
        return;
    }
    if (m_day >= kDaysPlayed) {
        finishDays(running);
        return;
    }
    if (!m_logoutQueued) {
        m_logoutQueued = true;
        // The first day's play ends with a logout only: the player comes
        // back the same day, and the night follows the return.
        m_returning = m_day == 1 && !m_returned;
        if (!days::queueDaySteps(
                m_returning ? days::firstDayLeaveSteps() : days::nightSteps(), *this, running, m_day))
            fail("the city shows no main form for the logout");
        return;
    }
    // The logout, the day's last action, leads back to the title.
    if (m_logoutSince < 0)
        m_logoutSince = gameSeconds();
    else if (gameSeconds() - m_logoutSince > kOpenSeconds * 2)
        fail("the day's actions are done and the city stays: the logout did not lead to the title");
}

bool DaysRoad::playAhead(CCScene* running)
{
    if (LevelRoad::playAhead(running))
        return true;
    if (!m_playLevel && !isSceneOfKind(running, SceneKind::City) && dynamic_cast<LevelScene*>(running)) {
        // The chapter played: back to the city from its level map.
        at("level map", running);
        tapBackToCity(findFirst<CMLevelMain>(running));
        return true;
    }
    return playArenaBattle(running);
}

void DaysRoad::titleShown()
{
    if (m_logins > 0 && !m_loggedOut)
        daysLoggedOut();
}

void DaysRoad::hotUpdateShown()
{
    // Each login's hot update counts once.
    if (m_hotUpdates < m_logins + 1)
        daysHotUpdate();
}

bool DaysRoad::playLogin(TitleScene* scene, CCNode* panel)
{
    if (!findFirst<RegisterLayer>(scene) && !dynamic_cast<LoginLayer*>(panel) &&
        !dynamic_cast<LoginStyleLayer*>(panel))
        return false;
    playAccountLogin(scene, panel);
    return true;
}
