#pragma once
// Passwords as the server keeps them: never the password itself, a slow
// salted hash of it (PBKDF2 with HMAC-SHA-256, OpenSSL's), written in one
// field with its algorithm, its iterations and its salt, so a later server
// can raise the iterations and still check the hashes of earlier ones:
//   pbkdf2-sha256$<iterations>$<salt, hex>$<hash, hex>

#include <string>

namespace devserver {

// Iterations of a new hash: a login costs the server a few tens of
// milliseconds, little beside a round trip, while each guess at a stolen
// store costs as much.
constexpr int kPasswordHashIterations = 50000;

// The kept form of `password`, with a fresh random salt. Empty when the
// system gives no random bytes or the hash fails.
std::string hashPassword(const std::string& password, int iterations = kPasswordHashIterations);
// The kept form of a password the content's accounts name in clear (they
// are the tests' and the roads' own, public in content/accounts.json),
// hashed once a process for each count of iterations: every server a test
// starts and every reset makes those accounts again. Empty for an empty
// password (an account without one).
std::string keptContentPassword(const std::string& password, int iterations = kPasswordHashIterations);
// The kept form a login by an unknown address is checked against, so that
// it costs as much as a wrong password: the empty password's, hashed once a
// process for each count of iterations.
std::string keptUnknownPassword(int iterations = kPasswordHashIterations);
// Whether `kept` is a kept form (hashPassword's), not a password in clear.
bool isPasswordHash(const std::string& kept);
// Whether `password` is the one `kept` was made from, compared in constant
// time. False for anything that is no kept form.
bool passwordMatches(const std::string& password, const std::string& kept);

}  // namespace devserver
