#ifndef ENGINE_SCENE_CCPROGRESSTIMER_H
#define ENGINE_SCENE_CCPROGRESSTIMER_H

#include <cstdint>
#include <vector>

#include "engine/base/CCGeometry.h"
#include "engine/render/CCProtocols.h"
#include "engine/render/ccTypes.h"
#include "engine/scene/CCNode.h"

namespace engine {

class CCSprite;

enum CCProgressTimerType {
    kCCProgressTimerTypeRadial = 0,
    kCCProgressTimerTypeBar = 1,
};

// Shows part of a sprite as progress, 0 to 100 %: a pie opening clockwise
// from 12 o'clock around the midpoint (radial), or a box growing from the
// midpoint at the bar change rate per axis (bar). The reverse direction turns
// the pie anticlockwise and shows the bar's box cut out of the image. The
// vertex list is built at the next percentage change after the sprite, the
// type or the direction changed; until then nothing is drawn.
class CCProgressTimer : public CCNode, public CCRGBAProtocol {
public:
    CCProgressTimer();
    ~CCProgressTimer() override;

    static CCProgressTimer* create(CCSprite* sprite);
    bool initWithProgressSprite(CCSprite* sprite);

    // Clamped to 0 … 100; the same value again changes nothing.
    void setPercentage(float percentage);
    float getPercentage() const { return m_fPercentage; }
    int getType() const { return m_eType; }
    void setType(int type);
    CCSprite* getSprite() const { return m_pSprite; }
    // Takes the sprite's content size.
    void setSprite(CCSprite* sprite);
    void setReverseProgress(bool reverse);
    // Same as setReverseProgress.
    void setReverseDirection(bool reverse);
    bool isReverseDirection() const { return m_bReverseDirection; }

    // In unit coordinates of the sprite, clamped into the unit square.
    virtual const CCPoint& getMidpoint() { return m_tMidpoint; }
    virtual void setMidpoint(const CCPoint& point);
    virtual const CCPoint& getBarChangeRate() { return m_tBarChangeRate; }
    virtual void setBarChangeRate(const CCPoint& rate) { m_tBarChangeRate = rate; }

    // Colour and opacity are the sprite's.
    void setColor(const ccColor3B& color) override;
    const ccColor3B& getColor() override;
    uint8_t getOpacity() override;
    void setOpacity(uint8_t opacity) override;
    void setOpacityModifyRGB(bool value) override { (void)value; }
    bool isOpacityModifyRGB() override { return false; }

    void draw() override;

    // The built vertices: positions in the timer's space, colours, texture
    // coordinates. Empty while nothing is built.
    const std::vector<ccV2F_C4B_T2F>& getVertexData() const { return m_vertexData; }

protected:
    CCPoint vertexAt(const CCPoint& alpha) const;
    ccTex2F texCoordAt(const CCPoint& alpha) const;
    CCPoint cornerAt(unsigned int index) const;
    ccV2F_C4B_T2F makeVertex(const CCPoint& alpha) const;
    void refreshVertices();
    void refreshVertexColours();
    void buildRadialVertices();
    void buildBarVertices();

    int m_eType = kCCProgressTimerTypeRadial;
    float m_fPercentage = 0.0f;
    CCSprite* m_pSprite = nullptr;
    std::vector<ccV2F_C4B_T2F> m_vertexData;
    CCPoint m_tMidpoint;
    CCPoint m_tBarChangeRate;
    bool m_bReverseDirection = false;
    ccColor3B m_tNoColor = {255, 255, 255};
};

}  // namespace engine

#endif
