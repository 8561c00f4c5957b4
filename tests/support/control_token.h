#pragma once
// The control token every test and benchmark hands a development server it
// starts (DevServerOptions::controlToken, --control-token or
// VM_CONTROL_TOKEN), and the header line a control post carries it in.
#include "game/foundation/net/ControlHeader.h"

#include <string>

namespace vmtest {

constexpr const char kControlToken[] = "test-control-token-0123456789";

inline std::string controlTokenLine(const std::string& token = kControlToken)
{
    return std::string(kControlTokenHeader) + ": " + token;
}

}  // namespace vmtest
