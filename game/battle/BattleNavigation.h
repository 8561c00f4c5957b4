#pragma once

// What the battle offers the other features: the loaders of its panels by
// class name ("BMMain", "BMResult", "CMLevelList", "CMLevelSweep",
// "CMResult", "CMLevelMain", "CMStart", "CMSweepAttack") and the campaign's
// link (BattleLinks). The battle and level scenes' factories are installed
// by the game flow.
void registerBattleNavigation();
