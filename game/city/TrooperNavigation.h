#pragma once

// Provides the loaders of the entry dialogs and the troop tree panel by class
// name, and installs the link through which the samurai detail panel hands
// over to the troop tree (game/ui/links/TrooperLink.h). The city's
// registration function calls it.
void registerTrooperNavigation();
