/*
 * Expands ErrorCodes.def into one constant array in the order of its entries, which callers take
 * whole or search by code in a linear scan, the first match winning.
 */
#include "tools/devserver/ErrorCodes.h"

namespace devserver {

namespace {

const ErrorCode kCodes[] = {
#define DEVSERVER_ERROR(Name, Code, Text) {#Name, Code, Text},
#include "tools/devserver/ErrorCodes.def"
#undef DEVSERVER_ERROR
};

}  // namespace

const ErrorCode* errorCodes(std::size_t& count)
{
    count = sizeof kCodes / sizeof kCodes[0];
    return kCodes;
}

const ErrorCode* findErrorCode(int code)
{
    for (const ErrorCode& entry : kCodes)
        if (entry.code == code)
            return &entry;
    return nullptr;
}

}  // namespace devserver
