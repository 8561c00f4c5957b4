// The SAX reader on arbitrary bytes: parsing ends, element starts and ends
// pair up while it succeeds, and every event's text is readable.
#include "engine/platform/CCSAXParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace engine;

namespace {

class Checker : public CCSAXDelegator {
public:
    void startElement(void*, const char* name, const char** attributes) override
    {
        names.push_back(std::strlen(name));
        for (const char** a = attributes; a && *a; a += 2)
            sum += std::strlen(a[0]) + (a[1] ? std::strlen(a[1]) : 0);
    }
    void endElement(void*, const char* name) override
    {
        if (names.empty() || names.back() != std::strlen(name))
            std::abort();
        names.pop_back();
    }
    void textHandler(void*, const char* text, int length) override
    {
        if (length < 0)
            std::abort();
        for (int i = 0; i < length; ++i)
            sum += (unsigned char)text[i];
    }

    std::vector<size_t> names;
    size_t sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    char* copy = static_cast<char*>(std::malloc(size ? size : 1));
    std::memcpy(copy, data, size);
    Checker checker;
    CCSAXReader reader;
    if (!reader.init("UTF-8"))
        std::abort();
    reader.attachDelegator(&checker);
    if (reader.parseBuffer(copy, int(size)) && !checker.names.empty())
        std::abort();  // a document that parsed closed every element
    std::free(copy);
    return 0;
}
