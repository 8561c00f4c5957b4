#pragma once

// What the battle offers the other features: the loaders of its panels by
// class name ("BMMain", "BMResult"). The battle scene's factory is
// installed by the game flow.
void registerBattleNavigation();
