#pragma once

#include <string>

namespace vmtest {

// The account and game-server logins the game flow does, against the
// development server at `baseUrl`, their replies stored in the data module
// where the network module reads them. Fails the test (fatally) when a
// login is refused.
void logInToDevServer(const std::string& baseUrl);

}  // namespace vmtest
