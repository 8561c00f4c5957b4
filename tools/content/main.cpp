// vm-content: writes the game's resource tree from the descriptions in a
// content folder (see content/README.md).
#include "tools/content/GameContent.h"

#include <cstdio>
#include <string>
#include <vector>

// Checks the argument count, hands both folders to writeGameContent() and reports the outcome: the
// number of files goes to standard output, usage and faults to standard error. The exit status
// tells a calling script the cases apart: 0 written, 1 failed, 2 wrong usage.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr,
            "usage: vm-content CONTENT_DIR OUT_DIR\n"
            "Writes the pictures, sounds, tables and layout files that the descriptions\n"
            "in CONTENT_DIR name into OUT_DIR, and removes those an earlier run wrote\n"
            "there that no description names any more.\n");
        return 2;
    }
    std::string error;
    std::vector<std::string> written;
    if (!content::writeGameContent(argv[1], argv[2], &error, &written)) {
        std::fprintf(stderr, "vm-content: %s\n", error.c_str());
        return 1;
    }
    std::printf("vm-content: %zu files in %s\n", written.size(), argv[2]);
    return 0;
}
