// A folder of the fuzz process's own under /tmp, made on first use and
// removed with everything in it when the process ends by exit() (libFuzzer
// ends a timed or counted run so, which runs static destructors): a long
// fuzzing campaign starts thousands of processes and must not leave one
// folder behind each. A process stopped by a finding keeps its folder, beside
// the crash it may explain.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace fuzzground {

// The folder's path without a trailing slash; "" when it cannot be made.
// `prefix` names the folder the first time only.
inline const std::string& processFolder(const char* prefix)
{
    struct Folder {
        std::string path;
        ~Folder()
        {
            std::error_code ignored;
            if (!path.empty())
                std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder = [prefix] {
        std::string pattern = std::string("/tmp/") + prefix + ".XXXXXX";
        Folder made;
        if (mkdtemp(&pattern[0]))
            made.path = pattern;
        return made;
    }();
    return folder.path;
}

}  // namespace fuzzground
