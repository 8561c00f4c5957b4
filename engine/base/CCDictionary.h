#ifndef ENGINE_BASE_CCDICTIONARY_H
#define ENGINE_BASE_CCDICTIONARY_H

#include <cstdint>
#include <string>

#include <uthash.h>

#include "engine/base/CCObject.h"

namespace engine {

class CCArray;
class CCString;
class CCDictionary;

// One key and its retained object. Owned by the dictionary.
class CCDictionaryEntry {
public:
    // The whole key text; empty for integer keys.
    const char* getStrKey() const { return m_sKey.c_str(); }
    const std::string& getStringKey() const { return m_sKey; }
    // The integer key; 0 for string keys.
    intptr_t getIntKey() const { return m_nKey; }
    CCObject* getObject() const { return m_pObject; }
    // Next entry in insertion order, or null.
    CCDictionaryEntry* next() const { return static_cast<CCDictionaryEntry*>(hh.next); }

    UT_hash_handle hh;

private:
    friend class CCDictionary;
    CCDictionaryEntry(const std::string& key, CCObject* object);
    CCDictionaryEntry(intptr_t key, CCObject* object);
    ~CCDictionaryEntry();
    CCDictionaryEntry(const CCDictionaryEntry&) = delete;
    CCDictionaryEntry& operator=(const CCDictionaryEntry&) = delete;

    std::string m_sKey;
    intptr_t m_nKey;
    CCObject* m_pObject;
};

// Reference-counted map from keys to retained objects, kept in insertion order.
// A dictionary holds either string keys or integer keys: once it has entries,
// keys of the other kind are refused (setObject) or not found (lookups). String
// keys are stored and compared whole; integer keys keep their full width, so a
// pointer can serve as a key.
class CCDictionary : public CCObject {
public:
    enum CCDictType { kCCDictUnknown = 0, kCCDictStr = 1, kCCDictInt = 2 };

    CCDictionary();
    ~CCDictionary() override;

    static CCDictionary* create();
    // A deep copy: every value is copied with copy().
    static CCDictionary* createWithDictionary(CCDictionary* other);
    // Property-list dictionary read from a file, autoreleased; empty when the
    // file is missing or is no property-list dictionary.
    static CCDictionary* createWithContentsOfFile(const char* fileName);
    // The same, returned with its creation reference; the caller releases it.
    static CCDictionary* createRetainedWithContentsOfFile(const char* fileName);

    unsigned int count() const;
    // New autoreleased array of CCString or CCInteger keys in insertion order;
    // null when empty. CCInteger keys carry the key narrowed to int.
    CCArray* allKeys();
    // Keys whose value is this very object; null when the dictionary is empty,
    // an empty array when no entry holds it.
    CCArray* allKeysForObject(CCObject* object);

    CCObject* objectForKey(const std::string& key);
    CCObject* objectForKey(intptr_t key);
    // The value when it is a CCString; otherwise a new autoreleased empty string.
    const CCString* valueForKey(const std::string& key);
    const CCString* valueForKey(intptr_t key);

    // The object is retained. Replacing a key's object moves the key to the end
    // of the insertion order; storing the same object again changes nothing.
    void setObject(CCObject* object, const std::string& key);
    void setObject(CCObject* object, intptr_t key);

    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(intptr_t key);
    // Each element of the array is a CCString key; stops at a null element.
    void removeObjectsForKeys(CCArray* keys);
    void removeEntry(CCDictionaryEntry* entry);
    void removeAllObjects();

    // First entry in insertion order, or null.
    CCDictionaryEntry* firstEntry() const { return m_pElements; }
    CCDictType getDictType() const { return m_eDictType; }

    CCObject* copyWithZone(CCZone* zone) override;

private:
    bool acceptsKind(CCDictType kind);
    CCDictionaryEntry* findEntry(const std::string& key) const;
    CCDictionaryEntry* findEntry(intptr_t key) const;
    void appendEntry(CCDictionaryEntry* entry);
    void replaceEntry(CCDictionaryEntry* old, CCDictionaryEntry* replacement);
    // The body both setObject overloads share.
    template <typename Key> void storeObject(CCObject* object, const Key& key, CCDictType kind);

    CCDictionaryEntry* m_pElements;
    CCDictType m_eDictType;
};

}  // namespace engine

// Walks the entries of a dictionary (null-safe) in insertion order; entry is a
// CCDictionaryEntry*. Entries must not be added or removed inside the loop.
#define CCDICT_FOREACH(dict, entry)                                                                          \
    for ((entry) = (dict) ? (dict)->firstEntry() : nullptr; (entry); (entry) = (entry)->next())

#endif
