// The development server's request gathering on arbitrary bytes, read as the
// connection thread reads a socket: never more than the gatherer has room
// for. However the bytes are cut into reads, the gatherer ends in the same
// state holding the same request, and it never holds more than its limits.
//
// The first byte picks the size of the reads, the second the body limit.
#include "tools/devserver/core/RequestGatherer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using devserver::RequestGatherer;

namespace {

struct Outcome {
    RequestGatherer::State state;
    std::string bytes;
    size_t taken;
};

Outcome gather(const char* data, size_t size, size_t piece, size_t limit)
{
    RequestGatherer gatherer(limit);
    size_t at = 0;
    while (at < size && gatherer.state() == RequestGatherer::State::NeedMore) {
        const size_t room = gatherer.room();
        if (room == 0)
            std::abort();
        const size_t n = std::min({piece, room, size - at});
        gatherer.add(data + at, n);
        at += n;
        if (!gatherer.headWhole() && gatherer.state() == RequestGatherer::State::NeedMore &&
            gatherer.bytes().size() > RequestGatherer::kMaxHead)
            std::abort();
        if (gatherer.headWhole() && gatherer.bodyBytes() > gatherer.bytes().size())
            std::abort();
    }
    if (gatherer.state() != RequestGatherer::State::NeedMore && gatherer.room() != 0)
        std::abort();
    // Taken twice would be a second "100 Continue".
    if (gatherer.takeContinue() && gatherer.takeContinue())
        std::abort();
    return Outcome {gatherer.state(), gatherer.bytes(), at};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t piece = size_t(data[0]) + 1;
    const size_t limit = size_t(data[1]) * 16;
    const char* request = reinterpret_cast<const char*>(data + 2);
    size -= 2;
    const Outcome cut = gather(request, size, piece, limit);
    const Outcome bytewise = gather(request, size, 1, limit);
    const Outcome whole = gather(request, size, size + 1, limit);
    // Reads of one byte stop at the first byte that settles the request;
    // larger reads may take more with it, which is kept but never read.
    if (cut.state != bytewise.state || whole.state != bytewise.state)
        std::abort();
    if (cut.bytes.compare(0, bytewise.bytes.size(), bytewise.bytes) != 0 ||
        whole.bytes.compare(0, bytewise.bytes.size(), bytewise.bytes) != 0)
        std::abort();
    return 0;
}
