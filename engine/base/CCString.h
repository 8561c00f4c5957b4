#ifndef ENGINE_BASE_CCSTRING_H
#define ENGINE_BASE_CCSTRING_H

#include <cstdarg>
#include <string>

#include "engine/base/CCObject.h"

namespace engine {

// Reference-counted byte string: property-list strings, dictionary keys and
// formatted texts.
class CCString : public CCObject {
public:
    CCString();
    explicit CCString(const char* text);
    explicit CCString(const std::string& text);

    // Zero-terminated text, valid while this object lives unchanged.
    const char* getCString() const { return m_sString.c_str(); }
    const std::string& getString() const { return m_sString; }
    unsigned int length() const { return static_cast<unsigned int>(m_sString.length()); }

    int intValue() const;
    unsigned int uintValue() const;
    float floatValue() const;
    double doubleValue() const;
    // False for "", "0" and "false" (exact); true for every other text.
    bool boolValue() const;
    // strcmp against the argument (a null argument counts as the empty text).
    int compare(const char* text) const;

    bool isEqual(const CCObject* object) override;
    CCObject* copyWithZone(CCZone* zone) override;

    // Formats into a 100 KB buffer; longer output is cut. False (text unchanged)
    // when the buffer cannot be allocated.
    bool initWithFormatArgs(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    bool initWithFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    static CCString* create(const std::string& text);
    // Never null: an empty string when formatting fails.
    static CCString* createFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // The bytes up to the first zero byte; null for null bytes.
    static CCString* createWithData(const unsigned char* bytes, unsigned long length);
    // The file's bytes as text; null when the file cannot be read.
    static CCString* createWithContentsOfFile(const char* fileName);

    std::string m_sString;
};

}  // namespace engine

#endif
