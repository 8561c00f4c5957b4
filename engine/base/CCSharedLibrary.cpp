#include "engine/base/CCSharedLibrary.h"

#include <dlfcn.h>

#include <vector>

#include "engine/base/CCCommon.h"

namespace engine {

bool ccLoadSharedLibrary(const char* soname, const CCLibrarySymbol* symbols, size_t count, const char* user)
{
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        CCConsoleLog("%s: cannot open %s (%s)", user, soname, dlerror());
        return false;
    }
    std::vector<void*> found(count, nullptr);
    for (size_t i = 0; i < count; ++i) {
        found[i] = dlsym(library, symbols[i].name);
        if (!found[i]) {
            CCConsoleLog("%s: %s has no %s", user, soname, symbols[i].name);
            dlclose(library);
            return false;
        }
    }
    // The library stays open for the rest of the process: its functions are
    // kept in the slots.
    for (size_t i = 0; i < count; ++i)
        *symbols[i].slot = found[i];
    return true;
}

}  // namespace engine
