/*
 * Holds one value of varying type for passing to Lua, with m_kind deciding which member of m_value
 * may be read. Strings, dictionaries and arrays are heap copies owned by the variant, while
 * objects are shared by retaining them. Copying clones the payload and moving takes it over. A
 * variant that was cleared or moved from becomes the integer 0, which owns nothing, so destroying
 * it frees nothing.
 */
#include "engine/script/CCLuaVariant.h"

#include <utility>

#include "engine/base/CCObject.h"

namespace engine {

CCLuaVariant::CCLuaVariant() : m_kind(kCCLuaVariantInteger)
{
    m_value.intValue = 0;
}

CCLuaVariant::CCLuaVariant(int value) : m_kind(kCCLuaVariantInteger)
{
    m_value.intValue = value;
}

CCLuaVariant::CCLuaVariant(float value) : m_kind(kCCLuaVariantFloat)
{
    m_value.floatValue = value;
}

CCLuaVariant::CCLuaVariant(bool value) : m_kind(kCCLuaVariantBoolean)
{
    m_value.boolValue = value;
}

CCLuaVariant::CCLuaVariant(const CCLuaVariantDict& dict) : m_kind(kCCLuaVariantDictionary)
{
    // Copying the container copies the variants in it, so nested payloads are cloned too and later
    // changes to the caller's dictionary do not show here.
    m_value.dict = new CCLuaVariantDict(dict);
}

CCLuaVariant::CCLuaVariant(const CCLuaVariantArray& array) : m_kind(kCCLuaVariantArray)
{
    m_value.array = new CCLuaVariantArray(array);
}

CCLuaVariant::CCLuaVariant(CCObject* object, const char* typeName)
    : m_kind(kCCLuaVariantObject), m_typeName(typeName ? typeName : "")
{
    m_value.object = object;
    // Balanced by the release in clear. A null object is allowed and keeps the object kind.
    if (object)
        object->retain();
}

// Delegating first makes this a valid integer, because copyFrom clears the old payload and must
// not find an uninitialised one.
CCLuaVariant::CCLuaVariant(const CCLuaVariant& other) : CCLuaVariant()
{
    copyFrom(other);
}

CCLuaVariant::CCLuaVariant(CCLuaVariant&& other) noexcept : CCLuaVariant()
{
    moveFrom(other);
}

CCLuaVariant& CCLuaVariant::operator=(const CCLuaVariant& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

CCLuaVariant& CCLuaVariant::operator=(CCLuaVariant&& other) noexcept
{
    // Moving onto itself would free the payload before taking it over.
    if (this != &other) {
        clear();
        moveFrom(other);
    }
    return *this;
}

CCLuaVariant::~CCLuaVariant()
{
    clear();
}

CCLuaVariant CCLuaVariant::makeString(const char* text)
{
    CCLuaVariant variant;
    variant.m_kind = kCCLuaVariantString;
    // Null text becomes an empty string, so a variant of this kind has a string to read.
    variant.m_value.string = new std::string(text ? text : "");
    return variant;
}

void CCLuaVariant::copyFrom(const CCLuaVariant& other)
{
    if (this == &other)
        return;
    // Copy before clearing: `other` may live inside this variant's payload.
    CCLuaVariant copy;
    copy.m_kind = other.m_kind;
    switch (other.m_kind) {
    case kCCLuaVariantString:
        copy.m_value.string = new std::string(*other.m_value.string);
        break;
    case kCCLuaVariantDictionary:
        copy.m_value.dict = new CCLuaVariantDict(*other.m_value.dict);
        break;
    case kCCLuaVariantArray:
        copy.m_value.array = new CCLuaVariantArray(*other.m_value.array);
        break;
    case kCCLuaVariantObject:
        copy.m_value.object = other.m_value.object;
        if (copy.m_value.object)
            copy.m_value.object->retain();
        copy.m_typeName = other.m_typeName;
        break;
    default:
        copy.m_value = other.m_value;
        break;
    }
    // If a dictionary variant is assigned one of its own entries, this deletes the dictionary and
    // `other` with it; the clone in `copy` survives. moveFrom then empties `copy`, so its
    // destructor does not free what was handed over.
    clear();
    moveFrom(copy);
}

void CCLuaVariant::clear()
{
    switch (m_kind) {
    case kCCLuaVariantString:
        delete m_value.string;
        break;
    case kCCLuaVariantDictionary:
        delete m_value.dict;
        break;
    case kCCLuaVariantArray:
        delete m_value.array;
        break;
    case kCCLuaVariantObject:
        if (m_value.object)
            m_value.object->release();
        m_typeName.clear();
        break;
    default:
        break;
    }
    m_kind = kCCLuaVariantInteger;
    m_value.intValue = 0;
}

// Takes the pointers as they are, without cloning or retaining. This variant must own nothing
// beforehand, since its old payload is overwritten and not freed.
void CCLuaVariant::moveFrom(CCLuaVariant& other)
{
    m_kind = other.m_kind;
    m_value = other.m_value;
    m_typeName = std::move(other.m_typeName);
    // Without this reset both variants would free the same payload.
    other.m_kind = kCCLuaVariantInteger;
    other.m_value.intValue = 0;
    other.m_typeName.clear();
}

}  // namespace engine
