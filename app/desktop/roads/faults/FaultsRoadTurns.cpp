// The faults road's cases begun and ended: each from a fresh title, the
// server reset once nothing of the case before is under way, and each
// counted only when the fault it set is seen to have fired.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/roads/city/CityRoad.h"
#include "app/desktop/roads/faults/FaultsRoad.h"
#include "app/desktop/roads/level/LevelRoad.h"
#include "engine/network/CCHttpClient.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "game/foundation/navigation/SceneFactories.h"

using namespace engine;

int FaultsRoad::caseFaultFired() const
{
    const std::string kind = m_case.kind;
    if (kind == "refused")
        return m_refusedAsked ? 1 : 0;
    if (kind == "retry")
        return m_server.faultFired("gateway", "http503");
    return m_server.faultFired(m_case.endpoint, kind);
}

FaultsRoad::Count FaultsRoad::countCase(bool fault, int fired, int playedBefore)
{
    if (fired > 0)
        return fault ? Count::kFault : Count::kOk;
    return playedBefore + 1 < kPlays ? Count::kPlayAgain : Count::kNeverPlayed;
}

void FaultsRoad::startCase()
{
    if (m_playAgain) {
        m_playAgain = false;
        ++m_plays;
    } else {
        m_case = m_cases[m_next++];
        ++m_casesRun;
        m_plays = 0;
    }
    m_phase = 0;
    m_restarts = 0;
    m_onReload = false;
    m_ownReload = false;
    m_retried = false;
    m_refusedAsked = false;
    m_caseStart = m_phaseSince = realSeconds();
    if (std::string(m_case.action) == "battle")
        m_road = std::make_unique<LevelRoad>();
    else
        m_road = std::make_unique<CityRoad>();
    m_road->takeNoPictures();
    m_road->leapt(m_leapt, 0);
    if (m_leftSplash) {
        // Every case after the first starts from a fresh title, as after a
        // logout; the server is reset there (ownReloadFrame).
        m_resetDue = true;
        reloadToTitle();
        return;
    }
    // The first meets the title on the way from the splash: nothing of a
    // case before it can be under way.
    m_leftSplash = true;
    if (prepareServer() && !armedBeforeTitle(m_case.endpoint))
        armTitleFault();
}

void FaultsRoad::reloadToTitle()
{
    if (CCScene* reload = createSceneOfKind(SceneKind::Reload)) {
        CCDirector::sharedDirector()->replaceScene(reload);
        m_ownReload = true;
        m_ownReloadSeen = false;
    }
}

bool FaultsRoad::prepareServer()
{
    if (!control("reset")) {
        finishCase("the development server's fault control did not answer", true);
        return false;
    }
    // A file must be missing for the hot update to fetch one: the
    // installed list is dropped (every file is then checked on the disk)
    // and the downloaded tables removed. All of them: one the game's bundle
    // also holds is copied back from it without a fetch, and the folder's
    // order would pick such a one now and then.
    if (std::string(m_case.endpoint) == "hot_file") {
        const std::string writable = CCFileUtils::sharedFileUtils()->getWriteablePath();
        std::error_code error;
        std::filesystem::remove(writable + "hot_update_file.json", error);
        std::vector<std::filesystem::path> tables;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(writable + "download", error))
            if (entry.is_regular_file() && entry.path().extension() == ".json")
                tables.push_back(entry.path());
        for (const auto& table : tables)
            std::filesystem::remove(table, error);
    }
    if (armedBeforeTitle(m_case.endpoint))
        armTitleFault();
    return m_road != nullptr;
}

void FaultsRoad::ownReloadFrame(CCScene*, bool onReload, bool onTitle, double now)
{
    m_ownReloadSeen = m_ownReloadSeen || onReload;
    m_caseStart = now;
    if (!m_ownReloadSeen || !onTitle) {
        m_phaseSince = now;
        return;
    }
    if (m_resetDue) {
        // The fresh title has stopped the session's poller and let its data
        // go; what the game sent before is answered once nothing is under way.
        if (extension::CCHttpClient::pendingCount() > 0) {
            if (now - m_phaseSince > kQuietSeconds)
                finishCase("the title still had requests under way after " +
                        std::to_string(int(kQuietSeconds)) + " s: the server was not reset for the case",
                    true);
            return;
        }
        m_resetDue = false;
        if (!prepareServer())
            return;
        if (armedBeforeTitle(m_case.endpoint)) {
            // The title's first requests went out before the reset: the
            // title is entered once more, under the fault.
            reloadToTitle();
            return;
        }
    }
    m_ownReload = false;
    if (!armedBeforeTitle(m_case.endpoint))
        armTitleFault();
}

void FaultsRoad::finishCase(const std::string& outcome, bool fault)
{
    restoreGatewayAddress();
    const int fired = caseFaultFired();
    std::string line = outcome;
    switch (countCase(fault, fired, m_plays)) {
    case Count::kOk:
        break;
    case Count::kFault:
        line = "FAULT " + outcome;
        break;
    case Count::kPlayAgain:
        m_playAgain = true;
        ++m_playedAgain;
        line = "played again: its fault " +
            std::string(fired < 0 ? "was not told to have fired" : "never fired") + " (" + outcome + ")";
        break;
    case Count::kNeverPlayed:
        fault = true;
        line = "FAULT never played: its fault fired in none of its " + std::to_string(m_plays + 1) +
            " plays (the last: " + outcome + ")";
        break;
    }
    finishWithLine(line, line.rfind("FAULT ", 0) == 0);
}

void FaultsRoad::skipCase(const std::string& why)
{
    restoreGatewayAddress();
    finishWithLine("not played: " + why, false);
}

void FaultsRoad::finishWithLine(const std::string& line, bool fault)
{
    if (fault)
        ++m_faults;
    std::printf("faults: %-11s %s=%s: %s\n", m_case.action, m_case.endpoint, m_case.kind, line.c_str());
    std::fflush(stdout);
    m_road.reset();
    if (m_panel) {
        m_panel->release();
        m_panel = nullptr;
    }
    // The game goes back to the title under no fault; the players and the
    // game's session stay until the next case resets the server on a quiet
    // title.
    control("clear");
}
