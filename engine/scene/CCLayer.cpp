/*
 * Gives layers their input registration, their coloured and gradient fills, and a container that
 * shows one layer at a time. A layer's enable flags hold what it wants, and the dispatchers are
 * told only while it is running: the setters act at once on a running layer, and otherwise
 * entering the scene applies the flags and leaving it undoes them. Colour layers keep four corner
 * positions and four corner colours, which the size and colour setters refresh ahead of drawing.
 * The gradient changes only the corner colours, by overriding updateColor. The multiplex keeps its
 * layers in an array and has the current one as a child.
 */
#include "engine/scene/CCLayer.h"

#include <cmath>
#include <cstdarg>

#include <GLES2/gl2.h>

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCScriptSupport.h"
#include "engine/input/CCKeypadDispatcher.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCDirector.h"

namespace engine {

namespace {

CCTouchDispatcher* touchDispatcher()
{
    return CCDirector::sharedDirector()->getTouchDispatcher();
}

CCKeypadDispatcher* keypadDispatcher()
{
    return CCDirector::sharedDirector()->getKeypadDispatcher();
}

// A null delegate is how a layer withdraws. The call does not say which layer is leaving, so it
// concerns whatever delegate is registered at that moment.
void registerAccelerometer(CCAccelerometerDelegate* delegate)
{
    if (CCAccelerometer* accelerometer = CCDirector::sharedDirector()->getAccelerometer())
        accelerometer->registerDelegate(delegate);
}

}  // namespace

// --- CCLayer ---------------------------------------------------------------------

CCLayer::CCLayer()
{
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    ignoreAnchorPointForPosition(true);
}

CCLayer::~CCLayer()
{
    // The destructor gives back the reference that registerScriptTouchHandler took on the entry.
    unregisterScriptTouchHandler();
}

CCLayer* CCLayer::create()
{
    CCLayer* layer = new CCLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool CCLayer::init()
{
    // Asked first because sharedDirector would start a director where none exists; without one
    // there is no window size to take, so init fails and create returns null.
    if (!CCDirector::hasSharedDirector())
        return false;
    setContentSize(CCDirector::sharedDirector()->getWinSize());
    // The flags are written directly, not through the setters, so no dispatcher is called here.
    // The keypad flag is left as it was.
    m_bTouchEnabled = false;
    m_bAccelerometerEnabled = false;
    return true;
}

// Picks the kind of registration from the stored script entry. With no entry, or one that wants
// touch sets, the layer becomes a standard handler; otherwise it becomes a targeted one with the
// entry's own priority and swallowing. Both onSceneEnter and setTouchEnabled come through here, so
// an override changes both.
void CCLayer::registerTouchHandler()
{
    CCTouchDispatcher* dispatcher = touchDispatcher();
    if (!dispatcher)
        return;
    if (!m_pScriptTouchHandlerEntry || m_pScriptTouchHandlerEntry->isMultiTouches())
        dispatcher->addStandardHandler(this, 0);
    else
        dispatcher->addTargetedHandler(this, m_pScriptTouchHandlerEntry->getPriority(),
            m_pScriptTouchHandlerEntry->getSwallowsTouches());
}

// Only stores the entry. The dispatcher learns of it when registerTouchHandler next runs, so
// replacing the entry of a layer that is already registered leaves that registration as it is
// until touches are switched off and on or the scene is entered again.
void CCLayer::registerScriptTouchHandler(int handler, bool isMultiTouches, int priority, bool swallowsTouches)
{
    unregisterScriptTouchHandler();
    m_pScriptTouchHandlerEntry =
        CCTouchScriptHandlerEntry::create(handler, isMultiTouches, priority, swallowsTouches);
    // The entry is read long after this call returns, so the layer holds its own reference until
    // unregisterScriptTouchHandler.
    if (m_pScriptTouchHandlerEntry)
        m_pScriptTouchHandlerEntry->retain();
}

void CCLayer::unregisterScriptTouchHandler()
{
    if (m_pScriptTouchHandlerEntry) {
        m_pScriptTouchHandlerEntry->release();
        // Clearing the pointer makes a second call harmless, as when the destructor runs after an
        // explicit unregister.
        m_pScriptTouchHandlerEntry = nullptr;
    }
}

void CCLayer::setTouchEnabled(bool enabled)
{
    // An unchanged value must stop here, or a running layer would be added to the dispatcher a
    // second time.
    if (enabled == m_bTouchEnabled)
        return;
    m_bTouchEnabled = enabled;
    // Off the scene the flag alone is kept, and onSceneEnter acts on it later.
    if (!m_bRunning)
        return;
    if (enabled)
        registerTouchHandler();
    else if (CCTouchDispatcher* dispatcher = touchDispatcher())
        dispatcher->removeHandler(this);
}

void CCLayer::setAccelerometerEnabled(bool enabled)
{
    if (enabled == m_bAccelerometerEnabled)
        return;
    m_bAccelerometerEnabled = enabled;
    if (m_bRunning)
        registerAccelerometer(enabled ? this : nullptr);
}

void CCLayer::setKeypadEnabled(bool enabled)
{
    if (enabled == m_bKeypadEnabled)
        return;
    m_bKeypadEnabled = enabled;
    if (!m_bRunning)
        return;
    if (CCKeypadDispatcher* dispatcher = keypadDispatcher()) {
        if (enabled)
            dispatcher->addKeypadDelegate(this);
        else
            dispatcher->removeKeypadDelegate(this);
    }
}

void CCLayer::onSceneEnter()
{
    // The layer registers for touches before the base class enters, so it comes ahead of any
    // registration made during that call. The accelerometer and keypad follow after it.
    if (m_bTouchEnabled)
        registerTouchHandler();
    CCNode::onSceneEnter();
    if (m_bAccelerometerEnabled)
        registerAccelerometer(this);
    if (m_bKeypadEnabled) {
        if (CCKeypadDispatcher* dispatcher = keypadDispatcher())
            dispatcher->addKeypadDelegate(this);
    }
}

// Withdraws every registration the flags call for before the base class leaves the scene. The
// flags themselves stay set, so entering again restores the same input.
void CCLayer::onSceneExit()
{
    if (m_bTouchEnabled) {
        if (CCTouchDispatcher* dispatcher = touchDispatcher())
            dispatcher->removeHandler(this);
    }
    if (m_bAccelerometerEnabled)
        registerAccelerometer(nullptr);
    if (m_bKeypadEnabled) {
        if (CCKeypadDispatcher* dispatcher = keypadDispatcher())
            dispatcher->removeKeypadDelegate(this);
    }
    CCNode::onSceneExit();
}

void CCLayer::onSceneEnterTransitionDone()
{
    // Registers a second time on purpose. During a transition the outgoing scene's layer may exit
    // after this one entered, and its null registration would drop this layer's; once the
    // transition is done, this puts it back.
    if (m_bAccelerometerEnabled)
        registerAccelerometer(this);
    CCNode::onSceneEnterTransitionDone();
}

// The result tells the dispatcher whether the layer claims the touch. A layer of script kind 0
// claims it; a scripted one claims it only if the engine answers non-zero, and does not when no
// engine is installed. The number passed to the engine is the phase: 0 began, 1 moved, 2 ended, 3
// cancelled, the same for single touches and for sets.
bool CCLayer::touchBegan(CCTouch* touch, CCEvent* event)
{
    (void)event;
    if (m_nScriptKind == 0)
        return true;
    CCScriptEngineProtocol* engine = installedScriptEngine();
    return engine && engine->dispatchLayerTouchEvent(this, 0, touch) != 0;
}

void CCLayer::touchMoved(CCTouch* touch, CCEvent* event)
{
    (void)event;
    if (m_nScriptKind != 0)
        if (CCScriptEngineProtocol* engine = installedScriptEngine())
            engine->dispatchLayerTouchEvent(this, 1, touch);
}

void CCLayer::touchEnded(CCTouch* touch, CCEvent* event)
{
    (void)event;
    if (m_nScriptKind != 0)
        if (CCScriptEngineProtocol* engine = installedScriptEngine())
            engine->dispatchLayerTouchEvent(this, 2, touch);
}

void CCLayer::touchCancelled(CCTouch* touch, CCEvent* event)
{
    (void)event;
    if (m_nScriptKind != 0)
        if (CCScriptEngineProtocol* engine = installedScriptEngine())
            engine->dispatchLayerTouchEvent(this, 3, touch);
}

void CCLayer::touchesBegan(CCSet* touches, CCEvent* event)
{
    (void)event;
    if (m_nScriptKind != 0)
        if (CCScriptEngineProtocol* engine = installedScriptEngine())
            engine->dispatchLayerTouchesEvent(this, 0, touches);
}

void CCLayer::touchesMoved(CCSet* touches, CCEvent* event)
{
    (void)event;
    if (m_nScriptKind != 0)
        if (CCScriptEngineProtocol* engine = installedScriptEngine())
            engine->dispatchLayerTouchesEvent(this, 1, touches);
}

void CCLayer::touchesEnded(CCSet* touches, CCEvent* event)
{
    (void)event;
    if (m_nScriptKind != 0)
        if (CCScriptEngineProtocol* engine = installedScriptEngine())
            engine->dispatchLayerTouchesEvent(this, 2, touches);
}

void CCLayer::touchesCancelled(CCSet* touches, CCEvent* event)
{
    (void)event;
    if (m_nScriptKind != 0)
        if (CCScriptEngineProtocol* engine = installedScriptEngine())
            engine->dispatchLayerTouchesEvent(this, 3, touches);
}

void CCLayer::onAcceleration(CCAccelerationReading* reading)
{
    (void)reading;
}

// --- CCLayerColor ------------------------------------------------------------------

CCLayerColor::CCLayerColor() = default;
CCLayerColor::~CCLayerColor() = default;

CCLayerColor* CCLayerColor::create()
{
    CCLayerColor* layer = new CCLayerColor();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

CCLayerColor* CCLayerColor::create(const ccColor4B& color, float width, float height)
{
    CCLayerColor* layer = new CCLayerColor();
    if (!layer->initWithColor(color, width, height)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

CCLayerColor* CCLayerColor::create(const ccColor4B& color)
{
    CCLayerColor* layer = new CCLayerColor();
    if (!layer->initWithColor(color)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool CCLayerColor::init()
{
    const CCSize& size = CCDirector::sharedDirector()->getWinSize();
    return initWithColor(ccc4(0, 0, 0, 0), size.width, size.height);
}

bool CCLayerColor::initWithColor(const ccColor4B& color, float width, float height)
{
    if (!CCLayer::init())
        return false;
    // updateColor leaves red, green and blue unscaled by the opacity, so the blending has to apply
    // the alpha itself.
    m_tBlendFunc = kCCBlendFuncNonPremultiplied;
    m_tColor = ccc3(color.r, color.g, color.b);
    m_cOpacity = color.a;
    // CCLayer::init has already sent the window size through the overridden setContentSize, so the
    // corners are zeroed here before the requested size is written.
    for (ccVertex2F& vertex : m_pSquareVertices)
        vertex = vertex2(0.0f, 0.0f);
    // This is a virtual call: for a gradient it runs the gradient's version, which reads fields
    // that must be set by then.
    updateColor();
    setContentSize(CCSize(width, height));
    setShaderProgram(CCShaderCache::sharedShaderCache()->findProgram("ShaderPositionColor"));
    return true;
}

bool CCLayerColor::initWithColor(const ccColor4B& color)
{
    const CCSize& size = CCDirector::sharedDirector()->getWinSize();
    return initWithColor(color, size.width, size.height);
}

// Writes only the coordinates that depend on the size; corner 0, the y of corner 1 and the x of
// corner 2 stay zero. For 200 by 100 the strip is (0,0), (200,0), (0,100), (200,100).
void CCLayerColor::setContentSize(const CCSize& size)
{
    m_pSquareVertices[1].x = size.width;
    m_pSquareVertices[2].y = size.height;
    m_pSquareVertices[3] = vertex2(size.width, size.height);
    CCLayer::setContentSize(size);
}

void CCLayerColor::changeWidthAndHeight(float width, float height)
{
    setContentSize(CCSize(width, height));
}

void CCLayerColor::changeWidth(float width)
{
    setContentSize(CCSize(width, m_obContentSize.height));
}

void CCLayerColor::changeHeight(float height)
{
    setContentSize(CCSize(m_obContentSize.width, height));
}

void CCLayerColor::setColor(const ccColor3B& color)
{
    m_tColor = color;
    updateColor();
}

void CCLayerColor::setOpacity(uint8_t opacity)
{
    m_cOpacity = opacity;
    updateColor();
}

// The four corners get the same colour, scaled from 0-255 to 0-1: an opacity of 51 becomes 0.2. It
// must run after each change of colour or opacity, since draw reads only the array.
void CCLayerColor::updateColor()
{
    for (ccColor4F& c : m_pSquareColors)
        c = ccc4f(m_tColor.r / 255.0f, m_tColor.g / 255.0f, m_tColor.b / 255.0f, m_cOpacity / 255.0f);
}

void CCLayerColor::draw()
{
    if (!m_pShaderProgram)
        return;
    ccGLStateEnable(m_eGLServerState);
    m_pShaderProgram->bindProgram();
    m_pShaderProgram->setMVPMatrixUniform();
    ccGLStateEnableVertexAttribs(ccAttribFlagPosition | ccAttribFlagColor);
    // The pointers refer to the layer's own arrays, not to offsets in a buffer object, so no array
    // buffer may be bound at this point.
    glVertexAttribPointer(ccAttribIndexPosition, 2, GL_FLOAT, GL_FALSE, 0, m_pSquareVertices);
    glVertexAttribPointer(ccAttribIndexColor, 4, GL_FLOAT, GL_FALSE, 0, m_pSquareColors);
    ccGLStateBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Feeds the draw count shown in the statistics, which the director resets after each visit of
    // the picture.
    ++ccDrawCallCount;
}

// --- CCLayerGradient -----------------------------------------------------------------

CCLayerGradient::CCLayerGradient() = default;

CCLayerGradient* CCLayerGradient::create()
{
    CCLayerGradient* layer = new CCLayerGradient();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

CCLayerGradient* CCLayerGradient::create(const ccColor4B& start, const ccColor4B& end)
{
    CCLayerGradient* layer = new CCLayerGradient();
    if (!layer->initWithColor(start, end)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

CCLayerGradient* CCLayerGradient::create(const ccColor4B& start, const ccColor4B& end, const CCPoint& vector)
{
    CCLayerGradient* layer = new CCLayerGradient();
    if (!layer->initWithColor(start, end, vector)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool CCLayerGradient::init()
{
    return initWithColor(ccc4(0, 0, 0, 255), ccc4(0, 0, 0, 255));
}

bool CCLayerGradient::initWithColor(const ccColor4B& start, const ccColor4B& end)
{
    return initWithColor(start, end, CCPoint(0.0f, -1.0f));
}

bool CCLayerGradient::initWithColor(const ccColor4B& start, const ccColor4B& end, const CCPoint& vector)
{
    // These fields come first because the base initialiser ends up in updateColor, which mixes
    // them into the corner colours.
    m_endColor = ccc3(end.r, end.g, end.b);
    m_cEndOpacity = end.a;
    m_cStartOpacity = start.a;
    m_AlongVector = vector;
    m_bCompressedInterpolation = true;
    // The layer's opacity starts at 255 and the start alpha is kept apart, because updateColor
    // multiplies the two. With a start alpha of 128 the start end gets about 0.50; passing 128
    // here as well would give about 0.25.
    return CCLayerColor::initWithColor(ccc4(start.r, start.g, start.b, 255));
}

void CCLayerGradient::setEndColor(const ccColor3B& color)
{
    m_endColor = color;
    updateColor();
}

void CCLayerGradient::setStartOpacity(uint8_t opacity)
{
    m_cStartOpacity = opacity;
    updateColor();
}

void CCLayerGradient::setEndOpacity(uint8_t opacity)
{
    m_cEndOpacity = opacity;
    updateColor();
}

void CCLayerGradient::setVector(const CCPoint& vector)
{
    m_AlongVector = vector;
    updateColor();
}

void CCLayerGradient::setCompressedInterpolation(bool compressed)
{
    m_bCompressedInterpolation = compressed;
    updateColor();
}

// Gives each corner a mix of the start and end colours according to where it lies along the
// vector. The GPU then interpolates between the corners.
void CCLayerGradient::updateColor()
{
    CCLayerColor::updateColor();

    const float h = std::sqrt(m_AlongVector.x * m_AlongVector.x + m_AlongVector.y * m_AlongVector.y);
    // A zero vector has no direction and would divide by zero, so the corners keep the flat start
    // colour that the base call just wrote, at the layer's opacity alone.
    if (h == 0.0f)
        return;

    const float c = std::sqrt(2.0f);
    float ux = m_AlongVector.x / h;
    float uy = m_AlongVector.y / h;
    // Compressed: a diagonal gradient reaches the full colours at the corners.
    if (m_bCompressedInterpolation) {
        // Stretches the unit vector until |ux| + |uy| equals c, so that the weights below span
        // exactly 0 to 1. For the vector (0, -1), uy becomes -1.414, giving 0 at the bottom
        // corners and 1 at the top ones. Unstretched, they would be about 0.15 and 0.85, and
        // neither pure colour would be reached.
        const float factor = c / (std::fabs(ux) + std::fabs(uy));
        ux *= factor;
        uy *= factor;
    }

    const float opacity = m_cOpacity / 255.0f;
    const ccColor4F S = ccc4f(
        m_tColor.r / 255.0f, m_tColor.g / 255.0f, m_tColor.b / 255.0f, m_cStartOpacity * opacity / 255.0f);
    const ccColor4F E = ccc4f(m_endColor.r / 255.0f, m_endColor.g / 255.0f, m_endColor.b / 255.0f,
        m_cEndOpacity * opacity / 255.0f);

    // A weight is the share of the start colour: 1 is all start, 0 all end. For the vector (1, 1)
    // they are 1, 0.5, 0.5 and 0, so the colour runs from bottom left to top right. The order must
    // match that of the corner positions.
    const float weights[4] = {
        (c + ux + uy) / (2.0f * c),  // bottom left
        (c - ux + uy) / (2.0f * c),  // bottom right
        (c + ux - uy) / (2.0f * c),  // top left
        (c - ux - uy) / (2.0f * c),  // top right
    };
    for (int i = 0; i < 4; ++i) {
        const float f = weights[i];
        m_pSquareColors[i] =
            ccc4f(E.r + (S.r - E.r) * f, E.g + (S.g - E.g) * f, E.b + (S.b - E.b) * f, E.a + (S.a - E.a) * f);
    }
}

// --- CCLayerMultiplex ------------------------------------------------------------------

CCLayerMultiplex::CCLayerMultiplex() = default;

CCLayerMultiplex::~CCLayerMultiplex()
{
    if (m_pLayers)
        m_pLayers->release();
}

// The arguments must end with a null pointer, as the loop has no other way to stop. A null first
// argument gives an empty list, which initWithLayerArray refuses, so the result is null.
CCLayerMultiplex* CCLayerMultiplex::create(CCLayer* layer, ...)
{
    CCArray* layers = CCArray::createWithCapacity(5);
    va_list args;
    va_start(args, layer);
    for (CCLayer* l = layer; l; l = va_arg(args, CCLayer*))
        layers->addObject(l);
    va_end(args);

    CCLayerMultiplex* multiplex = new CCLayerMultiplex();
    if (!multiplex->initWithLayerArray(layers)) {
        delete multiplex;
        return nullptr;
    }
    multiplex->autorelease();
    return multiplex;
}

CCLayerMultiplex* CCLayerMultiplex::createWithLayer(CCLayer* layer)
{
    return create(layer, nullptr);
}

bool CCLayerMultiplex::initWithLayers(CCLayer* first, ...)
{
    CCArray* layers = CCArray::createWithCapacity(5);
    va_list args;
    va_start(args, first);
    for (CCLayer* l = first; l; l = va_arg(args, CCLayer*))
        layers->addObject(l);
    va_end(args);
    return initWithLayerArray(layers);
}

bool CCLayerMultiplex::initWithLayerArray(CCArray* layers)
{
    if (!layers || layers->count() == 0)
        return false;
    if (m_pLayers)
        m_pLayers->release();
    m_pLayers = new CCArray(5);
    // The layers are copied into an array of the multiplex's own, so later changes to the caller's
    // array do not alter it. The elements must be layers, as the cast below does not check.
    m_pLayers->addObjectsFromArray(layers);
    m_nEnabledLayer = 0;
    addChild(static_cast<CCLayer*>(m_pLayers->objectAtIndex(0)));
    return true;
}

// Only lists the layer; it is not shown until a switch selects its index.
void CCLayerMultiplex::addLayer(CCLayer* layer)
{
    if (!layer)
        return;
    if (!m_pLayers)
        m_pLayers = new CCArray(5);
    m_pLayers->addObject(layer);
}

// Null covers a missing list, an index past the end and an emptied position alike, so callers need
// a single check.
CCLayer* CCLayerMultiplex::layerAt(unsigned int n) const
{
    if (!m_pLayers || n >= m_pLayers->count())
        return nullptr;
    // An emptied position holds a bare placeholder object.
    return dynamic_cast<CCLayer*>(m_pLayers->objectAtIndex(n));
}

void CCLayerMultiplex::switchTo(unsigned int n)
{
    CCLayer* next = layerAt(n);
    if (!next) {
        CCConsoleLog("CCLayerMultiplex::switchTo: no layer at %u", n);
        return;
    }
    // The list still holds a reference to the removed layer, so it survives and can be shown
    // again, even when n is the index already shown.
    if (CCLayer* shown = layerAt(m_nEnabledLayer))
        removeChild(shown, true);
    m_nEnabledLayer = n;
    addChild(next);
}

void CCLayerMultiplex::switchToAndReleaseMe(unsigned int n)
{
    CCLayer* next = layerAt(n);
    // Switching to the shown index is refused because the steps below would empty the very
    // position that is to be shown.
    if (!next || n == m_nEnabledLayer) {
        CCConsoleLog("CCLayerMultiplex::switchToAndReleaseMe: no other layer at %u", n);
        return;
    }
    if (CCLayer* shown = layerAt(m_nEnabledLayer)) {
        removeChild(shown, true);
        // The placeholder keeps the later indices from shifting. With layers A, B, C and A shown,
        // switching to 2 leaves placeholder, B, C: C is still at 2, and index 0 is refused from
        // then on. After the release the array alone owns the placeholder.
        CCObject* placeholder = new CCObject();
        m_pLayers->replaceObjectAtIndex(m_nEnabledLayer, placeholder);
        placeholder->release();
    }
    m_nEnabledLayer = n;
    addChild(next);
}

}  // namespace engine
