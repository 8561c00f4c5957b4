/*
 * Maps string or integer keys to retained objects through a uthash table, with one key kind at a
 * time. Each setObject goes through storeObject, which checks the kind, looks for an existing
 * entry and then appends or replaces. An entry retains its object when built but does not release
 * it when deleted; removeEntry does that, so entries in the table must be taken out through it.
 * Lookups return borrowed pointers that the dictionary may release on a later change.
 */
#include "engine/base/CCDictionary.h"

#include "engine/base/CCArray.h"
#include "engine/base/CCInteger.h"
#include "engine/base/CCString.h"

namespace engine {

CCDictionaryEntry::CCDictionaryEntry(const std::string& key, CCObject* object)
    : hh(), m_sKey(key), m_nKey(0), m_pObject(object)
{
    m_pObject->retain();
}

CCDictionaryEntry::CCDictionaryEntry(intptr_t key, CCObject* object) : hh(), m_nKey(key), m_pObject(object)
{
    m_pObject->retain();
}

// The object is not released here; removeEntry does so after the entry is gone.
CCDictionaryEntry::~CCDictionaryEntry() = default;

CCDictionary::CCDictionary() : m_pElements(nullptr), m_eDictType(kCCDictUnknown)
{ }

CCDictionary::~CCDictionary()
{
    removeAllObjects();
}

CCDictionary* CCDictionary::create()
{
    CCDictionary* dict = new CCDictionary();
    dict->autorelease();
    return dict;
}

CCDictionary* CCDictionary::createWithDictionary(CCDictionary* other)
{
    if (!other)
        return nullptr;
    CCDictionary* dict = static_cast<CCDictionary*>(other->copy());
    dict->autorelease();
    return dict;
}

unsigned int CCDictionary::count() const
{
    return m_pElements ? HASH_COUNT(m_pElements) : 0;
}

// Returns null rather than an empty array when there are no entries, so callers must check before
// walking the result.
CCArray* CCDictionary::allKeys()
{
    const unsigned int n = count();
    if (n == 0)
        return nullptr;
    CCArray* keys = CCArray::createWithCapacity(n);
    for (CCDictionaryEntry* entry = m_pElements; entry; entry = entry->next()) {
        if (m_eDictType == kCCDictStr)
            keys->addObject(CCString::create(entry->m_sKey));
        else
            keys->addObject(CCInteger::create(static_cast<int>(entry->m_nKey)));
    }
    return keys;
}

// Matches by pointer, not by isEqual. An empty dictionary gives null, but a filled one without a
// match gives an empty array.
CCArray* CCDictionary::allKeysForObject(CCObject* object)
{
    if (count() == 0)
        return nullptr;
    CCArray* keys = CCArray::create();
    for (CCDictionaryEntry* entry = m_pElements; entry; entry = entry->next()) {
        if (entry->m_pObject != object)
            continue;
        if (m_eDictType == kCCDictStr)
            keys->addObject(CCString::create(entry->m_sKey));
        else
            keys->addObject(CCInteger::create(static_cast<int>(entry->m_nKey)));
    }
    return keys;
}

CCDictionaryEntry* CCDictionary::findEntry(const std::string& key) const
{
    // The kind is checked because the table compares raw key bytes; a lookup of the other kind
    // finds nothing. Passing the length explicitly lets string keys contain zero bytes.
    if (!m_pElements || m_eDictType != kCCDictStr)
        return nullptr;
    CCDictionaryEntry* found = nullptr;
    HASH_FIND(hh, m_pElements, key.data(), static_cast<unsigned>(key.size()), found);
    return found;
}

CCDictionaryEntry* CCDictionary::findEntry(intptr_t key) const
{
    if (!m_pElements || m_eDictType != kCCDictInt)
        return nullptr;
    CCDictionaryEntry* found = nullptr;
    HASH_FIND(hh, m_pElements, &key, static_cast<unsigned>(sizeof(key)), found);
    return found;
}

CCObject* CCDictionary::objectForKey(const std::string& key)
{
    CCDictionaryEntry* entry = findEntry(key);
    return entry ? entry->m_pObject : nullptr;
}

CCObject* CCDictionary::objectForKey(intptr_t key)
{
    CCDictionaryEntry* entry = findEntry(key);
    return entry ? entry->m_pObject : nullptr;
}

namespace {

// An absent key and an object that is not a CCString end the same way, since dynamic_cast gives
// null for both; callers cannot tell them apart from an empty string.
const CCString* asStringOrEmpty(CCObject* object)
{
    if (const CCString* string = dynamic_cast<const CCString*>(object))
        return string;
    return CCString::create(std::string());
}

}  // namespace

const CCString* CCDictionary::valueForKey(const std::string& key)
{
    return asStringOrEmpty(objectForKey(key));
}

const CCString* CCDictionary::valueForKey(intptr_t key)
{
    return asStringOrEmpty(objectForKey(key));
}

// Must succeed before an entry is looked up or appended, since both choose the key form by
// m_eDictType. Once a string dictionary has been emptied, it takes an integer key and switches
// kind.
bool CCDictionary::acceptsKind(CCDictType kind)
{
    // An empty dictionary may change its key kind; a filled one keeps it, since
    // keys of the two kinds are not comparable.
    if (m_pElements && m_eDictType != kind) {
        CCConsoleLog("dictionary key of the other kind refused");
        return false;
    }
    m_eDictType = kind;
    return true;
}

// uthash stores a pointer to the key, not a copy, so the key must live inside the entry and stay
// unchanged while the entry is in the table. The macro does not look for duplicates; callers must
// make sure the key is free.
void CCDictionary::appendEntry(CCDictionaryEntry* entry)
{
    if (m_eDictType == kCCDictStr)
        HASH_ADD_KEYPTR(
            hh, m_pElements, entry->m_sKey.data(), static_cast<unsigned>(entry->m_sKey.size()), entry);
    else
        HASH_ADD_KEYPTR(hh, m_pElements, &entry->m_nKey, static_cast<unsigned>(sizeof(entry->m_nKey)), entry);
}

void CCDictionary::replaceEntry(CCDictionaryEntry* old, CCDictionaryEntry* replacement)
{
    // Keep the old object alive until the new entry is in place: it may own
    // the new object or the key.
    CCObject* oldObject = old->m_pObject;
    oldObject->retain();
    // The old entry goes first, as appending would otherwise leave two entries with the same key.
    // uthash keeps insertion order, so the replaced key moves to the end.
    removeEntry(old);
    appendEntry(replacement);
    oldObject->release();
}

template <typename Key> void CCDictionary::storeObject(CCObject* object, const Key& key, CCDictType kind)
{
    if (!object) {
        CCConsoleLog("a null object cannot be stored in a dictionary");
        return;
    }
    if (!acceptsKind(kind))
        return;
    CCDictionaryEntry* existing = findEntry(key);
    // Storing the same object again changes nothing: the entry keeps its place and its single
    // reference.
    if (existing && existing->m_pObject == object)
        return;
    // Built before the old entry is removed, so the key is copied and the new object retained
    // while both are certain to exist.
    CCDictionaryEntry* entry = new CCDictionaryEntry(key, object);
    if (existing)
        replaceEntry(existing, entry);
    else
        appendEntry(entry);
}

void CCDictionary::setObject(CCObject* object, const std::string& key)
{
    storeObject(object, key, kCCDictStr);
}

void CCDictionary::setObject(CCObject* object, intptr_t key)
{
    storeObject(object, key, kCCDictInt);
}

void CCDictionary::removeObjectForKey(const std::string& key)
{
    if (CCDictionaryEntry* entry = findEntry(key))
        removeEntry(entry);
}

void CCDictionary::removeObjectForKey(intptr_t key)
{
    if (CCDictionaryEntry* entry = findEntry(key))
        removeEntry(entry);
}

void CCDictionary::removeObjectsForKeys(CCArray* keys)
{
    if (!keys)
        return;
    for (unsigned int i = 0; i < keys->count(); ++i) {
        CCObject* key = keys->data->items[i];
        if (!key)
            break;
        if (const CCString* text = dynamic_cast<const CCString*>(key))
            removeObjectForKey(text->getString());
    }
}

// Deletes the entry but saves its object pointer first. The release comes last because it may run
// a destructor that uses this dictionary, which by then no longer contains the entry.
void CCDictionary::removeEntry(CCDictionaryEntry* entry)
{
    if (!entry)
        return;
    HASH_DEL(m_pElements, entry);
    CCObject* object = entry->m_pObject;
    delete entry;
    object->release();
}

void CCDictionary::removeAllObjects()
{
    // Takes the head afresh each time instead of following next(), because a release may change
    // the table. uthash sets the head to null when the last entry goes, which ends the loop.
    while (m_pElements)
        removeEntry(m_pElements);
}

// The result carries a reference the caller must give up, as createWithDictionary does with
// autorelease().
CCObject* CCDictionary::copyWithZone(CCZone* zone)
{
    CC_UNUSED_PARAM(zone);
    CCDictionary* dict = new CCDictionary();
    for (CCDictionaryEntry* entry = m_pElements; entry; entry = entry->next()) {
        CCObject* copied = entry->m_pObject->copy();
        // A value that cannot be copied is shared rather than dropped.
        CCObject* value = copied ? copied : entry->m_pObject;
        if (m_eDictType == kCCDictStr)
            dict->setObject(value, entry->m_sKey);
        else
            dict->setObject(value, entry->m_nKey);
        // setObject has retained the copy through its new entry, so the reference from copy() is
        // dropped. A shared value brought no extra reference and must not be released here.
        if (copied)
            copied->release();
    }
    return dict;
}

}  // namespace engine
