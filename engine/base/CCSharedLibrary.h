#pragma once

#include <cstddef>
#include <functional>

namespace engine {

// One function to look up in a shared library, and where its address goes.
struct CCLibrarySymbol {
    const char* name;
    void** slot;
};

// Opens `soname` and fills every slot, for libraries the program needs only
// once a feature is first used (sound, the network), so that loading them
// does not delay the first frame. All or nothing: when the library or one
// function is missing, no slot is written, the library is closed again, one
// line naming `user` is logged and the result is false.
bool ccLoadSharedLibrary(const char* soname, const CCLibrarySymbol* symbols, size_t count, const char* user);

// For tests of what a feature does when its library is not installed: from
// now on `soname` counts as missing. Call it before the feature first loads
// the library (each loader opens its library once per process).
void ccRefuseSharedLibrary(const char* soname);

// Readies a library ahead of its first use (loading it, starting it,
// seeding it) on a thread of its own, so the caller does not wait. The
// process must not end while one runs: a library's exit handlers would tear
// down what the thread is using. ccWaitForLibraryPreparations waits for
// every one started; the program calls it before it returns from main.
void ccPrepareLibraryInBackground(std::function<void()> work);
void ccWaitForLibraryPreparations();

// The address of a function slot, as the table above takes it.
template <typename F> void** ccSymbolSlot(F* slot)
{
    return reinterpret_cast<void**>(slot);
}

}  // namespace engine
