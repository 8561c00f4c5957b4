#pragma once

#include <cstdint>

namespace engine {

// A 64-bit FNV-1a hash of texts, for names of cached files and stamps that
// tell whether what they were made from has changed; not for security.
constexpr uint64_t kHashStart = 14695981039346656037ull;

// Adds `text` (null counts as empty) to `hash`, with a separator after it,
// so that "ab" then "c" and "a" then "bc" give different hashes.
uint64_t ccHashText(uint64_t hash, const char* text);

}  // namespace engine
