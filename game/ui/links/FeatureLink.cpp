/*
 * Logs one line for an unavailable operation and answers false.
 */
#include "game/ui/links/FeatureLink.h"

#include "engine/base/CCCommon.h"

bool FeatureLink::notAvailable(const char* feature, const char* operation)
{
    engine::CCConsoleLog("%s: %s is not available", feature, operation);
    return false;
}
