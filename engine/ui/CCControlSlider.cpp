/*
 * Turns a touch on a track into a value, and a value into the position of a knob and the width of
 * a fill. A touch is converted to the slider's space and limited to the track, valueForLocation
 * maps its x to a value, and setSliderValue limits that, lays the sprites out and sends
 * ValueChanged. The bound setters and the initialisation go through setSliderValue as well, so the
 * range has to be set before it runs. The selected flag marks a drag in progress.
 */
#include "engine/ui/CCControlSlider.h"

#include "engine/platform/CCTouch.h"
#include "engine/sprites/CCSprite.h"

namespace engine {
namespace extension {

namespace {

const ccColor3B kThumbDragged = {166, 166, 166};
const ccColor3B kThumbIdle = {255, 255, 255};
const uint8_t kThumbDisabledOpacity = 128;

// Retains before it releases, so passing the sprite already held does not free it; null just lets
// go of the old one.
void keepSprite(CCSprite*& field, CCSprite* sprite)
{
    if (sprite)
        sprite->retain();
    if (field)
        field->release();
    field = sprite;
}

}  // namespace

CCControlSlider::CCControlSlider() = default;

CCControlSlider::~CCControlSlider()
{
    keepSprite(m_thumbSprite, nullptr);
    keepSprite(m_progressSprite, nullptr);
    keepSprite(m_backgroundSprite, nullptr);
}

CCControlSlider* CCControlSlider::create(CCSprite* background, CCSprite* progress, CCSprite* thumb)
{
    CCControlSlider* slider = new CCControlSlider();
    slider->initFromSprites(background, progress, thumb);
    slider->autorelease();
    return slider;
}

bool CCControlSlider::initFromSprites(CCSprite* background, CCSprite* progress, CCSprite* thumb)
{
    if (!CCControl::init())
        return false;
    ignoreAnchorPointForPosition(false);
    setTouchEnabled(true);

    // Stored ahead of the setSliderValue call at the end, whose layout needs all three sprites.
    setTrackSprite(background);
    setFillSprite(progress);
    setKnobSprite(thumb);

    // The progress sprite does not count towards the size. A 200 × 10 track and a 30 × 40 knob
    // centred on the same point give 200 × 40.
    const CCRect bounds = unionRect(boxOf(background), boxOf(thumb));
    setContentSize(bounds.size);
    const CCSize size = getContentSize();

    if (background) {
        background->setAnchorPoint(CCPoint(0.5f, 0.5f));
        background->setPosition(CCPoint(size.width * 0.5f, size.height * 0.5f));
        addChild(background);
    }
    if (progress) {
        // Anchored at its left edge, so that a change of width moves only the right end.
        progress->setAnchorPoint(CCPoint(0.0f, 0.5f));
        progress->setPosition(CCPoint(0.0f, size.height * 0.5f));
        addChild(progress);
    }
    if (thumb) {
        thumb->setPosition(CCPoint(0.0f, size.height * 0.5f));
        addChild(thumb);
    }

    m_minimumValue = 0;
    m_minimumAllowedValue = 0;
    m_maximumValue = 1;
    m_maximumAllowedValue = 1;
    setSliderValue(0);
    return true;
}

void CCControlSlider::setKnobSprite(CCSprite* sprite)
{
    keepSprite(m_thumbSprite, sprite);
}

void CCControlSlider::setFillSprite(CCSprite* sprite)
{
    keepSprite(m_progressSprite, sprite);
}

void CCControlSlider::setTrackSprite(CCSprite* sprite)
{
    keepSprite(m_backgroundSprite, sprite);
}

// Limits the value to the range, so 1.4 in 0 to 1 becomes 1. The layout precedes the event, so
// handlers see the knob in place; the event is sent even when the value stays the same.
void CCControlSlider::setSliderValue(float value)
{
    if (value < m_minimumValue)
        value = m_minimumValue;
    if (value > m_maximumValue)
        value = m_maximumValue;
    m_value = value;
    layoutContents();
    dispatchControlEvents(ValueChanged);
}

void CCControlSlider::setLowerBound(float value)
{
    m_minimumValue = value;
    m_minimumAllowedValue = value;
    // Keeps the upper end above the lower: a lower bound of 5 on 0 to 1 gives 5 to 6, and a stored
    // value of 0 is then raised to 5.
    if (m_maximumValue <= m_minimumValue)
        m_maximumValue = m_minimumValue + 1;
    setSliderValue(m_value);
}

void CCControlSlider::setUpperBound(float value)
{
    m_maximumValue = value;
    m_maximumAllowedValue = value;
    // The mirror case: an upper bound of -2 on 0 to 1 gives -3 to -2, and a value of 0 drops to
    // -2.
    if (m_minimumValue >= m_maximumValue)
        m_minimumValue = m_maximumValue - 1;
    setSliderValue(m_value);
}

void CCControlSlider::setEnabledState(bool enabled)
{
    CCControl::setEnabledState(enabled);
    if (m_thumbSprite)
        m_thumbSprite->setOpacity(enabled ? 255 : kThumbDisabledOpacity);
}

float CCControlSlider::trackWidth()
{
    return m_backgroundSprite ? m_backgroundSprite->getContentSize().width : 0.0f;
}

void CCControlSlider::layoutContents()
{
    // With a sprite missing the value is still kept and reported, but nothing moves.
    if (!m_thumbSprite || !m_progressSprite || !m_backgroundSprite)
        return;
    const float range = m_maximumValue - m_minimumValue;
    // A value of 15 in 10 to 20 is a fraction of 0.5, which on a track 200 wide puts the knob at
    // 100. An empty range would divide by zero, so it counts as the left end.
    const float fraction = range != 0 ? (m_value - m_minimumValue) / range : 0.0f;
    const float thumbX = fraction * trackWidth();
    m_thumbSprite->setPosition(CCPoint(thumbX, m_thumbSprite->getPosition().y));

    // The fill is cropped to the knob's x and not scaled, so its image is not squeezed.
    CCRect shown = m_progressSprite->getTextureRect();
    shown.size.width = thumbX;
    m_progressSprite->setTextureRect(shown, m_progressSprite->isTextureRectRotated(), shown.size);
}

CCPoint CCControlSlider::locationFromTouch(CCTouch* touch)
{
    // Only x is limited, so a finger dragged past an end holds the knob at that end.
    CCPoint location = convertToNodeSpace(touch->getLocation());
    const float width = trackWidth();
    if (location.x < 0)
        location.x = 0;
    else if (location.x > width)
        location.x = width;
    return location;
}

float CCControlSlider::valueForLocation(float x)
{
    const float width = trackWidth();
    // A track without width has no positions: the finger reads the minimum.
    float value = m_minimumValue;
    // The reverse of layoutContents: x of 50 on a track 200 wide in 0 to 1 gives 0.25.
    if (width > 0)
        value = m_minimumValue + x / width * (m_maximumValue - m_minimumValue);
    if (value > m_maximumAllowedValue)
        value = m_maximumAllowedValue;
    if (value < m_minimumAllowedValue)
        value = m_minimumAllowedValue;
    return value;
}

bool CCControlSlider::containsTouch(CCTouch* touch)
{
    const float thumbWidth = m_thumbSprite ? m_thumbSprite->getContentSize().width : 0.0f;
    // At either end half the knob hangs over the track, so the area grows by that much on both
    // sides: 0 to 200 with a knob 30 wide accepts -15 to 215.
    CCRect area = boundingBox();
    area.size.width += thumbWidth;
    area.origin.x -= thumbWidth * 0.5f;
    return area.containsPoint(touchPointInParent(touch));
}

bool CCControlSlider::touchBegan(CCTouch* touch, CCEvent* event)
{
    (void)event;
    if (!containsTouch(touch) || !isEnabledState())
        return false;
    setSelectedState(true);
    if (m_thumbSprite)
        m_thumbSprite->setColor(kThumbDragged);
    // The knob jumps to the finger at once, without waiting for a move.
    setSliderValue(valueForLocation(locationFromTouch(touch).x));
    return true;
}

void CCControlSlider::touchMoved(CCTouch* touch, CCEvent* event)
{
    (void)event;
    // There is no test for being inside, so the drag goes on when the finger leaves the slider.
    setSliderValue(valueForLocation(locationFromTouch(touch).x));
}

void CCControlSlider::touchEnded(CCTouch* touch, CCEvent* event)
{
    (void)touch;
    (void)event;
    // Reads the value back from the knob, not from the touch, and sends a last ValueChanged while
    // the slider still counts as selected.
    if (isSelectedState() && m_thumbSprite)
        setSliderValue(valueForLocation(m_thumbSprite->getPosition().x));
    if (m_thumbSprite)
        m_thumbSprite->setColor(kThumbIdle);
    setSelectedState(false);
}

}  // namespace extension
}  // namespace engine
