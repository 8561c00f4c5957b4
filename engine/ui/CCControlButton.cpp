/*
 * Runs a push button whose titles, colours, labels and backgrounds sit in four dictionaries keyed
 * by control state. The per-state setters write to a table and, when the state is the current one,
 * ask for a layout; layoutContents then picks the entries of m_eState, sizes the background and
 * the button, and shows the chosen nodes. The touch callbacks change m_eState first, then the
 * pressed flag, which lays out and zooms, and dispatch the control event last. Initialisation has
 * to come before the per-state setters, since it creates the tables they write to.
 */
#include "engine/ui/CCControlButton.h"

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCString.h"
#include "engine/scene/CCAction.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCScale9Sprite.h"

namespace engine {
namespace extension {

namespace {

const float kZoomDuration = 0.05f;
const float kZoomedScale = 1.1f;

// The dictionary key is the number of the state itself: Normal is stored under 1, Pressed under 2
// and Disabled under 4.
intptr_t keyOf(CCControl::ControlState state)
{
    return static_cast<intptr_t>(state);
}

// Holds the new value before letting go of the old one, so that setting the
// value already held never frees it.
template <typename T> void assignRetained(T*& field, T* value)
{
    // A null value skips this step, so the call then only releases the old object and clears the
    // field.
    if (value)
        value->retain();
    if (field)
        field->release();
    field = value;
}

}  // namespace

// The box comes back autoreleased: whoever wants it beyond the current pool has to retain it.
CCColor3bObject* CCColor3bObject::create(const ccColor3B& colour)
{
    CCColor3bObject* box = new CCColor3bObject(colour);
    box->autorelease();
    return box;
}

CCControlButton::CCControlButton() = default;

CCControlButton::~CCControlButton()
{
    // Each field owns one reference of its own, so a label that is both in its table and shown is
    // released once for each. Fields still null, as when initialisation stopped early, are
    // skipped.
    CCObject* owned[] = {m_titleDispatchTable, m_titleColorDispatchTable, m_titleLabelDispatchTable,
        m_backgroundSpriteDispatchTable, m_titleLabel, m_backgroundSprite, m_currentTitle};
    for (CCObject* object : owned) {
        if (object)
            object->release();
    }
}

CCControlButton* CCControlButton::create()
{
    CCControlButton* button = new CCControlButton();
    // The button is not in an autorelease pool yet at this point, so a failed one is deleted
    // directly.
    if (!button->init()) {
        delete button;
        return nullptr;
    }
    button->autorelease();
    return button;
}

bool CCControlButton::init()
{
    return initFromLabelAndBackground(CCLabelTTF::create("", "Helvetica", 12), CCScale9Sprite::create());
}

bool CCControlButton::initFromTitle(const char* title, const char* fontName, float fontSize)
{
    // A null title becomes an empty string before the label is made.
    return initFromLabelAndBackground(
        CCLabelTTF::create(title ? title : "", fontName, fontSize), CCScale9Sprite::create());
}

bool CCControlButton::initFromBackground(CCScale9Sprite* background)
{
    return initFromLabelAndBackground(CCLabelTTF::create("", "Arial", 30), background);
}

bool CCControlButton::initFromLabelAndBackground(CCNode* label, CCScale9Sprite* background)
{
    if (!CCControl::init())
        return false;
    // The layout writes both text and colour to the label, so it must offer both interfaces. A
    // null label fails here too, because dynamic_cast of null gives null. The background is not
    // tested: a button may go without one.
    CCLabelProtocol* text = dynamic_cast<CCLabelProtocol*>(label);
    CCRGBAProtocol* colour = dynamic_cast<CCRGBAProtocol*>(label);
    if (!text || !colour) {
        CCConsoleLog("CCControlButton: the title must be a text label with colour");
        return false;
    }
    // Until this flag is set layoutContents returns early, so a layout asked for before this point
    // does nothing.
    m_parentInited = true;
    // One layout, at the end, for all the values set here.
    holdLayout();

    // The tables have to exist before the per-state calls further down, which return without
    // storing anything when their table is missing.
    setTitleTable(CCDictionary::create());
    setTitleColorTable(CCDictionary::create());
    setTitleLabelTable(CCDictionary::create());
    setBackgroundTable(CCDictionary::create());

    setTouchEnabled(true);
    m_isPushed = false;
    m_zoomOnTouchDown = true;
    assignRetained<CCString>(m_currentTitle, nullptr);
    m_doesAdjustBackgroundImage = true;
    layoutContents();

    // Selects the mode that sizes the background from the title. No sprite is touched.
    setDesiredSize(CCSize(0, 0));
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(CCPoint(0.5f, 0.5f));

    setTitleNode(label);
    setBackgroundNode(background);

    setColor(ccColor3B {255, 255, 255});
    setOpacity(255);
    setOpacityModifyRGB(true);

    // The label's own text and colour become the Normal entries, because every layout writes the
    // table's values back to the label. Without the colour entry the label would turn white, the
    // default of stateTitleColor.
    const char* title = text->getString();
    setStateTitle(CCString::create(title ? title : ""), Normal);
    setStateTitleColor(colour->getColor(), Normal);
    // These two calls also make the nodes children of the button, and as Normal entries they serve
    // any state that has none of its own.
    setStateTitleLabel(label, Normal);
    setStateBackground(background, Normal);

    setTitleAnchor(CCPoint(0.5f, 0.5f));
    // While held, this only marks a layout as due, so that the release below carries one out. If
    // the caller already held the button, the layout waits for that outer hold to end.
    layoutContents();
    releaseLayout();
    return true;
}

// --- plain setters ----------------------------------------------------------------------

void CCControlButton::setTitleNode(CCNode* label)
{
    assignRetained(m_titleLabel, label);
}

void CCControlButton::setBackgroundNode(CCScale9Sprite* background)
{
    assignRetained(m_backgroundSprite, background);
}

// Swapping a table, here and in the three setters below, neither lays out nor adds or removes
// children.
void CCControlButton::setTitleTable(CCDictionary* table)
{
    assignRetained(m_titleDispatchTable, table);
}

void CCControlButton::setTitleColorTable(CCDictionary* table)
{
    assignRetained(m_titleColorDispatchTable, table);
}

void CCControlButton::setTitleLabelTable(CCDictionary* table)
{
    assignRetained(m_titleLabelDispatchTable, table);
}

void CCControlButton::setBackgroundTable(CCDictionary* table)
{
    assignRetained(m_backgroundSpriteDispatchTable, table);
}

void CCControlButton::setTitleAnchor(const CCPoint& anchor)
{
    // Kept as well as applied, since layoutContents sets it again on each full run.
    m_labelAnchorPoint = anchor;
    if (m_titleLabel)
        m_titleLabel->setAnchorPoint(anchor);
}

void CCControlButton::setDesiredSize(const CCSize& size)
{
    // Only 0 × 0 means automatic. A size such as 120 × 0 counts as set, and the layout takes the
    // missing height from the title.
    if (size.width == 0 && size.height == 0) {
        m_doesAdjustBackgroundImage = true;
    } else {
        m_doesAdjustBackgroundImage = false;
        CCDictionaryEntry* entry = nullptr;
        // Goes through the backgrounds of all states, so that the button keeps its size when the
        // state changes.
        CCDICT_FOREACH(m_backgroundSpriteDispatchTable, entry)
        {
            if (CCScale9Sprite* background = dynamic_cast<CCScale9Sprite*>(entry->getObject()))
                background->setDesiredSize(size);
        }
    }
    // Remembered for backgrounds that are added later; setStateBackground hands it on to them.
    m_preferredSize = size;
    layoutContents();
}

void CCControlButton::setEdgeMargins(int horizontal, int vertical)
{
    m_marginH = horizontal;
    m_marginV = vertical;
    // The margins show only while the background is sized from the title; with a desired size set
    // the layout does not read them.
    layoutContents();
}

// --- state, colour and layout ---------------------------------------------------------------

void CCControlButton::setOpacity(uint8_t opacity)
{
    CCControl::setOpacity(opacity);
    CCDictionaryEntry* entry = nullptr;
    CCDICT_FOREACH(m_backgroundSpriteDispatchTable, entry)
    {
        if (CCScale9Sprite* background = dynamic_cast<CCScale9Sprite*>(entry->getObject()))
            background->setOpacity(opacity);
    }
}

void CCControlButton::setEnabledState(bool enabled)
{
    // The base call moves m_eState to Normal or Disabled, so the layout after it already reads the
    // new state's entries.
    CCControl::setEnabledState(enabled);
    layoutContents();
}

void CCControlButton::setSelectedState(bool selected)
{
    CCControl::setSelectedState(selected);
    layoutContents();
}

// The layout in here goes by m_eState and not by the pressed flag, so a caller that wants the look
// to change must set m_eState beforehand, as the touch callbacks do.
void CCControlButton::setPressedState(bool pressed)
{
    CCControl::setPressedState(pressed);
    // A zoom still running is stopped first; otherwise a quick press and release would leave two
    // actions driving the scale at once.
    if (CCAction* zoom = getActionByTag(kZoomActionTag))
        stopAction(zoom);
    layoutContents();
    if (m_zoomOnTouchDown) {
        const float scale = isPressedState() && isEnabledState() && !isSelectedState() ? kZoomedScale : 1.0f;
        CCAction* zoom = CCScaleTo::create(kZoomDuration, scale);
        zoom->setTag(kZoomActionTag);
        runAction(zoom);
    }
}

void CCControlButton::releaseLayout()
{
    if (m_layoutHolds == 0)
        return;
    // With two holds and a setter in between, the first release brings the count to 1 and does
    // nothing; the second brings it to 0 and lays out. If no setter asked for a layout, none is
    // made.
    if (--m_layoutHolds == 0 && m_layoutDue) {
        m_layoutDue = false;
        layoutContents();
    }
}

// Works in a fixed order: hide the old nodes, switch to the current state's entries, write text
// and colour, measure the title, size the background, size the button, then centre and show. Each
// measurement depends on the steps before it.
void CCControlButton::layoutContents()
{
    if (m_layoutHolds > 0) {
        m_layoutDue = true;
        return;
    }
    if (!m_parentInited)
        return;
    // These are still the nodes of the last layout. They are hidden before the fields move on, or
    // the old state's nodes would stay visible under the new ones; a node used again is shown at
    // the end.
    if (m_titleLabel)
        m_titleLabel->setVisible(false);
    if (m_backgroundSprite)
        m_backgroundSprite->setVisible(false);

    setTitleAnchor(m_labelAnchorPoint);

    // Null when neither the state nor Normal has a title; the label then keeps the text it has.
    assignRetained(m_currentTitle, stateTitle(m_eState));
    m_currentTitleColor = stateTitleColor(m_eState);

    setTitleNode(stateTitleLabel(m_eState));
    const CCSize size = getContentSize();
    const CCPoint centre(size.width * 0.5f, size.height * 0.5f);
    if (m_titleLabel) {
        // Written on every layout because states may share a label: a Pressed state with a title
        // but no label of its own shows its title on Normal's label. It also has to precede the
        // measuring of the title below.
        CCLabelProtocol* text = dynamic_cast<CCLabelProtocol*>(m_titleLabel);
        if (text && m_currentTitle)
            text->setString(m_currentTitle->getCString());
        if (CCRGBAProtocol* colour = dynamic_cast<CCRGBAProtocol*>(m_titleLabel))
            colour->setColor(m_currentTitleColor);
        m_titleLabel->setPosition(centre);
    }

    setBackgroundNode(stateBackground(m_eState));
    if (m_backgroundSprite)
        m_backgroundSprite->setPosition(centre);

    const CCSize titleSize = m_titleLabel ? m_titleLabel->boundingBox().size : CCSize(0, 0);
    if (m_backgroundSprite) {
        if (m_doesAdjustBackgroundImage) {
            // The margins count on both sides: a title of 100 × 20 with the default margins of 8
            // and 2 gives a background of 116 × 24.
            m_backgroundSprite->setContentSize(CCSize(titleSize.width + static_cast<float>(m_marginH * 2),
                titleSize.height + static_cast<float>(m_marginV * 2)));
        } else {
            // A dimension that is zero or less is filled from the title without margins: 120 × 0
            // with a title 20 high gives 120 × 20.
            CCSize preferred = m_backgroundSprite->desiredSize();
            if (preferred.width <= 0)
                preferred.width = titleSize.width;
            if (preferred.height <= 0)
                preferred.height = titleSize.height;
            m_backgroundSprite->setContentSize(preferred);
        }
    }

    // Both nodes were placed on the same point above, so the union does not take in a gap between
    // them: 100 × 20 and 116 × 24, both centred there, give 116 × 24.
    const CCRect bounds = unionRect(boxOf(m_titleLabel), boxOf(m_backgroundSprite));
    setContentSize(bounds.size);

    // The earlier centre came from the size before this layout, so both nodes are placed again for
    // the new one.
    const CCPoint newCentre(bounds.size.width * 0.5f, bounds.size.height * 0.5f);
    if (m_titleLabel) {
        m_titleLabel->setPosition(newCentre);
        m_titleLabel->setVisible(true);
    }
    if (m_backgroundSprite) {
        m_backgroundSprite->setPosition(newCentre);
        m_backgroundSprite->setVisible(true);
    }
}

// --- per-state values ----------------------------------------------------------------------

CCObject* CCControlButton::entryFor(CCDictionary* table, ControlState state)
{
    if (!table)
        return nullptr;
    // A Disabled state without an entry, for example, misses under key 4 and then gets what is
    // stored under key 1. The result is null when Normal has nothing either.
    if (CCObject* own = table->objectForKey(keyOf(state)))
        return own;
    return table->objectForKey(keyOf(Normal));
}

CCString* CCControlButton::stateTitle(ControlState state)
{
    // A missing table reads as an empty title, but a table without a fitting entry gives null, so
    // callers have to check.
    if (!m_titleDispatchTable)
        return CCString::create("");
    return dynamic_cast<CCString*>(entryFor(m_titleDispatchTable, state));
}

void CCControlButton::setStateTitle(CCString* title, ControlState state)
{
    if (!m_titleDispatchTable)
        return;
    // Held across the removal: the title given may be the entry itself.
    if (title)
        title->retain();
    // With a null title the work ends here: the state loses its own entry and falls back to
    // Normal's.
    m_titleDispatchTable->removeObjectForKey(keyOf(state));
    if (title) {
        m_titleDispatchTable->setObject(title, keyOf(state));
        title->release();
    }
    if (state == m_eState)
        layoutContents();
}

ccColor3B CCControlButton::stateTitleColor(ControlState state)
{
    if (CCColor3bObject* box = dynamic_cast<CCColor3bObject*>(entryFor(m_titleColorDispatchTable, state)))
        return box->value;
    // White stands in when neither the state nor Normal has a colour.
    return ccColor3B {255, 255, 255};
}

void CCControlButton::setStateTitleColor(const ccColor3B& color, ControlState state)
{
    if (!m_titleColorDispatchTable)
        return;
    m_titleColorDispatchTable->removeObjectForKey(keyOf(state));
    // The dictionary holds objects only, so the colour is boxed, in a new box for each call.
    m_titleColorDispatchTable->setObject(CCColor3bObject::create(color), keyOf(state));
    if (state == m_eState)
        layoutContents();
}

CCNode* CCControlButton::stateTitleLabel(ControlState state)
{
    return dynamic_cast<CCNode*>(entryFor(m_titleLabelDispatchTable, state));
}

void CCControlButton::setStateTitleLabel(CCNode* label, ControlState state)
{
    if (!m_titleLabelDispatchTable)
        return;
    // Looks up the state's own entry and not entryFor, whose fallback would return Normal's label
    // and have it removed from the button below.
    CCNode* previous = dynamic_cast<CCNode*>(m_titleLabelDispatchTable->objectForKey(keyOf(state)));
    // The label the state already has: dropping and re-adding it would free
    // it half way.
    if (label && label == previous)
        return;
    if (previous) {
        // Taken off the button while the table still holds its reference, so the label is alive
        // throughout the removal.
        removeChild(previous, true);
        m_titleLabelDispatchTable->removeObjectForKey(keyOf(state));
    }
    if (label) {
        m_titleLabelDispatchTable->setObject(label, keyOf(state));
        // Labels of all states are children at the same time; a new one stays hidden until a
        // layout picks it.
        label->setVisible(false);
        label->setAnchorPoint(CCPoint(0.5f, 0.5f));
        // Another state's label is a child already.
        if (label->getParent() != this)
            addChild(label, 1);
    }
    if (state == m_eState)
        layoutContents();
}

void CCControlButton::setStateTitleFont(const char* fontName, ControlState state)
{
    CCString* title = stateTitle(state);
    // The new label always starts at 12 points, so a font size has to be set after the font, not
    // before.
    setStateTitleLabel(CCLabelTTF::create(title ? title->getCString() : "", fontName, 12), state);
}

const char* CCControlButton::stateTitleFont(ControlState state)
{
    // Only a CCLabelTTF has a font name here; a bitmap font label or no label gives an empty
    // string.
    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(stateTitleLabel(state));
    const char* name = label ? label->getFontName() : nullptr;
    return name ? name : "";
}

void CCControlButton::setStateTitleFontSize(float size, ControlState state)
{
    if (CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(stateTitleLabel(state)))
        label->setFontSize(size);
}

float CCControlButton::stateTitleFontSize(ControlState state)
{
    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(stateTitleLabel(state));
    return label ? label->getFontSize() : 0.0f;
}

void CCControlButton::setStateTitleBitmapFont(const char* fntFile, ControlState state)
{
    // The new label becomes the state's own, even if the title it starts with came from Normal.
    CCString* title = stateTitle(state);
    setStateTitleLabel(CCLabelBMFont::create(title ? title->getCString() : "", fntFile,
                           kCCLabelAutomaticWidth, kCCTextAlignmentLeft, CCPoint(0, 0)),
        state);
}

const char* CCControlButton::stateTitleBitmapFont(ControlState state)
{
    CCLabelBMFont* label = dynamic_cast<CCLabelBMFont*>(stateTitleLabel(state));
    return label ? label->getFntFile() : "";
}

CCScale9Sprite* CCControlButton::stateBackground(ControlState state)
{
    return dynamic_cast<CCScale9Sprite*>(entryFor(m_backgroundSpriteDispatchTable, state));
}

void CCControlButton::setStateBackground(CCScale9Sprite* background, ControlState state)
{
    if (!m_backgroundSpriteDispatchTable)
        return;
    // As with the labels, only the state's own sprite is looked up, so that Normal's is not
    // removed in place of a missing one.
    CCScale9Sprite* previous =
        dynamic_cast<CCScale9Sprite*>(m_backgroundSpriteDispatchTable->objectForKey(keyOf(state)));
    if (background && background == previous)
        return;
    if (previous) {
        removeChild(previous, true);
        m_backgroundSpriteDispatchTable->removeObjectForKey(keyOf(state));
    }
    if (background) {
        m_backgroundSpriteDispatchTable->setObject(background, keyOf(state));
        background->setVisible(false);
        background->setAnchorPoint(CCPoint(0.5f, 0.5f));
        // Labels go in at z order 1 while a background keeps its own, so one with a higher z order
        // would cover the title.
        if (background->getParent() != this)
            addChild(background, background->getZOrder());
        // Gives a background that arrives after setDesiredSize the size the others were given
        // then.
        if (m_preferredSize.width != 0 || m_preferredSize.height != 0) {
            // One point off first, so that the sprite sees a change of size.
            background->setDesiredSize(CCSize(m_preferredSize.width + 1, m_preferredSize.height + 1));
            background->setDesiredSize(m_preferredSize);
        }
    }
    if (state == m_eState)
        layoutContents();
}

void CCControlButton::setStateBackgroundFrame(CCSpriteFrame* frame, ControlState state)
{
    setStateBackground(CCScale9Sprite::createWithSpriteFrame(frame), state);
}

// --- touches -------------------------------------------------------------------------------

bool CCControlButton::touchBegan(CCTouch* touch, CCEvent* event)
{
    (void)event;
    // A refused touch changes nothing on the button and sends no event.
    if (!containsTouch(touch) || !isEnabledState())
        return false;
    m_eState = Pressed;
    m_isPushed = true;
    setPressedState(true);
    // Dispatched last, so that handlers find the button already pressed and laid out.
    dispatchControlEvents(PressDown);
    return true;
}

void CCControlButton::touchMoved(CCTouch* touch, CCEvent* event)
{
    (void)event;
    // A button disabled or selected in the middle of a touch drops its pressed look once and sends
    // no drag events from then on.
    if (!isEnabledState() || !m_isPushed || isSelectedState()) {
        if (isPressedState())
            setPressedState(false);
        return;
    }
    // The pressed flag tells whether the finger was inside at the last step. Pressing, moving
    // inside, leaving, moving on outside and coming back sends PressDown, DragInside, DragExit,
    // DragOutside and DragEnter.
    const bool inside = containsTouch(touch);
    if (inside && !isPressedState()) {
        m_eState = Pressed;
        setPressedState(true);
        dispatchControlEvents(DragEnter);
    } else if (inside) {
        dispatchControlEvents(DragInside);
    } else if (isPressedState()) {
        m_eState = Normal;
        setPressedState(false);
        dispatchControlEvents(DragExit);
    } else {
        dispatchControlEvents(DragOutside);
    }
}

void CCControlButton::touchEnded(CCTouch* touch, CCEvent* event)
{
    (void)event;
    // Tested before the state changes, because the layout that follows may resize the button and
    // with it the box the touch is compared to.
    const bool inside = containsTouch(touch);
    // A button disabled while the finger was on it goes back to Disabled,
    // not to Normal.
    m_eState = isEnabledState() ? Normal : Disabled;
    m_isPushed = false;
    setPressedState(false);
    dispatchControlEvents(inside ? ReleaseInside : ReleaseOutside);
}

// Restores the state as touchEnded does, but sends Cancel wherever the finger was, so handlers can
// tell it from a release.
void CCControlButton::touchCancelled(CCTouch* touch, CCEvent* event)
{
    (void)touch;
    (void)event;
    m_eState = isEnabledState() ? Normal : Disabled;
    m_isPushed = false;
    setPressedState(false);
    dispatchControlEvents(Cancel);
}

}  // namespace extension
}  // namespace engine
