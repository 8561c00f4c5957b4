#include "engine/base/CCSharedLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/CCCommon.h"

namespace engine {

namespace {

std::mutex g_refusedMutex;
std::vector<std::string> g_refused;  // under g_refusedMutex

bool refused(const char* soname)
{
    std::lock_guard<std::mutex> lock(g_refusedMutex);
    for (const std::string& name : g_refused) {
        if (name == soname)
            return true;
    }
    return false;
}

// The preparation threads not yet waited for. Kept for the whole process
// (never destroyed), so that a wait at any point of the exit finds them.
std::mutex& preparationsMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::vector<std::thread>& preparations()  // under preparationsMutex()
{
    static std::vector<std::thread>* threads = new std::vector<std::thread>;
    return *threads;
}

}  // namespace

void ccPrepareLibraryInBackground(std::function<void()> work)
{
    std::lock_guard<std::mutex> lock(preparationsMutex());
    preparations().emplace_back(std::move(work));
}

void ccWaitForLibraryPreparations()
{
    std::vector<std::thread> running;
    {
        std::lock_guard<std::mutex> lock(preparationsMutex());
        running.swap(preparations());
    }
    for (std::thread& thread : running)
        thread.join();
}

void ccRefuseSharedLibrary(const char* soname)
{
    std::lock_guard<std::mutex> lock(g_refusedMutex);
    g_refused.push_back(soname);
}

bool ccLoadSharedLibrary(const char* soname, const CCLibrarySymbol* symbols, size_t count, const char* user)
{
    if (refused(soname)) {
        CCConsoleLog("%s: cannot open %s (refused by a test)", user, soname);
        return false;
    }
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
