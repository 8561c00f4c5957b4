#include "tools/looks/ScenePicture.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/CCImage.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/sprites/CCRenderTexture.h"

using namespace engine;

bool ScenePicture::draw()
{
    CCDirector* director = CCDirector::sharedDirector();
    CCScene* scene = director->getRunningScene();
    const CCSize pixels = director->getWinSizeInPixels();
    width = static_cast<int>(pixels.width);
    height = static_cast<int>(pixels.height);
    scale = director->getContentScaleFactor();
    CCRenderTexture* target =
        scene && width > 0 && height > 0 ? CCRenderTexture::create(width, height) : nullptr;
    if (!target)
        return false;
    target->beginWithClear(0, 0, 0, 1);
    scene->visit();
    target->endToLua();
    CCImage* image = target->newCCImage();
    if (!image)
        return false;
    const bool whole = image->getPixelWidth() == width && image->getPixelHeight() == height;
    if (whole)
        rgba.assign(
            image->getPixelData(), image->getPixelData() + static_cast<std::size_t>(width) * height * 4);
    image->release();
    return whole;
}

void ScenePicture::span(const CCRect& box, int& x0, int& y0, int& x1, int& y1) const
{
    x0 = std::clamp(static_cast<int>(std::floor(box.getMinX() * scale)), 0, width);
    x1 = std::clamp(static_cast<int>(std::ceil(box.getMaxX() * scale)), 0, width);
    y0 = std::clamp(static_cast<int>(std::floor(box.getMinY() * scale)), 0, height);
    y1 = std::clamp(static_cast<int>(std::ceil(box.getMaxY() * scale)), 0, height);
}

ccColor3B ScenePicture::mean(const CCRect& box) const
{
    int x0, y0, x1, y1;
    span(box, x0, y0, x1, y1);
    double sum[3] = {0, 0, 0};
    double n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = at(x, y);
            sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
            ++n;
        }
    if (n == 0)
        return ccc3(0, 0, 0);
    return ccc3(
        static_cast<uint8_t>(sum[0] / n), static_cast<uint8_t>(sum[1] / n), static_cast<uint8_t>(sum[2] / n));
}
