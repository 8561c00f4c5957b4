// The days' chapter: the new player waits for his energy when it is spent,
// pages the introduction after a lost battle to its close, and goes on to
// the city's days once the chapter is won or a battle lost.
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/ServerControl.h"
#include "app/desktop/roads/days/DaysRoad.h"

#include <cstdio>
#include <string>

#include "engine/menus/CCMenuItem.h"

using namespace engine;

bool DaysRoad::beforeAttack(CMStart*)
{
    // The days' new player runs out of energy within the chapter: he
    // waits for it to grow back, both clocks leaping the wait.
    if (roadkit::userFigure("energy") >= 1 || m_energyWaitedAt == m_battles)
        return false;
    m_energyWaitedAt = m_battles;
    constexpr long long kEnergyWait = 1800;
    if (!ServerControl::fromEnvironment().advanceClock(kEnergyWait)) {
        fail("the energy is spent and the server's clock cannot be moved on (/_control/clock)");
        return true;
    }
    leapClock(kEnergyWait);
    std::printf(
        "road: the energy is spent; the player waits %lld s for it %s\n", kEnergyWait, moment().c_str());
    std::fflush(stdout);
    return false;
}

CCNode* DaysRoad::rewardsClose(CCNode* panel, CCNode* first)
{
    // After a lost battle the introduction of what to do pages on to
    // its close.
    for (const char* selector : {"onButtonCloseForm", "onButtonNext"}) {
        auto* own = dynamic_cast<CCMenuItem*>(roadkit::boundButton(panel, selector));
        if (own && own->isEnabled())
            return own;
    }
    return first;
}

bool DaysRoad::chapterLost()
{
    // The days' chapter ends at a battle lost: the city's days go on.
    if (!m_chapterLost)
        return false;
    m_chapterPlayed = true;
    m_playLevel = false;
    return true;
}

bool DaysRoad::chapterWon()
{
    // The days go on in the city.
    m_chapterPlayed = true;
    m_playLevel = false;
    return false;
}

void DaysRoad::battleLost(CCNode* result, const std::string& level)
{
    // A new player may lose in the chapter: the days go on in the city,
    // and the line says how far the chapter came.
    m_chapterLost = true;
    std::printf("road: the chapter ends at level %s, a battle lost after %d won %s\n", level.c_str(),
        m_battles, moment().c_str());
    std::fflush(stdout);
    tapWhenSettled(roadkit::lastShownItem(result));
}
