#pragma once
// The control token every test and benchmark hands a development server it
// starts (DevServerOptions::controlToken, --control-token or
// VM_CONTROL_TOKEN), the header line a control post carries it in, and the
// iterations of the password hashes of the servers tests log in to.
#include "game/foundation/net/ControlHeader.h"

#include <string>

namespace vmtest {

constexpr const char kControlToken[] = "test-control-token-0123456789";

// DevServerOptions::passwordHashIterations of the servers tests log in to:
// the hash and its check run as they do at the server's own count, while a
// login costs a fiftieth of the checked allocations. One test keeps the
// server's count (PlayerStoreSecrets.TheFilesArePrivateAndPasswordsKeptAsSaltedHashes).
constexpr int kTestPasswordHashIterations = 1000;

inline std::string controlTokenLine(const std::string& token = kControlToken)
{
    return std::string(kControlTokenHeader) + ": " + token;
}

}  // namespace vmtest
