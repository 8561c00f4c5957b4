#pragma once

#include <cstdint>

#include "engine/input/CCKeypadDelegate.h"
#include "engine/input/CCTouchDelegateProtocol.h"
#include "engine/platform/CCAccelerometer.h"
#include "engine/render/CCProtocols.h"
#include "engine/render/ccTypes.h"
#include "engine/scene/CCNode.h"

namespace engine {

class CCArray;
class CCTouchScriptHandlerEntry;

// A node that takes part in input. While it is on the running scene it can be
// registered with the touch dispatcher, the accelerometer and the keypad
// dispatcher; its flags say which. Anchored at its centre, positioned by its
// origin, sized to the window by init.
class CCLayer : public CCNode,
                public CCTouchDelegate,
                public CCAccelerometerDelegate,
                public CCKeypadDelegate {
public:
    CCLayer();
    ~CCLayer() override;

    static CCLayer* create();
    virtual bool init();

    // Claims every touch offered (or asks the script handler when the layer
    // belongs to a script engine).
    bool touchBegan(CCTouch* touch, CCEvent* event) override;
    void touchMoved(CCTouch* touch, CCEvent* event) override;
    void touchEnded(CCTouch* touch, CCEvent* event) override;
    void touchCancelled(CCTouch* touch, CCEvent* event) override;
    void touchesBegan(CCSet* touches, CCEvent* event) override;
    void touchesMoved(CCSet* touches, CCEvent* event) override;
    void touchesEnded(CCSet* touches, CCEvent* event) override;
    void touchesCancelled(CCSet* touches, CCEvent* event) override;
    void onAcceleration(CCAccelerationReading* reading) override;

    // Standard handler at priority 0, or the script entry's targeted
    // registration when one that does not want sets is kept.
    virtual void registerTouchHandler();
    void registerScriptTouchHandler(int handler, bool isMultiTouches, int priority, bool swallowsTouches);
    void unregisterScriptTouchHandler();
    CCTouchScriptHandlerEntry* getScriptTouchHandlerEntry() const { return m_pScriptTouchHandlerEntry; }

    bool isTouchEnabled() const { return m_bTouchEnabled; }
    void setTouchEnabled(bool enabled);
    bool isAccelerometerEnabled() const { return m_bAccelerometerEnabled; }
    void setAccelerometerEnabled(bool enabled);
    bool isKeypadEnabled() const { return m_bKeypadEnabled; }
    void setKeypadEnabled(bool enabled);

    void onSceneEnter() override;
    void onSceneEnterTransitionDone() override;
    void onSceneExit() override;

protected:
    bool m_bTouchEnabled = false;
    bool m_bAccelerometerEnabled = false;
    bool m_bKeypadEnabled = false;
    CCTouchScriptHandlerEntry* m_pScriptTouchHandlerEntry = nullptr;
};

// A layer filled with one colour.
class CCLayerColor : public CCLayer, public CCRGBAProtocol, public CCBlendProtocol {
public:
    CCLayerColor();
    ~CCLayerColor() override;

    static CCLayerColor* create();
    static CCLayerColor* create(const ccColor4B& color, float width, float height);
    static CCLayerColor* create(const ccColor4B& color);

    // Transparent black over the window.
    bool init() override;
    virtual bool initWithColor(const ccColor4B& color, float width, float height);
    virtual bool initWithColor(const ccColor4B& color);

    uint8_t getOpacity() override { return m_cOpacity; }
    void setOpacity(uint8_t opacity) override;
    const ccColor3B& getColor() override { return m_tColor; }
    void setColor(const ccColor3B& color) override;
    ccBlendFunc getBlendFunc() override { return m_tBlendFunc; }
    void setBlendFunc(ccBlendFunc blendFunc) override { m_tBlendFunc = blendFunc; }
    void setOpacityModifyRGB(bool value) override { (void)value; }
    bool isOpacityModifyRGB() override { return false; }

    void setContentSize(const CCSize& size) override;
    void changeWidthAndHeight(float width, float height);
    void changeWidth(float width);
    void changeHeight(float height);

    void draw() override;

    // Corners bottom left, bottom right, top left, top right (a strip).
    const ccVertex2F* getSquareVertices() const { return m_pSquareVertices; }
    const ccColor4F* getSquareColors() const { return m_pSquareColors; }

protected:
    virtual void updateColor();

    ccVertex2F m_pSquareVertices[4] = {};
    ccColor4F m_pSquareColors[4] = {};
    uint8_t m_cOpacity = 0;
    ccColor3B m_tColor = {0, 0, 0};
    ccBlendFunc m_tBlendFunc = kCCBlendFuncDefault;
};

// A colour layer whose colour runs from the start colour to the end colour
// along a vector.
class CCLayerGradient : public CCLayerColor {
public:
    CCLayerGradient();

    static CCLayerGradient* create();
    static CCLayerGradient* create(const ccColor4B& start, const ccColor4B& end);
    static CCLayerGradient* create(const ccColor4B& start, const ccColor4B& end, const CCPoint& vector);

    bool init() override;
    // The start colour at the top, the end colour at the bottom.
    virtual bool initWithColor(const ccColor4B& start, const ccColor4B& end);
    virtual bool initWithColor(const ccColor4B& start, const ccColor4B& end, const CCPoint& vector);
    using CCLayerColor::initWithColor;

    // The start colour in use is the layer colour.
    const ccColor3B& getStartColor() { return getColor(); }
    void setStartColor(const ccColor3B& color) { setColor(color); }
    const ccColor3B& getEndColor() const { return m_endColor; }
    void setEndColor(const ccColor3B& color);
    uint8_t getStartOpacity() const { return m_cStartOpacity; }
    void setStartOpacity(uint8_t opacity);
    uint8_t getEndOpacity() const { return m_cEndOpacity; }
    void setEndOpacity(uint8_t opacity);
    const CCPoint& getVector() const { return m_AlongVector; }
    void setVector(const CCPoint& vector);
    bool isCompressedInterpolation() const { return m_bCompressedInterpolation; }
    void setCompressedInterpolation(bool compressed);

protected:
    void updateColor() override;

    ccColor3B m_startColor = {0, 0, 0};
    ccColor3B m_endColor = {0, 0, 0};
    uint8_t m_cStartOpacity = 0;
    uint8_t m_cEndOpacity = 0;
    CCPoint m_AlongVector;
    bool m_bCompressedInterpolation = false;
};

// Shows one of several layers at a time.
class CCLayerMultiplex : public CCLayer {
public:
    CCLayerMultiplex();
    ~CCLayerMultiplex() override;

    // Layers up to a terminating null.
    static CCLayerMultiplex* create(CCLayer* layer, ...);
    static CCLayerMultiplex* createWithLayer(CCLayer* layer);
    bool initWithLayers(CCLayer* first, ...);
    bool initWithLayerArray(CCArray* layers);

    void addLayer(CCLayer* layer);
    // Shows layer n in place of the shown one (which is removed with
    // cleanup). An index outside the list or an emptied position is refused.
    void switchTo(unsigned int n);
    // As switchTo, and the shown layer also leaves the list: its position
    // stays empty, the others keep theirs.
    void switchToAndReleaseMe(unsigned int n);

    unsigned int getEnabledLayer() const { return m_nEnabledLayer; }
    CCArray* getLayers() const { return m_pLayers; }

protected:
    CCLayer* layerAt(unsigned int n) const;

    unsigned int m_nEnabledLayer = 0;
    CCArray* m_pLayers = nullptr;
};

}  // namespace engine
