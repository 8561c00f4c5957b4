/*
 * Packs ints, floats, bools and bytes into one 32-bit word with a kind tag, and wraps colours as
 * objects. The create functions return autoreleased objects, so whoever keeps one must retain it.
 */
#include "engine/layout/CCBValue.h"

#include <cstring>

namespace engine {
namespace extension {

CCBValue* CCBValue::create(int value)
{
    CCBValue* result = new CCBValue(static_cast<uint32_t>(value), kIntValue);
    result->autorelease();
    return result;
}

CCBValue* CCBValue::create(float value)
{
    uint32_t word = 0;
    // Copies the bits and does not convert: 1.0f is stored as 0x3F800000, which floatValue turns
    // back into 1.0f.
    std::memcpy(&word, &value, sizeof(word));
    CCBValue* result = new CCBValue(word, kFloatValue);
    result->autorelease();
    return result;
}

CCBValue* CCBValue::create(bool value)
{
    // Stored as exactly 1 or 0, because boolValue compares the word with 1.
    CCBValue* result = new CCBValue(value ? 1u : 0u, kBoolValue);
    result->autorelease();
    return result;
}

CCBValue* CCBValue::create(unsigned char value)
{
    CCBValue* result = new CCBValue(value, kUnsignedCharValue);
    result->autorelease();
    return result;
}

float CCBValue::floatValue() const
{
    float value = 0;
    std::memcpy(&value, &m_word, sizeof(value));
    return value;
}

ccColor3BWapper* ccColor3BWapper::create(const ccColor3B& color)
{
    ccColor3BWapper* result = new ccColor3BWapper(color);
    result->autorelease();
    return result;
}

}  // namespace extension
}  // namespace engine
