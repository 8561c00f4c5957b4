#ifndef ENGINE_BASE_DESKTOP_CCFILEUTILSDESKTOP_H
#define ENGINE_BASE_DESKTOP_CCFILEUTILSDESKTOP_H

#include <string>

namespace engine {

// Where the desktop edition keeps its read-only resources (the application
// bundle of the game) and where it may write.
class CCFileUtilsDesktop {
public:
    // The resource root, ending in "/". By default the "res" folder beside
    // the executable.
    static std::string resourceRoot();
    // Points the resource root at another folder ("/" is appended when
    // missing); the empty text restores the default.
    static void setResourceRoot(const std::string& directory);

    // The writable folder, ending in "/". By default SDL's preference path of
    // the application (created when missing).
    static std::string writablePath();
    // Points the writable folder elsewhere ("/" appended when missing); the
    // empty text restores the default.
    static void setWritablePath(const std::string& directory);

    // Bundle lookup: the full path of the file or folder `name` in `directory`
    // (relative to the resource root, may be empty), or the empty text when
    // there is none. An absolute `name` is looked up as it is, every time.
    static std::string bundlePathForResource(const std::string& name, const std::string& directory);
    // The same for a name without extension and its type ("plist"; empty for none).
    static std::string bundlePathForResource(
        const std::string& name, const std::string& type, const std::string& directory);
    // With `remember` on, each bundle answer is looked up once and kept until
    // the root changes, forgetBundleLookups is called or this is called
    // again: for a bundle nothing writes into while the game runs. Off by
    // default.
    static void rememberBundleLookups(bool remember);
    static void forgetBundleLookups();
    // 0 while lookups are not remembered; otherwise a number that changes
    // whenever the remembered answers are dropped, so that what was worked
    // out from them can be dropped too.
    static unsigned bundleLookupsGeneration();
};

}  // namespace engine

#endif
