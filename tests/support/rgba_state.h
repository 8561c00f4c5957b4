#pragma once
// Colour and opacity kept just as they are set, for the stand-in nodes and
// items of tests that must take them.

#include <cstdint>

#include "engine/render/CCProtocols.h"

namespace vmtest {

class RGBAState : public engine::CCRGBAProtocol {
public:
    RGBAState(const engine::ccColor3B& colour, uint8_t alpha) : color(colour), opacity(alpha) { }

    void setColor(const engine::ccColor3B& value) override { color = value; }
    const engine::ccColor3B& getColor() override { return color; }
    uint8_t getOpacity() override { return opacity; }
    void setOpacity(uint8_t value) override { opacity = value; }
    void setOpacityModifyRGB(bool) override { }
    bool isOpacityModifyRGB() override { return false; }

    engine::ccColor3B color;
    uint8_t opacity;
};

}  // namespace vmtest
