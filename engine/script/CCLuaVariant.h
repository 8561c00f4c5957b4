#ifndef ENGINE_BASE_LUA_CCLUAVARIANT_H
#define ENGINE_BASE_LUA_CCLUAVARIANT_H

#include <map>
#include <string>
#include <vector>

namespace engine {

class CCObject;
class CCLuaVariant;

// Ordered by key, so a table built from it is filled in key order.
typedef std::map<std::string, CCLuaVariant> CCLuaVariantDict;
typedef std::vector<CCLuaVariant> CCLuaVariantArray;

enum CCLuaVariantKind {
    kCCLuaVariantInteger = 0,
    kCCLuaVariantFloat = 1,
    kCCLuaVariantBoolean = 2,
    kCCLuaVariantString = 3,
    kCCLuaVariantDictionary = 4,
    kCCLuaVariantArray = 5,
    kCCLuaVariantObject = 6,
};

// A value handed to a Lua handler. Text, dictionary and array payloads are
// owned; an engine object is retained together with the type name it is
// pushed under.
class CCLuaVariant {
public:
    CCLuaVariant();
    explicit CCLuaVariant(int value);
    explicit CCLuaVariant(float value);
    explicit CCLuaVariant(bool value);
    explicit CCLuaVariant(const CCLuaVariantDict& dict);
    explicit CCLuaVariant(const CCLuaVariantArray& array);
    CCLuaVariant(CCObject* object, const char* typeName);
    CCLuaVariant(const CCLuaVariant& other);
    CCLuaVariant(CCLuaVariant&& other) noexcept;
    CCLuaVariant& operator=(const CCLuaVariant& other);
    CCLuaVariant& operator=(CCLuaVariant&& other) noexcept;
    ~CCLuaVariant();

    static CCLuaVariant makeString(const char* text);

    // Deep copy: text, dictionary and array are duplicated, the object is
    // retained once more.
    void copyFrom(const CCLuaVariant& other);

    int getKind() const { return m_kind; }
    int getInt() const { return m_kind == kCCLuaVariantInteger ? m_value.intValue : 0; }
    float getFloat() const { return m_kind == kCCLuaVariantFloat ? m_value.floatValue : 0.0f; }
    bool getBool() const { return m_kind == kCCLuaVariantBoolean && m_value.boolValue; }
    // Null unless the variant holds that kind.
    const std::string* getString() const { return m_kind == kCCLuaVariantString ? m_value.string : nullptr; }
    const CCLuaVariantDict* getDict() const
    {
        return m_kind == kCCLuaVariantDictionary ? m_value.dict : nullptr;
    }
    const CCLuaVariantArray* getArray() const
    {
        return m_kind == kCCLuaVariantArray ? m_value.array : nullptr;
    }
    CCObject* getObject() const { return m_kind == kCCLuaVariantObject ? m_value.object : nullptr; }
    const char* getTypeName() const { return m_kind == kCCLuaVariantObject ? m_typeName.c_str() : nullptr; }

private:
    void clear();
    void moveFrom(CCLuaVariant& other);

    union {
        int intValue;
        float floatValue;
        bool boolValue;
        std::string* string;
        CCLuaVariantDict* dict;
        CCLuaVariantArray* array;
        CCObject* object;
    } m_value;
    int m_kind;
    std::string m_typeName;
};

}  // namespace engine

#endif
