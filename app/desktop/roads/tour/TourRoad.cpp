// The tour's own steps: the title's options, the city's visits, the info
// screen, and the screens that leave the city once its panels were seen.
#include "app/desktop/roads/tour/TourRoad.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/visits/FeatureVisits.h"

#include "engine/network/CCHttpClient.h"
#include "engine/scene/CCScene.h"
#include "engine/ui/CCControlButton.h"
#include "game/city/hud/CityHud.h"
#include "game/flow/boot/TitleLayer.h"
#include "game/flow/boot/TitleScene.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/social/info/CMInfoMain.h"

using namespace engine;

using roadkit::boundButton;
using roadkit::findFirst;
using roadkit::isLoadingOverlay;
using roadkit::shown;

bool TourRoad::playAhead(CCScene* running)
{
    // The campaign and the screens that leave the city come once the city's
    // panels were seen.
    m_cityToured = m_cityQueued && !visitsLeft() && m_infoToured && m_arenaToured;
    if (m_cityToured && m_statue.play(*this, running))
        return true;
    if (m_cityToured && m_replay.play(*this, running))
        return true;
    if (LevelRoad::playAhead(running))
        return true;
    return playArenaBattle(running);
}

void TourRoad::playCity(CCScene* running)
{
    if (m_cityFrames < kCityFrames)
        return;
    if (!m_cityQueued) {
        lookAtOnce("city", findFirst<CityHud>(running));
        // The statue's arena leaves the city for another screen and
        // comes back to a new city: the panels the city's visits hold
        // would be gone. It is toured once they are done.
        m_cityQueued = true;
        queueCityVisits(*this, running);
    }
    if (runVisits())
        return;
    if (!m_infoToured)
        openInfo(running);
    else if (!m_arenaToured)
        openArena(running);
}

bool TourRoad::playOtherScreen(CCScene* running)
{
    if (!isSceneOfKind(running, SceneKind::Info))
        return VisitingRoad::playOtherScreen(running);
    at("info", running);
    tourInfo(running);
    return true;
}

bool TourRoad::mayStart(TitleScene* scene, TitleLayer* title, extension::CCControlButton* start)
{
    // The tour sees the title's options before it starts, once its buttons
    // have faded in.
    if (start && shown(start) && start->isEnabledState() && start->getOpacity() == 255 &&
        screenSeconds() >= kPanelSettleSeconds) {
        lookAtOnce("title", scene);
        if (!m_titleQueued) {
            m_titleQueued = true;
            queueTitleVisits(*this, scene);
        }
    }
    // The tour starts only once it has looked at the title.
    if (!m_titleQueued)
        return false;
    if (runVisits())
        return false;
    // An options menu that did not open leaves the start hidden: the
    // title's own call brings it back for the road to go on.
    if (title && start && !shown(start))
        title->showStartButtons();
    return true;
}

void TourRoad::openInfo(CCScene* city)
{
    openScreen(city, "onButtonInfo", "main form info", "no Info button", m_infoTappedAt, m_infoSwipedAt,
        m_infoToured);
}

void TourRoad::tourInfo(CCScene* info)
{
    CMInfoMain* hub = findFirst<CMInfoMain>(info);
    if (!m_infoQueued) {
        const bool busy = extension::CCHttpClient::pendingCount() > 0 || isLoadingOverlay(info);
        if (!hub || busy || screenSeconds() < kPanelSettleSeconds)
            return;
        lookAtOnce("info screen (CMInfoMain)", hub);
        m_infoQueued = true;
        queueInfoVisits(*this);
        return;
    }
    if (runVisits())
        return;
    m_infoToured = true;
    tapWhenSettled(hub ? boundButton(hub, "onButtonBack") : nullptr);
}
