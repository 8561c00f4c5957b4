/*
 * Keeps a table with one slot per scene kind, through which scenes are made and recognised without
 * knowing their classes. Installing fills a slot, and the other functions look it up through
 * entry(), which turns a kind outside the enum into null. The table has no lock.
 */
#include "game/foundation/navigation/SceneFactories.h"

#include "engine/base/CCCommon.h"

namespace {

// Counts the kinds from the last one, so Reload must stay last in SceneKind: its value 6 gives 7
// slots.
const int kKinds = static_cast<int>(SceneKind::Reload) + 1;

struct Entry {
    SceneFactory create = nullptr;
    SceneRecogniser recognise = nullptr;
};

Entry s_entries[kKinds];

// The names follow the order of SceneKind. The index is not checked here, so callers pass a kind
// entry() has accepted.
const char* kindName(SceneKind kind)
{
    static const char* const names[kKinds] = {"title", "battle", "level", "city", "arena", "info", "reload"};
    return names[static_cast<int>(kind)];
}

Entry* entry(SceneKind kind)
{
    const int index = static_cast<int>(kind);
    return index >= 0 && index < kKinds ? &s_entries[index] : nullptr;
}

}  // namespace

void installSceneFactory(SceneKind kind, SceneFactory factory, SceneRecogniser recognise)
{
    if (Entry* e = entry(kind)) {
        e->create = factory;
        e->recognise = factory ? recognise : nullptr;
    }
}

bool hasSceneFactory(SceneKind kind)
{
    const Entry* e = entry(kind);
    return e && e->create;
}

engine::CCScene* createSceneOfKind(SceneKind kind, int parameter)
{
    const Entry* e = entry(kind);
    if (!e || !e->create) {
        engine::CCConsoleLog("no %s scene is available", e ? kindName(kind) : "such");
        return nullptr;
    }
    engine::CCScene* scene = e->create(parameter);
    if (!scene)
        engine::CCConsoleLog("the %s scene (%d) could not be made", kindName(kind), parameter);
    return scene;
}

bool isSceneOfKind(engine::CCScene* scene, SceneKind kind)
{
    const Entry* e = entry(kind);
    return scene && e && e->recognise && e->recognise(scene);
}

void clearSceneFactories()
{
    for (Entry& e : s_entries)
        e = Entry();
}
