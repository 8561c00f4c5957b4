/*
 * Keeps the one current press watch in a global pointer it does not own. tapAt asks for it at each
 * tap, and an UnwatchedPresses empties it while it lives, then puts the earlier one back.
 */
#include "app/desktop/roadkit/PressWatch.h"

namespace roadkit {

namespace {

PressWatch* g_pressWatch = nullptr;

}  // namespace

void watchPresses(PressWatch* watch)
{
    g_pressWatch = watch;
}

void unwatchPresses(const PressWatch* watch)
{
    if (g_pressWatch == watch)
        g_pressWatch = nullptr;
}

PressWatch* pressWatch()
{
    return g_pressWatch;
}

UnwatchedPresses::UnwatchedPresses() : m_watch(g_pressWatch)
{
    g_pressWatch = nullptr;
}

UnwatchedPresses::~UnwatchedPresses()
{
    g_pressWatch = m_watch;
}

}  // namespace roadkit
