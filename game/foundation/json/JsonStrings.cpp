// Per-thread stacks of released long strings, reused by the strings the kit
// makes next.
#include "game/foundation/json/JsonDetail.h"

#include <cstdlib>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

namespace JsonBox {
namespace detail {

namespace {

// A string object kept whole (its buffer with it) in raw storage, so that the
// stacks stay trivially destructible.
struct StringSlot {
    alignas(std::string) unsigned char bytes[sizeof(std::string)];
    std::string* get() noexcept { return std::launder(static_cast<std::string*>(static_cast<void*>(bytes))); }
};

struct Stack {
    StringSlot* slots;
    std::size_t size;
    std::size_t capacity;
};

// Trivially destructible, so it stays usable while other thread-local objects
// are destroyed at thread exit; `ended` is set once the thread's stacks are
// gone and strings are then freed as they come.
struct StringCache {
    Stack stacks[kStringClasses];
    std::size_t heldBytes;
    bool armed;
    bool ended;
};
static_assert(std::is_trivially_destructible<StringCache>::value, "usable at thread exit");
thread_local StringCache tCache;

void freeStack(Stack& stack) noexcept
{
    for (std::size_t k = 0; k < stack.size; ++k)
        stack.slots[k].get()->~basic_string();
    std::free(stack.slots);
    stack = Stack {nullptr, 0, 0};
}

struct CacheEnd {
    ~CacheEnd()
    {
        for (Stack& stack : tCache.stacks)
            freeStack(stack);
        tCache.heldBytes = 0;
        tCache.ended = true;
    }
    void arm() { }
};
thread_local CacheEnd tCacheEnd;

bool grow(Stack& stack) noexcept
{
    const std::size_t capacity = stack.capacity ? stack.capacity * 2 : 64;
    auto* slots = static_cast<StringSlot*>(std::malloc(capacity * sizeof(StringSlot)));
    if (!slots)
        return false;
    for (std::size_t k = 0; k < stack.size; ++k) {
        std::string* from = stack.slots[k].get();
        new (slots[k].bytes) std::string(std::move(*from));
        from->~basic_string();
    }
    std::free(stack.slots);
    stack.slots = slots;
    stack.capacity = capacity;
    return true;
}

}  // namespace

void newCachedString(void* at, const char* data, std::size_t length, std::size_t room)
{
    if (room > kLargestCachedCapacity) {
        std::string made;
        made.reserve(room);
        made.assign(data, length);
        new (at) std::string(std::move(made));
        return;
    }
    const std::size_t cls = classToFit(room);
    Stack& stack = tCache.stacks[cls];
    std::string* s;
    if (stack.size > 0) {
        std::string* cached = stack.slots[--stack.size].get();
        tCache.heldBytes -= heldBytesOf(cached->capacity());
        s = new (at) std::string(std::move(*cached));
        cached->~basic_string();
        // The next one of the class is written soon, and released buffers
        // have mostly left the caches by then.
        if (stack.size > 0)
            __builtin_prefetch(stack.slots[stack.size - 1].get()->data(), 1);
    } else {
        // Made at the class's capacity (filling gives exactly that much), so
        // that once released it fits every request of its class.
        s = new (at) std::string(classCapacity(cls), '\0');
    }
    s->assign(data, length);
}

void keepOrFreeString(std::string& s) noexcept
{
    const std::size_t capacity = s.capacity();
    StringCache& cache = tCache;
    // dropString sends only strings of the smallest class's capacity or more.
    if (capacity <= kLargestCachedCapacity && !cache.ended &&
        cache.heldBytes + heldBytesOf(capacity) <= kCachedStringBytes) {
        Stack& stack = cache.stacks[classWithin(capacity)];
        if (stack.size < stack.capacity || grow(stack)) {
            if (!cache.armed) {
                tCacheEnd.arm();
                cache.armed = true;
            }
            new (stack.slots[stack.size++].bytes) std::string(std::move(s));
            cache.heldBytes += heldBytesOf(capacity);
        }
    }
    s.~basic_string();
}

std::size_t cachedStringBytes() noexcept
{
    return tCache.heldBytes;
}

}  // namespace detail
}  // namespace JsonBox
