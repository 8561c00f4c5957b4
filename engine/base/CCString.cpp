/*
 * Implements the engine's string object around a std::string: number parsing, comparison, copying
 * and printf-style formatting. Both variadic formatting calls go through initWithFormatArgs, which
 * formats into a temporary heap buffer and then copies the result. The static creators return
 * autoreleased strings, while copyWithZone returns one the caller owns.
 */
#include "engine/base/CCString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {
const size_t kFormatBufferSize = 100 * 1024;
}  // namespace

CCString::CCString() = default;

CCString::CCString(const char* text) : m_sString(text ? text : "")
{ }

CCString::CCString(const std::string& text) : m_sString(text)
{ }

int CCString::intValue() const
{
    return m_sString.empty() ? 0 : std::atoi(m_sString.c_str());
}

unsigned int CCString::uintValue() const
{
    // Parsed as a signed int and then converted, so "-1" gives 4294967295 with a 32-bit int.
    return m_sString.empty() ? 0u : static_cast<unsigned int>(std::atoi(m_sString.c_str()));
}

float CCString::floatValue() const
{
    return m_sString.empty() ? 0.0f : static_cast<float>(std::atof(m_sString.c_str()));
}

double CCString::doubleValue() const
{
    return m_sString.empty() ? 0.0 : std::atof(m_sString.c_str());
}

bool CCString::boolValue() const
{
    return !(m_sString.empty() || m_sString == "0" || m_sString == "false");
}

int CCString::compare(const char* text) const
{
    return std::strcmp(m_sString.c_str(), text ? text : "");
}

bool CCString::isEqual(const CCObject* object)
{
    // The cast gives null for a null object or one of another class, and both compare as unequal.
    const CCString* other = dynamic_cast<const CCString*>(object);
    return other && other->m_sString == m_sString;
}

CCObject* CCString::copyWithZone(CCZone* zone)
{
    CC_UNUSED_PARAM(zone);
    return new CCString(m_sString.c_str());
}

bool CCString::initWithFormatArgs(const char* format, va_list args)
{
    if (!format)
        return false;
    char* buffer = static_cast<char*>(std::malloc(kFormatBufferSize));
    if (!buffer)
        return false;
    // Output that does not fit gives a result of at least the buffer size, not a negative one, so
    // cut text is accepted as success.
    int written = std::vsnprintf(buffer, kFormatBufferSize, format, args);
    // After an encoding error the buffer contents cannot be relied on, so the text becomes empty.
    if (written < 0)
        buffer[0] = '\0';
    m_sString = buffer;
    std::free(buffer);
    return true;
}

bool CCString::initWithFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    bool ok = initWithFormatArgs(format, args);
    va_end(args);
    return ok;
}

CCString* CCString::create(const std::string& text)
{
    CCString* string = new CCString(text);
    string->autorelease();
    return string;
}

CCString* CCString::createFormatted(const char* format, ...)
{
    // Created before formatting, so a failure still leaves an empty string to return.
    CCString* string = create(std::string());
    va_list args;
    va_start(args, format);
    string->initWithFormatArgs(format, args);
    va_end(args);
    return string;
}

CCString* CCString::createWithData(const unsigned char* bytes, unsigned long length)
{
    if (!bytes)
        return nullptr;
    const char* text = reinterpret_cast<const char*>(bytes);
    // strnlen never looks past length, so the bytes need no terminator: the five bytes "ab\0cd"
    // give "ab".
    return create(std::string(text, strnlen(text, length)));
}

}  // namespace engine
