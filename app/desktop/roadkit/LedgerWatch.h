#pragma once

// The ledger check as a road plays: once the replies of a step have come
// and the HUD has counted up to them, what the game keeps of the player
// (its figures, and its bag and temporary backpack entry by entry) and
// what the HUD and the open building panel show are held against the
// player's record read from the development server
// (/_control/player?uid=). One process-wide ledger counts every comparison
// of the run, whatever road made it.
#include <string>
#include <vector>

#include "app/desktop/roadkit/Ledger.h"
#include "app/desktop/roadkit/ServerControl.h"

namespace engine {
class CCNode;
}

// The run's ledger: every road adds its comparisons to it.
Ledger& runLedger();

// The figures the screen shows and the game keeps, each with the path of
// the server's record it stands for: the game's data (coins, gold,
// population, bonds, each building's level, how many samurai and items),
// the HUD's labels once they have counted up, and the level the open
// building panel shows. `settled` is false while the HUD still counts.
std::vector<LedgerFigure> shownFigures(engine::CCNode* scene, bool& settled);

class LedgerWatch {
public:
    LedgerWatch();
    // Reads the records through `server` rather than the run's (tests).
    explicit LedgerWatch(ServerControl server);
    // Seconds the game's clock stays quiet (no request under way) after a
    // reply before the figures are compared: the HUD's count-up and a bit.
    static constexpr double kQuietSeconds = 1.8;
    // After each frame: compares once the replies of a step have settled.
    // `replyTaken`: the frame took a reply (a road that waits for replies
    // between frames sees none under way).
    void afterFrame(engine::CCNode* scene, const std::string& step, bool replyTaken = false);
    // Compares now, whatever has come (the end of a step that must agree).
    void compareNow(engine::CCNode* scene, const std::string& step);
    // The server's record of this player as read last (empty before).
    const JsonBox::JsonValue& lastRecord() const { return m_record; }
    bool readRecord();

private:
    ServerControl m_server;
    bool m_sawRequest = false;
    double m_quietSince = 0;
    bool m_unreachableSaid = false;
    JsonBox::JsonValue m_record;
    // What the server settled that no reply has shown yet (ServerControl::playerRecord).
    JsonBox::JsonValue m_unshown;
};
