#pragma once

namespace engine {
class CCScene;
}

// The screens the game switches between, each built by the library that owns
// it. Owners install their factory at start (game/flow calls every feature's
// registration function); code that only needs to reach a screen asks here,
// so the network module can restart the game and a city panel can open a
// battle without linking the library that draws it. This is the lowest part
// of the navigation interface: game/ui adds the scene switcher, the panel
// loaders by class name and the links between features on top of it.
enum class SceneKind {
    Title,
    Battle,
    Level,  // parameter: a level id, or -1 for the level map alone
    City,
    Arena,  // parameter: a view, or -1 for the hub
    Info,
    Reload,  // restarts the game after a fatal failure or a logout
};

// An autoreleased scene for the parameter, or null when it cannot be made.
using SceneFactory = engine::CCScene* (*)(int parameter);
// True when the scene is one the factory makes.
using SceneRecogniser = bool (*)(engine::CCScene* scene);

// Installs (or, with null, removes) the factory of a kind; a later call
// replaces an earlier one.
void installSceneFactory(SceneKind kind, SceneFactory factory, SceneRecogniser recognise = nullptr);
bool hasSceneFactory(SceneKind kind);

// The factory's scene; null, with one log line, when no factory is
// installed for the kind ("not available") or the factory fails.
engine::CCScene* createSceneOfKind(SceneKind kind, int parameter = -1);

// Whether the scene was made by the kind's factory (false without a
// recogniser, and for a null scene).
bool isSceneOfKind(engine::CCScene* scene, SceneKind kind);

// Forgets every factory (tests).
void clearSceneFactories();
