#ifndef ENGINE_SPRITES_CCMOTIONSTREAK_H
#define ENGINE_SPRITES_CCMOTIONSTREAK_H

#include <vector>

#include "engine/base/CCGeometry.h"
#include "engine/render/CCProtocols.h"
#include "engine/render/ccTypes.h"
#include "engine/scene/CCNode.h"

namespace engine {

class CCTexture2D;

// A fading textured ribbon behind a moving point. setPosition moves the
// ribbon's head, not the node: the node stays at the origin and the trail's
// points are in the parent's space. Every update fades the points, drops
// the dead ones and appends the head when it has moved far enough; the
// points are drawn as one triangle strip whose alpha falls with age.
class CCMotionStreak : public CCNode, public CCTextureProtocol, public CCRGBAProtocol {
public:
    CCMotionStreak();
    ~CCMotionStreak() override;

    // fade: seconds a point lives; minSeg: least distance between points
    // (-1: a fifth of the stroke); stroke: ribbon width in points.
    static CCMotionStreak* create(
        float fade, float minSeg, float stroke, const ccColor3B& color, const char* path);
    static CCMotionStreak* create(
        float fade, float minSeg, float stroke, const ccColor3B& color, CCTexture2D* texture);
    bool initWithFadeTime(float fade, float minSeg, float stroke, const ccColor3B& color, const char* path);
    bool initWithFadeTime(
        float fade, float minSeg, float stroke, const ccColor3B& color, CCTexture2D* texture);

    // Sets the colour and recolours the points already laid (alpha kept).
    void tintWithColor(const ccColor3B& color);
    // Drops every point.
    void reset();

    void update(float dt) override;
    void setPosition(const CCPoint& position) override;
    using CCNode::setPosition;
    void draw() override;

    CCTexture2D* getTexture() override { return m_pTexture; }
    void setTexture(CCTexture2D* texture) override;
    void setBlendFunc(ccBlendFunc blendFunc) override { m_tBlendFunc = blendFunc; }
    ccBlendFunc getBlendFunc() override { return m_tBlendFunc; }
    void setColor(const ccColor3B& color) override { m_tColor = color; }
    const ccColor3B& getColor() override { return m_tColor; }
    // The ribbon's alpha comes from the points' age alone.
    uint8_t getOpacity() override { return 0; }
    void setOpacity(uint8_t) override { }
    void setOpacityModifyRGB(bool) override { }
    bool isOpacityModifyRGB() override { return false; }

    bool isFastMode() const { return m_bFastMode; }
    void setFastMode(bool fast) { m_bFastMode = fast; }
    bool isStartingPositionInitialized() const { return m_bStartingPositionInitialized; }
    void setStartingPositionInitialized(bool initialized) { m_bStartingPositionInitialized = initialized; }

    // For tests: the head, the point count and capacity, and the
    // per-point and per-vertex arrays (two vertices per point).
    const CCPoint& getHeadPosition() const { return m_tPositionR; }
    unsigned int getPointCount() const { return m_uNuPoints; }
    unsigned int getMaxPoints() const { return m_uMaxPoints; }
    float getMinSegmentSquared() const { return m_fMinSeg; }
    const std::vector<CCPoint>& getPoints() const { return m_pointVertexes; }
    const std::vector<float>& getPointStates() const { return m_pointState; }
    const std::vector<ccVertex2F>& getVertices() const { return m_vertices; }
    const std::vector<ccColor4B>& getColors() const { return m_colorPointer; }
    const std::vector<ccTex2F>& getTexCoords() const { return m_texCoords; }

private:
    bool m_bFastMode = false;
    bool m_bStartingPositionInitialized = false;
    CCTexture2D* m_pTexture = nullptr;
    ccBlendFunc m_tBlendFunc = {0x0302, 0x0303};
    CCPoint m_tPositionR;
    ccColor3B m_tColor = {255, 255, 255};
    float m_fStroke = 0;
    float m_fFadeDelta = 0;
    float m_fMinSeg = 0;
    unsigned int m_uMaxPoints = 0;
    unsigned int m_uNuPoints = 0;
    unsigned int m_uPreviousNuPoints = 0;
    std::vector<CCPoint> m_pointVertexes;
    std::vector<float> m_pointState;
    std::vector<ccVertex2F> m_vertices;
    std::vector<ccColor4B> m_colorPointer;
    std::vector<ccTex2F> m_texCoords;
};

}  // namespace engine

#endif
