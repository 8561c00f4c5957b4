// vm-layout: turns a JSON layout description into a binary layout file.
#include "tools/layout/LayoutWriter.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

// Returns 2 for a wrong argument count, 1 when reading, encoding or writing fails, and 0 on
// success.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr,
            "usage: vm-layout IN.json OUT.ccbi\n"
            "IN.json may be - for standard input. The JSON form is described in\n"
            "tools/layout/README.md.\n");
        return 2;
    }
    std::string json;
    const std::string input = argv[1];
    if (input == "-") {
        // Stream buffer iterators keep white space, which >> would skip.
        json.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        // Binary mode passes the bytes on without line-end translation.
        std::ifstream stream(input, std::ios::binary);
        if (!stream) {
            std::fprintf(stderr, "vm-layout: cannot read %s\n", input.c_str());
            return 1;
        }
        std::ostringstream text;
        text << stream.rdbuf();
        json = text.str();
    }
    std::string error;
    // Errors carry the place in the description or the file concerned, so only the program's name
    // is added.
    if (!layoutwriter::writeLayoutFile(json, argv[2], &error)) {
        std::fprintf(stderr, "vm-layout: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
