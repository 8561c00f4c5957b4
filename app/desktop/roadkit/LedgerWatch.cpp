/*
 * Decides when the game's figures are compared with the server's record, and gathers both sides
 * for the ledger. afterFrame, called frame after frame, waits for network traffic to end and for
 * the HUD to stop counting; compareNow does the same comparison without waiting. Both collect the
 * shown figures from the player data, the HUD and an open building panel, then fetch the record
 * and pass everything to the one ledger that runLedger shares. The record and its unshown part are
 * members, refilled by readRecord before each comparison.
 */
#include "app/desktop/roadkit/LedgerWatch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/desktop/roadkit/SceneNodes.h"
#include "engine/network/CCHttpClient.h"
#include "engine/text/CCLabelTTF.h"
#include "game/city/buildings/BuildingPanel.h"
#include "game/city/hud/CMMain.h"

using namespace engine;
using JsonBox::JsonValue;

Ledger& runLedger()
{
    // Built at the first call and kept until the program ends, so comparisons from different
    // callers add up in one summary.
    static Ledger ledger;
    return ledger;
}

namespace {

// The player's record keys of the building panels.
struct PanelBuilding {
    const char* className;
    const char* key;
};
// Pairs a panel's class name with its building's key under "city": an open CMHQ is held against
// "city.hq.lv". A panel whose class is not listed adds no figure.
const PanelBuilding kPanelBuildings[] = {{"CMBarrack", "barrack"}, {"CMHouse", "house"}, {"CMHQ", "hq"},
    {"CMTemple", "temple"}, {"CMChurch", "church"}, {"CMLab", "lab"}, {"CMDojo", "dojo"},
    {"CMSamuri", "samuri"}};

std::string textOf(CCLabelTTF* label)
{
    // A missing label or string becomes "", which the ledger can't read as a number and so
    // reports.
    return label && label->getString() ? label->getString() : "";
}

bool counting(CCLabelTTF* label)
{
    // A running action on the label is taken as the figure still moving towards its new value.
    return label && label->numberOfRunningActions() > 0;
}

}  // namespace

std::vector<LedgerFigure> shownFigures(CCNode* scene, bool& settled)
{
    // Turns false only when a visible HUD label is still counting. That label is left out of the
    // list, the other figures stay in it.
    settled = true;
    std::vector<LedgerFigure> figures;
    const JsonValue& data = roadkit::playerData();
    // What the game keeps: every panel draws from it.
    for (const char* key : {"coin", "gold", "population", "kizuna"})
        if (data["user"].hasMember(key))
            figures.push_back({std::string("the game's ") + key,
                std::to_string(static_cast<long long>(data["user"][key].intOrZero())),
                std::string("user.") + key});
    for (const auto& building : data["city"].objectOrEmpty())
        if (building.second.hasMember("lv"))
            figures.push_back({"the game's " + building.first + " level",
                std::to_string(building.second["lv"].intOrZero()), "city." + building.first + ".lv"});
    // The number of entries is compared, not their contents, hence the "#" paths. A member that
    // holds no object is passed over.
    for (const char* member : {"samuri", "item"})
        if (data[member].holdsObject())
            figures.push_back({std::string("the game's count of ") + member,
                std::to_string(data[member].objectOrEmpty().size()), std::string("#") + member});

    // The HUD, once it has counted up to the figures.
    if (CMMain* form = roadkit::findFirst<CMMain>(scene)) {
        if (roadkit::shown(form)) {
            const struct {
                CCLabelTTF* label;
                const char* what;
                const char* path;
            } labels[] = {{form->getLabelCoin(), "HUD coins", "user.coin"},
                {form->getLabelGold(), "HUD gold", "user.gold"},
                {form->getLabelPopulation(), "HUD population", "user.population"},
                {form->getLabelKizuna(), "HUD bonds", "user.kizuna"},
                {form->getLabelLevel(), "HUD level", "city.hq.lv"}};
            for (const auto& label : labels) {
                if (!label.label || !roadkit::shown(label.label))
                    continue;
                if (counting(label.label))
                    settled = false;
                else
                    figures.push_back({label.what, textOf(label.label), label.path});
            }
        }
    }
    // The open building panel's level.
    if (BuildingPanel* panel = roadkit::findFirst<BuildingPanel>(scene)) {
        // Both the panel and its level label must be visible, since a hidden label may hold a text
        // no player sees.
        if (roadkit::shown(panel) && panel->getLabelLevel() && roadkit::shown(panel->getLabelLevel())) {
            for (const PanelBuilding& building : kPanelBuildings)
                if (std::strcmp(panel->family().className, building.className) == 0)
                    figures.push_back({std::string("the ") + building.key + " panel's level",
                        textOf(panel->getLabelLevel()), std::string("city.") + building.key + ".lv"});
        }
    }
    return figures;
}

LedgerWatch::LedgerWatch() : LedgerWatch(ServerControl::fromEnvironment())
{ }

LedgerWatch::LedgerWatch(ServerControl server) : m_server(std::move(server))
{ }

bool LedgerWatch::readRecord()
{
    const std::string uid = roadkit::playerData()["user"]["uid"].stringOrEmpty();
    // Without a player id there is no record to ask for, and the caller skips its comparison
    // without a word.
    if (uid.empty() || !m_server.reachable())
        return false;
    if (!m_server.playerRecord(uid, m_record, &m_unshown)) {
        // Said once for this watch, as a server that gives no record would otherwise repeat the
        // line at each attempt.
        if (!m_unreachableSaid)
            std::printf("ledger: the server gives no record of player %s (/_control/player): not compared\n",
                uid.c_str());
        m_unreachableSaid = true;
        return false;
    }
    return true;
}

void LedgerWatch::afterFrame(CCNode* scene, const std::string& step, bool replyTaken)
{
    const double now = roadkit::gameSeconds();
    // Traffic of any kind arms the watch and restarts the quiet time, so a chain of requests leads
    // to one comparison after its last reply, not one in the middle.
    if (replyTaken || extension::CCHttpClient::pendingCount() > 0 ||
        extension::CCHttpClient::readyResponseCount() > 0) {
        m_sawRequest = true;
        m_quietSince = now;
        return;
    }
    // Nothing to do until a request has been seen since the last comparison and the quiet has
    // lasted long enough.
    if (!m_sawRequest || now - m_quietSince < kQuietSeconds)
        return;
    bool settled = true;
    std::vector<LedgerFigure> figures = shownFigures(scene, settled);
    // Leaves m_sawRequest set, so the next frame tries again until the HUD has finished counting.
    if (!settled)
        return;
    // Cleared before the record is read: if that fails, the watch waits for new traffic instead of
    // asking again each frame.
    m_sawRequest = false;
    if (figures.empty() || !readRecord())
        return;
    runLedger().compare(step, figures, m_record, m_unshown);
    runLedger().compareBags(step, roadkit::playerData(), m_record);
}

void LedgerWatch::compareNow(CCNode* scene, const std::string& step)
{
    bool settled = true;
    // `settled` is not looked at here: labels still counting are missing from the figures, and the
    // rest is compared at once. The quiet time and m_sawRequest stay untouched, so a comparison
    // afterFrame is waiting to make still takes place.
    std::vector<LedgerFigure> figures = shownFigures(scene, settled);
    if (figures.empty() || !readRecord())
        return;
    runLedger().compare(step, figures, m_record, m_unshown);
    runLedger().compareBags(step, roadkit::playerData(), m_record);
}
