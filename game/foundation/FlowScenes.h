#pragma once

namespace engine {
class CCScene;
}

// The game flow's scenes that foundation code must recognise or start: the
// network module restarts the game through the reload scene and treats a
// failure on the title screen as a reason to restart. The flow library lies
// above this one, so it installs them when the game starts.
struct FlowScenes {
    // True when the scene is the title screen's.
    bool (*isTitleScene)(engine::CCScene* scene) = nullptr;
    // An autoreleased scene that resets the game and returns to the title.
    engine::CCScene* (*createReloadScene)() = nullptr;
};

void setFlowScenes(const FlowScenes& scenes);
const FlowScenes& getFlowScenes();
