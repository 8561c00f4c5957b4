#ifndef ENGINE_SCENE_CCPROTOCOLS_H
#define ENGINE_SCENE_CCPROTOCOLS_H

// Interfaces that node classes list after CCNode so that generic code can
// colour, fade, re-texture or relabel any node without knowing its class.

#include <cstdint>

#include "engine/render/ccTypes.h"

namespace engine {

class CCTexture2D;

class CCRGBAProtocol {
public:
    virtual void setColor(const ccColor3B& color) = 0;
    virtual const ccColor3B& getColor() = 0;
    virtual uint8_t getOpacity() = 0;
    // 255 is opaque.
    virtual void setOpacity(uint8_t opacity) = 0;
    // When set, the colour sent to GL is scaled by opacity / 255 (premultiplied).
    virtual void setOpacityModifyRGB(bool value) = 0;
    virtual bool isOpacityModifyRGB() = 0;

protected:
    ~CCRGBAProtocol() = default;
};

class CCBlendProtocol {
public:
    virtual void setBlendFunc(ccBlendFunc blendFunc) = 0;
    virtual ccBlendFunc getBlendFunc() = 0;

protected:
    ~CCBlendProtocol() = default;
};

class CCTextureProtocol : public CCBlendProtocol {
public:
    virtual CCTexture2D* getTexture() = 0;
    virtual void setTexture(CCTexture2D* texture) = 0;

protected:
    ~CCTextureProtocol() = default;
};

class CCLabelProtocol {
public:
    virtual void setString(const char* label) = 0;
    virtual const char* getString() = 0;

protected:
    ~CCLabelProtocol() = default;
};

}  // namespace engine

#endif
