// The look at a panel the visiting roads take: the panel checks, the log
// written while it opened, an error box, the HUD's notices, its picture and
// its line; and the lines of the actions that ended.
#include "app/desktop/roadkit/HeldBeneath.h"
#include "app/desktop/roadkit/LogKeeper.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/TapPictures.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/roads/visiting/VisitingRoad.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "game/city/hud/CMMain.h"
#include "game/city/hud/CityHud.h"
#include "game/city/scene/CityCore.h"
#include "game/ui/panels/PanelLoading.h"
#include "tools/looks/MapUnderHud.h"
#include "tools/looks/PanelCheck.h"
#include "tools/looks/PanelLooks.h"
#include "tools/looks/PanelWords.h"

using namespace engine;

using roadkit::findFirst;
using roadkit::logSince;
using roadkit::logSize;
using roadkit::runningScene;
using roadkit::shownAlert;
using roadkit::shownAlertText;

namespace {

// A name for a file: letters and digits, the rest as dashes.
std::string fileNameOf(const std::string& name)
{
    std::string file;
    for (unsigned char c : name) {
        if (std::isalnum(c))
            file += static_cast<char>(c);
        else if (!file.empty() && file.back() != '-')
            file += '-';
    }
    while (!file.empty() && file.back() == '-')
        file.pop_back();
    return file.empty() ? "panel" : file;
}

}  // namespace

void VisitingRoad::lookAt(const std::string& name, CCNode* panel, std::size_t logFrom)
{
    // The main form's figures count up to a new value over a second and a
    // half; the look is taken of them settled.
    roadkit::settleHudCounters(runningScene());
    LookedPanel record;
    record.name = name;
    for (const PanelFault& fault : checkPanel(panel, panelDesignSize(), roadkit::checkOptions()))
        record.faults.push_back(describeFault(fault));
    // A screen (the title, the battle) and the city's HUD lie under the
    // panels; every other panel lies over what it was opened from.
    PanelLookOptions looks;
    looks.modal = !dynamic_cast<CCScene*>(panel) && !dynamic_cast<CityHud*>(panel);
    for (const PanelFault& fault : checkPanelLooks(panel, panelDesignSize(), looks))
        record.faults.push_back(describeFault(fault));
    for (const std::string& fault : faultsInLog(logSince(logFrom)))
        record.faults.push_back(fault);
    const std::string alert = shownAlertText(CCDirector::sharedDirector()->getRunningScene());
    if (!alert.empty())
        record.faults.push_back("error box: " + alert);
    if (!alert.empty())
        for (const PanelFault& fault :
            checkAlertText(alert == "(no text)" ? "" : alert, roadkit::checkOptions().latinWords))
            record.faults.push_back(describeFault(fault));
    for (const std::string& fault : roadkit::noticeFaults())
        record.faults.push_back(fault);
    // Nothing of the city's map lies over the main form's counters, badge
    // and buttons.
    if (CityCore* core = findFirst<CityCore>(runningScene()))
        for (const PanelFault& fault : checkMapUnderHud(
                 core->getChildByTag(CityCore::kMapTag), findFirst<CMMain>(core), panelDesignSize()))
            record.faults.push_back(describeFault(fault));
    takePicture(record);
    // A panel over another holds what lies beneath it: a tap on it over a
    // button of the panel under it acts on nothing there.
    if (looks.modal)
        for (const std::string& fault : roadkit::tapsReachingBeneath(panel))
            record.faults.push_back(fault);
    m_passLog = logSize();
    keepRecord(record);
}

void VisitingRoad::keepRecord(const LookedPanel& record)
{
    std::fputs(panelLines(record).c_str(), stdout);
    std::fflush(stdout);
    addRecord(record);
}

void VisitingRoad::addRecord(const LookedPanel& record)
{
    m_tourPanels.push_back(record);
    progress().note(RoadProgress::Event::kPanelLooked, record.name);
}

void VisitingRoad::noteFault(const std::string& name, const std::string& fault)
{
    LookedPanel record;
    record.name = name;
    record.faults.push_back(fault);
    keepRecord(record);
}

void VisitingRoad::takePicture(LookedPanel& record, bool judged)
{
    if (!m_screenshot)
        return;
    char number[8];
    std::snprintf(number, sizeof number, "%02zu-", m_tourPanels.size() + 1);
    const std::string path = m_tourFolder + "/" + number + fileNameOf(record.name) + ".png";
    // What a tap in this frame changed is drawn too.
    roadkit::drawPictureAsItStands();
    if (m_screenshot(path))
        record.screenshot = path;
    else
        record.faults.push_back("no screenshot could be written to " + path);
    const std::string fault = holdPicture(judged);
    if (!fault.empty())
        record.faults.push_back(fault);
}

void VisitingRoad::pictureFault(const std::string& name, const std::string& fault)
{
    noteFault(name, fault);
}

void VisitingRoad::lookAtOnce(const std::string& name, CCNode* panel)
{
    if (!panel || !m_seen.insert(name).second)
        return;
    lookAt(name, panel, m_passLog);
}

void VisitingRoad::noteScreen(const std::string& name, const std::string& fault)
{
    LookedPanel record;
    record.name = name;
    if (!fault.empty())
        record.faults.push_back(fault);
    takePicture(record, fault.empty());
    keepRecord(record);
}

void VisitingRoad::noteSkipped(const std::string& name, const std::string& why)
{
    LookedPanel record;
    record.name = name;
    record.skipped = why;
    m_passLog = logSize();
    keepRecord(record);
}

void VisitingRoad::reportAction(const Visit& action)
{
    std::fputs(visitLine(action).c_str(), stdout);
    std::fflush(stdout);
    progress().note(RoadProgress::Event::kActionEnded, action.what());
    // What the action told the player in the HUD's notices.
    const std::vector<std::string> notices = roadkit::noticeFaults();
    if (!notices.empty()) {
        LookedPanel record;
        record.name = "notices after " + action.what();
        record.faults = notices;
        std::fputs(panelLines(record).c_str(), stdout);
        addRecord(record);
    }
    if (!action.failed())
        return;
    LookedPanel record;
    record.name = "action " + action.what();
    record.faults.push_back("action failed: " + action.why());
    // The screen the action failed on, for the one who mends it.
    takePicture(record, false);
    addRecord(record);
    // A message box the action left is closed for the tour to go on.
    if (CCNode* alert = shownAlert())
        alert->removeFromParentAndCleanup(true);
}
void VisitingRoad::reportAction(
    const std::string& what, const std::string& before, const std::string& after, const std::string& failure)
{
    std::fputs(visitLine(what, before + " -> " + after, failure).c_str(), stdout);
    std::fflush(stdout);
    progress().note(RoadProgress::Event::kActionEnded, what);
    if (failure.empty())
        return;
    // A failed action counts as a fault of the run.
    LookedPanel record;
    record.name = "action: " + what;
    record.faults.push_back(failure);
    addRecord(record);
}
