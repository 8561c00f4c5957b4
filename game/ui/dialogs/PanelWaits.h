#pragma once

namespace engine {
class CCNode;
}  // namespace engine

// Whether `panel` waits for an answer: it is, or shows on it, a shown
// message box or loading overlay. What reaches a panel without a finger
// (the back key) leaves a waiting panel as it is. False for a null panel.
bool panelWaits(engine::CCNode* panel);
