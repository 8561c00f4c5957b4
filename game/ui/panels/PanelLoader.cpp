/*
 * Settles who owns a new panel's first reference after init.
 */
#include "game/ui/panels/PanelLoader.h"

bool finishPanel(engine::CCObject* panel, bool initialised)
{
    if (initialised)
        panel->autorelease();
    else
        panel->release();
    return initialised;
}
