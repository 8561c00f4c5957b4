/*
 * Maps hub tags to layouts, loads the sub-panels onto the hub and turns the player's server data
 * into display text. The tag carries through the whole opening: it picks the file, the class, the
 * z order and the tag the panel is later found by.
 */
#include "game/arena/shared/ArenaHub.h"

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/scene/CCNode.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelOver.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

const char* ArenaHub::subPanelFile(int tag)
{
    switch (tag) {
    case kMatchTag:
        return "arena_match.ccbi";
    case kLeagueTag:
        return "arena_league.ccbi";
    case kChallengeTag:
        return "arena_challenge.ccbi";
    default:
        return nullptr;
    }
}

CCNode* ArenaHub::openSubPanel(CCNode* hub, int tag, CCObject* owner)
{
    const char* file = subPanelFile(tag);
    if (!hub || !file)
        return nullptr;
    // Indexed by tag, so the order must match the enum; subPanelFile has already refused any tag
    // outside 0 to 2.
    static const char* const classes[] = {"CMArenaMatch", "CMArenaLeague", "CMArenaChallenge"};
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    registerPanelLoader(library, classes[tag]);
    CCNode* panel = loadCCBPanel(file, owner, library, nullptr);
    addPage(hub, panel, tag, tag);
    return panel;
}

const JsonValue& arenaPlayer()
{
    // The cast selects the const lookups for whatever is read through the result.
    return static_cast<const JsonValue&>(DatModule::sharedDatModule()->_userDataServer);
}

double arenaNumber(const JsonValue& value)
{
    return value.holdsInt() ? value.intOrZero() : value.doubleOrZero();
}

std::string leagueRecordText(const JsonValue& arena)
{
    // The formatter takes a fraction: a rate of 80 becomes 0.8 and prints as 80.00%.
    const float rate = static_cast<float>(arenaNumber(arena["rate"]));
    return std::to_string(arena["success"].intOrZero()) + getLocalizedString("item_hint_128") + " " +
        std::to_string(arena["failure"].intOrZero()) + getLocalizedString("item_hint_129") + " (" +
        formatPercent(rate / 100, 2) + ")";
}

std::string payoffText(double payoff, double now)
{
    return getLocalizedString("item_hint_125") + formatDuration(payoff - now, 1);
}
