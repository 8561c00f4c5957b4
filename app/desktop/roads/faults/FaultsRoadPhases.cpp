// The faults road's phases once a case's request has failed: the answer the
// player is owed, the panel made to ask, the reply after a retry or a close,
// the overlay under a message.
#include <string>

#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roads/faults/FaultPanels.h"
#include "app/desktop/roads/faults/FaultsRoad.h"
#include "engine/network/CCHttpClient.h"
#include "engine/scene/CCScene.h"
#include "game/city/hud/CityHud.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"

using namespace engine;

namespace {

// Presses the OK of every message box shown below `node`.
void answerShownMessages(CCNode* node)
{
    if (!node)
        return;
    std::vector<CCNode*> boxes;
    roadkit::eachChild(node, [&](CCNode* child) {
        if (dynamic_cast<NUIAlert*>(child) || dynamic_cast<NUIAlertView*>(child))
            boxes.push_back(child);
        else
            answerShownMessages(child);
    });
    for (CCNode* box : boxes) {
        if (NUIAlert* alert = dynamic_cast<NUIAlert*>(box))
            alert->onButtonOk(nullptr);
        else
            box->removeFromParentAndCleanup(true);
    }
}

}  // namespace

// Phase 1: the failure's answer.
void FaultsRoad::answerPhase(CCScene* running, double now)
{
    // The panel's request failed: the player is owed a message, and the
    // overlay must go.
    const FailureView view = lookAtFailure(running);
    if ((view.message && !view.overlay) || now - m_phaseSince > kAnswerSeconds + 10) {
        std::string fault = faultInView(view);
        // A fault that never fired comes first: what the screen shows is
        // then no answer to it (a panel's request its row in FaultPanels.cpp
        // does not list passes the fault).
        if (caseFaultFired() < 1)
            fault = std::string(panelRequests(m_case.action).empty()
                            ? ""
                            : "the panel sent none of the requests its row lists: ") +
                "the request never met the fault (" +
                (fault.empty() ? "message \"" + view.text + "\"" : fault) + ")";
        if (!fault.empty()) {
            finishCase(fault, true);
        } else if (std::string(m_case.kind) == "retry" && !m_retried) {
            // The player closes the message and opens the panel again:
            // the fault has passed, and the panel must work now.
            m_message = view.text;
            m_retried = true;
            answerShownMessages(running);
            if (m_panel) {
                m_panel->removeFromParentAndCleanup(true);
                m_panel->release();
                m_panel = nullptr;
            }
            openCasePanel(running, now);
        } else if (comparesPurchaseLedger()) {
            m_message = view.text;
            m_phase = 10;
            m_phaseSince = now;
        } else {
            finishWithMessage("message \"" + view.text + "\"", view.text);
        }
    }
}

// Phase 5: the panel asks.
void FaultsRoad::askPhase(CCScene* running, double now)
{
    // The panel is made to ask the server.
    const FaultPanel* panel = faultPanelOf(m_case.action);
    CityHud* hud = roadkit::findFirst<CityHud>(running);
    if (panel && !panel->className ? panel->ask(nullptr, running)
                                   : panel && m_panel && panel->ask(m_panel, hud)) {
        const std::string kind = m_case.kind;
        m_refusedAsked = m_gatewayMoved;
        if (kind == "slow") {
            m_phase = 9;
        } else {
            m_phase = m_retried ? 7 : 1;
        }
        m_phaseSince = now;
    } else if (now - m_phaseSince > kAnswerSeconds + 10) {
        finishCase("the " + std::string(m_case.action) + " could not be made to ask the server", true);
    }
}

// Phase 9: the slow reply's panel closed.
void FaultsRoad::closeWhenAskedPhase(CCScene*, double now)
{
    // The panel is closed as soon as its request is on its way.
    if (extension::CCHttpClient::pendingCount() > 0) {
        m_panel->removeFromParentAndCleanup(true);
        m_phase = 8;
        m_phaseSince = now;
    } else if (now - m_phaseSince > kAnswerSeconds + 10) {
        finishCase("the " + std::string(m_case.action) + " never asked the server", true);
    }
}

// Phases 7 and 8: the reply after a retry or after the panel closed.
void FaultsRoad::afterReplyPhase(CCScene* running, double now)
{
    // 7: the panel asked again after the fault passed; 8: the panel
    // closed before its slow reply came. Either way nothing more is owed
    // once the reply is in: no message, no overlay, the city going on.
    if (extension::CCHttpClient::pendingCount() > 0 || now - m_phaseSince < 2.0) {
        if (now - m_phaseSince > kAnswerSeconds + 10)
            finishCase("the reply never came", true);
        return;
    }
    const FailureView view = lookAtFailure(running);
    const bool inCity = roadkit::findFirst<CityHud>(running) != nullptr;
    std::string fault;
    if (view.message)
        fault = "a message \"" + view.text + "\"";
    else if (view.overlay)
        fault = "a stuck loading overlay";
    else if (!inCity)
        fault = "the city is gone";
    else if (const int fired = caseFaultFired(); fired != 1)
        fault = "the fault fired " + std::to_string(fired) + " times";
    if (m_phase == 7)
        finishCase(fault.empty() ? "message \"" + m_message + "\", then the panel asked again and worked"
                                 : "after the retry, " + fault,
            !fault.empty());
    else
        finishCase(fault.empty()
                ? "the reply came after the panel had closed: nothing shown, the city goes on"
                : "after the panel closed, " + fault,
            !fault.empty());
}

// Phase 4: a message shown, the overlay of a request sent twice must go.
void FaultsRoad::overlayPhase(CCScene* running, double now)
{
    const FailureView view = lookAtFailure(running);
    if (!view.overlay)
        finishWithMessage(
            "message \"" + m_message + "\"" + (view.titleButtons ? ", the title's buttons back" : ""),
            m_message);
    else if (now - m_phaseSince > kAnswerSeconds)
        finishCase("a message under a stuck loading overlay (\"" + m_message + "\")", true);
}
