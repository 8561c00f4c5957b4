#pragma once

// The work on the rows of the store's migration steps (PlayerStoreSchema.cpp's
// table of steps): each runs inside its step's transaction and changes the
// rows in place, so what it replaces goes with the step's commit.

#include <string>

struct sqlite3;

namespace devserver {

// Version 1 -> 2: the passwords kept in clear become salted hashes.
bool hashClearPasswords(sqlite3* db, std::string& why);
// Version 2 -> 3: the session ids, the device ids and the social and
// channel tokens become their digests (keptDigest).
bool digestKeptSecrets(sqlite3* db, std::string& why);

}  // namespace devserver
