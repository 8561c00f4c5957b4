#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/CCGeometry.h"
#include "engine/render/ccTypes.h"

// The running scene drawn into a texture of the window's pixels and read
// back, top row first.
struct ScenePicture {
    int width = 0;
    int height = 0;
    float scale = 1;  // pixels a point
    std::vector<uint8_t> rgba;

    // False when the scene could not be drawn or read back whole.
    bool draw();

    // The pixel at (x, y) counted from the bottom left, as points are.
    const uint8_t* at(int x, int y) const
    {
        return &rgba[(static_cast<std::size_t>(height - 1 - y) * width + x) * 4];
    }

    // The pixels a box of points covers: [x0, x1) × [y0, y1).
    void span(const engine::CCRect& box, int& x0, int& y0, int& x1, int& y1) const;

    // The mean colour over a box.
    engine::ccColor3B mean(const engine::CCRect& box) const;
};
