#pragma once
// The one table of the codes gateway handlers refuse with (ErrorCodes.def):
// kError<Name> for each, and the list for the tests that hold every code to
// its string-table row.

#include <cstddef>

namespace devserver {

#define DEVSERVER_ERROR(Name, Code, Text) constexpr int kError##Name = Code;
#include "tools/devserver/ErrorCodes.def"
#undef DEVSERVER_ERROR

struct ErrorCode {
    const char* name;
    int code;
    const char* text;  // the "sys_error<code>" row of the string table
};

// Every code of ErrorCodes.def, in its order.
const ErrorCode* errorCodes(std::size_t& count);
// The entry of `code`; null for a code the table does not hold.
const ErrorCode* findErrorCode(int code);

}  // namespace devserver
