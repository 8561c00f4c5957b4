#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

// The positions of the null members of a table of function pointers (a
// library opened on first use): a member its loader does not name stays null.
inline std::vector<size_t> emptyTableSlots(const void* table, size_t size)
{
    using Function = void (*)();
    std::vector<size_t> empty;
    if (size % sizeof(Function) != 0)
        return {size_t(-1)};  // not a table of function pointers only
    for (size_t i = 0; i < size / sizeof(Function); ++i) {
        Function slot = nullptr;
        std::memcpy(&slot, static_cast<const char*>(table) + i * sizeof slot, sizeof slot);
        if (!slot)
            empty.push_back(i);
    }
    return empty;
}
