// vm-hot-content CONTENT_DIR HOT_DIR SEED_DIR: the development server's
// hot-update files and the game's shipped seed of them.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/devserver/hotcontent/HotUpdateContent.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: vm-hot-content CONTENT_DIR HOT_DIR SEED_DIR\n");
        return 2;
    }
    std::string error;
    std::vector<std::string> written;
    if (!hotcontent::writeHotUpdateContent(argv[1], argv[2], argv[3], &error, &written)) {
        std::fprintf(stderr, "vm-hot-content: %s\n", error.c_str());
        return 1;
    }
    std::printf("vm-hot-content: %zu files in %s\n", written.size(), argv[2]);
    return 0;
}
