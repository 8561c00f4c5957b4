#pragma once

// Tells the game analytics who plays: the account of the login reply, whether
// it is a visitor's, its name, the headquarters' `level` and the game server
// the player chose. Sent when the player's data arrives and again whenever the
// headquarters' level changes.
void reportPlayerAccount(int level);
