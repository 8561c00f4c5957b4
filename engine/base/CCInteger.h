/*
 * Wraps an int, fixed at construction, in a reference-counted object.
 */
#ifndef ENGINE_BASE_CCINTEGER_H
#define ENGINE_BASE_CCINTEGER_H

#include "engine/base/CCObject.h"

namespace engine {

// Boxed integer.
class CCInteger : public CCObject {
public:
    explicit CCInteger(int value) : m_nValue(value) { }

    int getValue() const { return m_nValue; }

    static CCInteger* create(int value)
    {
        CCInteger* integer = new CCInteger(value);
        // Hands the creation reference to the autorelease pool; a caller keeping the object must
        // retain it.
        integer->autorelease();
        return integer;
    }

private:
    int m_nValue;
};

}  // namespace engine

#endif
