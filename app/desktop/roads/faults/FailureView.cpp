/*
 * Reads from the scene tree what is on screen after a failed request, then judges it.
 * lookAtFailure() gathers the message, overlay and title button; faultInView() turns them into a
 * fault text.
 */
#include "app/desktop/roads/faults/FailureView.h"

#include "app/desktop/roadkit/SceneNodes.h"
#include "engine/scene/CCNode.h"
#include "game/flow/boot/TitleLayer.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/panels/PanelHelpers.h"

using namespace engine;

namespace {

// The loading overlay shown anywhere below `node`.
bool failureOverlayShown(CCNode* node)
{
    if (!node)
        return false;
    if (dynamic_cast<LoadingLayer*>(node) && roadkit::shown(node))
        return true;
    bool found = false;
    // Once an overlay is found, the remaining children are no longer searched. A hidden overlay
    // doesn't count, but its children are searched.
    roadkit::eachChild(node, [&](CCNode* child) { found = found || failureOverlayShown(child); });
    return found;
}

}  // namespace

FailureView lookAtFailure(CCNode* screen)
{
    FailureView view;
    std::string text;
    if (roadkit::shownAlert(&text)) {
        view.message = true;
        view.text = text;
    }
    view.overlay = failureOverlayShown(screen);
    if (TitleLayer* title = roadkit::findFirst<TitleLayer>(screen))
        view.titleButtons = title->getButtonStart() && roadkit::shown(title->getButtonStart());
    return view;
}

std::string faultInView(const FailureView& view)
{
    // The order decides which fault is named: an empty message is reported even when an overlay is
    // up too.
    if (view.message && view.text.empty())
        return "a message box without a text";
    if (view.overlay)
        return view.message ? "a message under a stuck loading overlay" : "a stuck loading overlay";
    if (!view.message)
        return "no message";
    return std::string();
}
