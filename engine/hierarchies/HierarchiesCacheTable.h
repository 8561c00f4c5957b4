#ifndef ENGINE_HIERARCHIES_HIERARCHIESCACHETABLE_H
#define ENGINE_HIERARCHIES_HIERARCHIESCACHETABLE_H

// Private helper of the hierarchical caches: a hash table from file name to
// an owned value with a count of its users. Each entry owns a copy of its
// key; names are compared as whole texts, with no path normalisation.

#include <cstring>

#include <uthash.h>

namespace engine {
namespace hierarchies_detail {

template <class Value> struct CacheEntry {
    char* key = nullptr;
    int referenceCount = 0;
    Value* value = nullptr;
    UT_hash_handle hh;
};

template <class Value> class CacheTable {
public:
    using Entry = CacheEntry<Value>;

    CacheTable() = default;
    ~CacheTable() { clear(); }
    CacheTable(const CacheTable&) = delete;
    CacheTable& operator=(const CacheTable&) = delete;

    Entry* find(const char* key) const
    {
        if (!key)
            key = "";
        Entry* entry = nullptr;
        HASH_FIND(hh, m_head, key, static_cast<unsigned>(std::strlen(key)), entry);
        return entry;
    }

    // A new entry with count 1 that takes `value` over.
    Entry* add(const char* key, Value* value)
    {
        if (!key)
            key = "";
        Entry* entry = new Entry();
        const size_t length = std::strlen(key);
        entry->key = new char[length + 1];
        std::memcpy(entry->key, key, length + 1);
        entry->referenceCount = 1;
        entry->value = value;
        HASH_ADD_KEYPTR(hh, m_head, entry->key, static_cast<unsigned>(length), entry);
        return entry;
    }

    void remove(Entry* entry)
    {
        HASH_DEL(m_head, entry);
        delete[] entry->key;
        delete entry->value;
        delete entry;
    }

    // Drops one user of the name's entry; the entry goes with its last user
    // (a count already at 1 or below). A name without entry changes nothing.
    void release(const char* key)
    {
        Entry* entry = find(key);
        if (!entry)
            return;
        if (entry->referenceCount-- <= 1)
            remove(entry);
    }

    void clear()
    {
        Entry *entry = nullptr, *next = nullptr;
        HASH_ITER(hh, m_head, entry, next)
        {
            remove(entry);
        }
    }

    unsigned int count() const { return HASH_COUNT(m_head); }

private:
    Entry* m_head = nullptr;
};

}  // namespace hierarchies_detail
}  // namespace engine

#endif
