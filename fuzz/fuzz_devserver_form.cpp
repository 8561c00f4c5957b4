// The development server's form parser on arbitrary bodies: it parses or
// refuses, and what it parses comes back the same when written out again
// with every value escaped.
#include "tools/devserver/core/ServerCommon.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::map<std::string, std::string> form;
    std::string why;
    if (!devserver::parseForm(body, form, why)) {
        if (why.empty())
            std::abort();
        return 0;
    }
    std::string again;
    for (const auto& field : form) {
        if (field.first.empty() || field.first.find_first_of("&=") != std::string::npos ||
            field.second.size() > body.size())
            std::abort();
        again += (again.empty() ? "" : "&") + field.first + "=";
        for (unsigned char c : field.second) {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            again += escaped;
        }
    }
    std::map<std::string, std::string> reread;
    if (!devserver::parseForm(again, reread, why) || reread != form)
        std::abort();
    return 0;
}
