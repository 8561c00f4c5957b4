#ifndef ENGINE_LAYOUT_CCBVALUE_H
#define ENGINE_LAYOUT_CCBVALUE_H

#include <cstdint>

#include "engine/base/CCObject.h"
#include "engine/render/ccTypes.h"

namespace engine {
namespace extension {

// One 32-bit word of a layout value and the kind it was made as. The readers
// reinterpret the word whatever the kind, so a float read as an int gives its
// bits.
class CCBValue : public CCObject {
public:
    enum Kind { kIntValue = 0, kFloatValue = 1, kBoolValue = 3, kUnsignedCharValue = 4 };

    static CCBValue* create(int value);
    static CCBValue* create(float value);
    static CCBValue* create(bool value);
    static CCBValue* create(unsigned char value);

    int intValue() const { return static_cast<int>(m_word); }
    float floatValue() const;
    bool boolValue() const { return m_word == 1; }
    unsigned char byteValue() const { return static_cast<unsigned char>(m_word & 0xFF); }
    int getType() const { return m_nType; }

private:
    CCBValue(uint32_t word, int type) : m_word(word), m_nType(type) { }

    uint32_t m_word;
    int m_nType;
};

// An RGB colour as an object, so keyframes and base values can hold it.
class ccColor3BWapper : public CCObject {
public:
    static ccColor3BWapper* create(const ccColor3B& color);
    const ccColor3B& color() const { return m_color; }

private:
    explicit ccColor3BWapper(const ccColor3B& color) : m_color(color) { }

    ccColor3B m_color;
};

}  // namespace extension
}  // namespace engine

#endif
