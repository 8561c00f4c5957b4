/*
 * Keeps one process-wide copy of the scene hooks, both null until setFlowScenes runs.
 */
#include "game/foundation/FlowScenes.h"

namespace {
FlowScenes s_flowScenes;
}

void setFlowScenes(const FlowScenes& scenes)
{
    s_flowScenes = scenes;
}

const FlowScenes& getFlowScenes()
{
    return s_flowScenes;
}
