/*
 * Ends the city road once the city has shown for kCityFrames frames, and tells which buttons of
 * the main form are hidden. The report is printed once the count is reached, just before the road
 * is marked done; doneLine supplies the closing line for after the run.
 */
#include "app/desktop/roads/city/CityRoad.h"
#include "app/desktop/roadkit/SceneNodes.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/CCString.h"
#include "engine/scene/CCScene.h"
#include "engine/ui/CCControlButton.h"
#include "game/city/hud/CMMain.h"

using namespace engine;

using roadkit::eachChild;
using roadkit::findFirst;
using roadkit::shown;

std::string CityRoad::doneLine() const
{
    return "road: done, the city showed for " + std::to_string(cityFrames()) + " frames " + moment();
}

void CityRoad::playCity(CCScene* running)
{
    if (m_cityFrames >= kCityFrames) {
        reportMainForm(running);
        m_done = true;
    }
}

void CityRoad::reportMainForm(CCScene* running)
{
    CMMain* form = findFirst<CMMain>(running);
    // Without a main form no report is printed, yet playCity still marks the road done.
    if (!form)
        return;
    int total = 0, hiddenCount = 0;
    std::string hidden;
    // A depth-first walk with its own stack; children of hidden nodes are pushed too, so their
    // buttons count in the total.
    std::vector<CCNode*> pending {form};
    while (!pending.empty()) {
        CCNode* node = pending.back();
        pending.pop_back();
        if (auto* button = dynamic_cast<extension::CCControlButton*>(node)) {
            ++total;
            if (!shown(button)) {
                ++hiddenCount;
                const char* title = button->shownTitle() ? button->shownTitle()->getCString() : "";
                hidden += std::string(hidden.empty() ? "" : ", ") + (title[0] ? title : "(untitled)");
            }
        }
        eachChild(node, [&](CCNode* child) { pending.push_back(child); });
    }
    if (hidden.empty())
        std::printf("road: the main form shows all its %d buttons\n", total);
    else
        std::printf("road: the main form shows %d of its %d buttons; hidden: %s\n", total - hiddenCount,
            total, hidden.c_str());
    std::fflush(stdout);
}
