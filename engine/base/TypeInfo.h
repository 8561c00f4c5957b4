#ifndef ENGINE_BASE_TYPEINFO_H
#define ENGINE_BASE_TYPEINFO_H

#include <cstdint>

namespace engine {

// Hash of a type name used to tell engine classes apart without RTTI lookups:
// start at 0; for each byte, multiply by 16777619 (32-bit wrap-around), then
// XOR the byte upper-cased.
inline uint32_t typeNameHash(const char* name)
{
    uint32_t hash = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); p && *p; ++p) {
        unsigned char c = *p;
        if (c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 'a' + 'A');
        hash = (hash * 16777619u) ^ c;
    }
    return hash;
}

// Interface of classes that report a type hash.
class TypeInfo {
public:
    virtual uint32_t typeHash() const = 0;

protected:
    ~TypeInfo() = default;
};

}  // namespace engine

#endif
