/*
 * Keeps one process-wide hook table, created on first use.
 */
#include "engine/base/CCShellHooks.h"

namespace engine {

CCShellHooks& ccShellHooks()
{
    static CCShellHooks hooks;
    return hooks;
}

}  // namespace engine
