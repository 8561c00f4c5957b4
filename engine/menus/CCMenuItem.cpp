/*
 * Builds the pressable entries of a menu: a base item that holds a target and handler, and
 * variants that draw themselves with a label or with up to three images. The create functions
 * allocate, run an init function and autorelease, and each variant's init passes through
 * initWithHandler, which also enables the item. Pressing and releasing arrive as selected and
 * unselected, which change the look, while activate makes the callback. Labels and images are
 * children of the item, reached through raw member pointers, so replacing one goes through a
 * setter that keeps child and pointer in step.
 */
#include "engine/menus/CCMenuItem.h"

#include <cstdarg>

#include "engine/base/CCArray.h"
#include "engine/base/CCScriptSupport.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelAtlas.h"
#include "engine/text/CCLabelTTF.h"

namespace engine {

namespace {

// CCNode and CCRGBAProtocol are unrelated bases, so only a runtime cast can cross from one to the
// other. Null comes back both for a null node and for a node without colour support, letting
// callers make a single test.
CCRGBAProtocol* rgbaOf(CCNode* node)
{
    return node ? dynamic_cast<CCRGBAProtocol*>(node) : nullptr;
}

const ccColor3B kSelectedLabelColor = {200, 200, 200};
const ccColor3B kWhite = {255, 255, 255};

}  // namespace

// --- CCMenuItem ------------------------------------------------------------------

CCMenuItem::CCMenuItem() = default;

CCMenuItem::~CCMenuItem()
{
    // Inside a destructor the virtual call resolves to CCMenuItem's own version, so an override in
    // a subclass does not run here.
    unregisterScriptTapHandler();
}

CCMenuItem* CCMenuItem::create()
{
    return create(nullptr, nullptr);
}

CCMenuItem* CCMenuItem::create(CCObject* target, CCMenuHandler handler)
{
    CCMenuItem* item = new CCMenuItem();
    item->initWithHandler(target, handler);
    item->autorelease();
    return item;
}

// Variants call this before attaching their label or images, because refreshImageVisibility reads
// the enabled flag set here.
bool CCMenuItem::initWithHandler(CCObject* target, CCMenuHandler handler)
{
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_pListener = target;
    m_pfnSelector = handler;
    m_bEnabled = true;
    m_bSelected = false;
    return true;
}

// Either half may be null: activate makes the call only when both are set.
void CCMenuItem::setHandler(CCObject* target, CCMenuHandler handler)
{
    m_pListener = target;
    m_pfnSelector = handler;
}

// The anchor is a fraction of the size. At position (100, 50) with size 40 x 20 and anchor (0.5,
// 0.5), the origin is (100 - 20, 50 - 10) = (80, 40). Scale and rotation are not taken into
// account.
CCRect CCMenuItem::rect()
{
    return CCRect(m_obPosition.x - m_obContentSize.width * m_obAnchorPoint.x,
        m_obPosition.y - m_obContentSize.height * m_obAnchorPoint.y, m_obContentSize.width,
        m_obContentSize.height);
}

void CCMenuItem::activate()
{
    if (!m_bEnabled)
        return;
    // A handler may remove the item from its menu; keep it alive until the
    // script engine has been told as well.
    retain();
    if (m_pListener && m_pfnSelector)
        (m_pListener->*m_pfnSelector)(this);
    if (m_nScriptKind != kScriptEngineNone) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineRegistry::sharedRegistry()->getScriptEngine())
            engine->dispatchMenuItemEvent(this);
    }
    // May destroy the item if the handler dropped the last other reference, so no member can be
    // touched after this.
    release();
}

void CCMenuItem::selected()
{
    m_bSelected = true;
}

void CCMenuItem::unselected()
{
    m_bSelected = false;
}

void CCMenuItem::registerScriptTapHandler(int handler)
{
    unregisterScriptTapHandler();
    m_nScriptTapHandler = handler;
}

void CCMenuItem::unregisterScriptTapHandler()
{
    // Zero stands for no handler, which makes repeated calls harmless, including the one from the
    // destructor.
    if (!m_nScriptTapHandler)
        return;
    if (CCScriptEngineProtocol* engine = CCScriptEngineRegistry::sharedRegistry()->getScriptEngine())
        engine->releaseScriptHandler(m_nScriptTapHandler);
    m_nScriptTapHandler = 0;
}

// --- CCMenuItemLabel ----------------------------------------------------------------

CCMenuItemLabel::CCMenuItemLabel() = default;

CCMenuItemLabel* CCMenuItemLabel::create(CCNode* label, CCObject* target, CCMenuHandler handler)
{
    CCMenuItemLabel* item = new CCMenuItemLabel();
    item->initWithLabel(label, target, handler);
    item->autorelease();
    return item;
}

CCMenuItemLabel* CCMenuItemLabel::create(CCNode* label)
{
    return create(label, nullptr, nullptr);
}

bool CCMenuItemLabel::initWithLabel(CCNode* label, CCObject* target, CCMenuHandler handler)
{
    initWithHandler(target, handler);
    m_fOriginalScale = 1.0f;
    m_tColorBackup = kWhite;
    m_tDisabledColor = {126, 126, 126};
    // m_pLabel is still null on a new item, so a null label returns early in setLabel and the item
    // simply has no label child.
    setLabel(label);
    return true;
}

CCRGBAProtocol* CCMenuItemLabel::labelRGBA() const
{
    return rgbaOf(m_pLabel);
}

void CCMenuItemLabel::setLabel(CCNode* label)
{
    // Without this test, setting the current label again would add a child that already has a
    // parent and then remove it.
    if (label == m_pLabel)
        return;
    if (label) {
        addChild(label);
        label->setAnchorPoint(CCPoint(0.0f, 0.0f));
        setContentSize(label->getContentSize());
    }
    if (m_pLabel)
        removeChild(m_pLabel, true);
    m_pLabel = label;
}

void CCMenuItemLabel::setString(const char* text)
{
    // A label that does not implement CCLabelProtocol, or no label, leaves text and size as they
    // are.
    CCLabelProtocol* label = m_pLabel ? dynamic_cast<CCLabelProtocol*>(m_pLabel) : nullptr;
    if (!label)
        return;
    label->setString(text);
    // New text can change the label's extent, and rect() works from the item's own content size,
    // so the size is copied again.
    setContentSize(m_pLabel->getContentSize());
}

void CCMenuItemLabel::setOpacity(uint8_t opacity)
{
    if (CCRGBAProtocol* rgba = labelRGBA())
        rgba->setOpacity(opacity);
}

uint8_t CCMenuItemLabel::getOpacity()
{
    CCRGBAProtocol* rgba = labelRGBA();
    return rgba ? rgba->getOpacity() : 0;
}

void CCMenuItemLabel::setColor(const ccColor3B& color)
{
    if (CCRGBAProtocol* rgba = labelRGBA())
        rgba->setColor(color);
}

// The result is a reference, so the fallback has to be a member that outlives the call, not a
// temporary.
const ccColor3B& CCMenuItemLabel::getColor()
{
    CCRGBAProtocol* rgba = labelRGBA();
    return rgba ? rgba->getColor() : m_tNoColor;
}

void CCMenuItemLabel::activate()
{
    // Tested here as well as in the base so that a disabled item keeps its running actions and
    // scale.
    if (!m_bEnabled)
        return;
    // Actions are stopped before the scale is reset, otherwise a running scale action could
    // overwrite it. Both precede the base call, so an action the handler starts on this item is
    // not cancelled.
    stopAllActions();
    setScale(m_fOriginalScale);
    CCMenuItem::activate();
}

void CCMenuItemLabel::selected()
{
    if (!m_bEnabled)
        return;
    CCMenuItem::selected();
    setColor(kSelectedLabelColor);
}

void CCMenuItemLabel::unselected()
{
    if (!m_bEnabled)
        return;
    CCMenuItem::unselected();
    setColor(kWhite);
}

// Swaps colours only on a real change. A red label (255, 0, 0) is backed up and turns (126, 126,
// 126) when disabled; enabling puts (255, 0, 0) back. Disabling twice must not reach the backup
// line again, or the disabled colour would replace the saved one.
void CCMenuItemLabel::setEnabled(bool enabled)
{
    if (enabled != m_bEnabled) {
        CCRGBAProtocol* rgba = labelRGBA();
        if (enabled) {
            if (rgba)
                rgba->setColor(m_tColorBackup);
        } else if (rgba) {
            m_tColorBackup = rgba->getColor();
            rgba->setColor(m_tDisabledColor);
        }
    }
    // Comes last because the comparison above needs the old flag.
    CCMenuItem::setEnabled(enabled);
}

// --- CCMenuItemFont -------------------------------------------------------------------

namespace {

// Class-wide defaults, copied into each item by initWithText; changing them later does not affect
// existing items.
unsigned int s_fontSize = 32;
std::string& classFontName()
{
    static std::string name = "Marker Felt";
    return name;
}

}  // namespace

CCMenuItemFont::CCMenuItemFont() = default;

void CCMenuItemFont::setFontSize(unsigned int size)
{
    s_fontSize = size;
}

unsigned int CCMenuItemFont::fontSize()
{
    return s_fontSize;
}

void CCMenuItemFont::setFontName(const char* name)
{
    classFontName() = name ? name : "";
}

// The pointer belongs to the shared string and may become invalid at the next setFontName.
const char* CCMenuItemFont::fontName()
{
    return classFontName().c_str();
}

CCMenuItemFont* CCMenuItemFont::create(const char* text)
{
    return create(text, nullptr, nullptr);
}

CCMenuItemFont* CCMenuItemFont::create(const char* text, CCObject* target, CCMenuHandler handler)
{
    CCMenuItemFont* item = new CCMenuItemFont();
    item->initWithText(text, target, handler);
    item->autorelease();
    return item;
}

bool CCMenuItemFont::initWithText(const char* text, CCObject* target, CCMenuHandler handler)
{
    m_strFontName = classFontName();
    m_uFontSize = s_fontSize;
    CCLabelTTF* label =
        CCLabelTTF::create(text ? text : "", m_strFontName.c_str(), static_cast<float>(m_uFontSize));
    return initWithLabel(label, target, handler);
}

void CCMenuItemFont::setFontSizeObj(unsigned int size)
{
    m_uFontSize = size;
    rebuildLabel();
}

void CCMenuItemFont::setFontNameObj(const char* name)
{
    m_strFontName = name ? name : "";
    rebuildLabel();
}

// Carries the current text into a new label made with the item's own font name and size. A missing
// label or null string counts as empty text, and if no label can be created the old one stays.
void CCMenuItemFont::rebuildLabel()
{
    CCLabelProtocol* current = m_pLabel ? dynamic_cast<CCLabelProtocol*>(m_pLabel) : nullptr;
    const std::string text = current && current->getString() ? current->getString() : "";
    if (CCLabelTTF* label =
            CCLabelTTF::create(text.c_str(), m_strFontName.c_str(), static_cast<float>(m_uFontSize)))
        setLabel(label);
}

// --- CCMenuItemAtlasFont --------------------------------------------------------------

CCMenuItemAtlasFont* CCMenuItemAtlasFont::create(
    const char* text, const char* charMapFile, int itemWidth, int itemHeight, char startCharMap)
{
    return create(text, charMapFile, itemWidth, itemHeight, startCharMap, nullptr, nullptr);
}

CCMenuItemAtlasFont* CCMenuItemAtlasFont::create(const char* text, const char* charMapFile, int itemWidth,
    int itemHeight, char startCharMap, CCObject* target, CCMenuHandler handler)
{
    CCMenuItemAtlasFont* item = new CCMenuItemAtlasFont();
    item->initWithText(text, charMapFile, itemWidth, itemHeight, startCharMap, target, handler);
    item->autorelease();
    return item;
}

bool CCMenuItemAtlasFont::initWithText(const char* text, const char* charMapFile, int itemWidth,
    int itemHeight, char startCharMap, CCObject* target, CCMenuHandler handler)
{
    // A label whose character map could not be loaded has nothing to draw
    // with: the item then goes without a label rather than with a broken one.
    CCLabelAtlas* label = new CCLabelAtlas();
    // The sizes are tested before the casts, since -1 would otherwise become a huge unsigned
    // width. The start character goes through unsigned char first, so a char of -128 becomes 128
    // instead of being sign-extended.
    if (itemWidth <= 0 || itemHeight <= 0 ||
        !label->initWithText(text ? text : "", charMapFile, static_cast<unsigned int>(itemWidth),
            static_cast<unsigned int>(itemHeight),
            static_cast<unsigned int>(static_cast<unsigned char>(startCharMap)))) {
        // Drops the reference from new, as the label never reaches the autorelease pool on this
        // path.
        label->release();
        label = nullptr;
    } else {
        label->autorelease();
    }
    return initWithLabel(label, target, handler);
}

// --- CCMenuItemSprite -----------------------------------------------------------------

CCMenuItemSprite* CCMenuItemSprite::create(CCNode* normal, CCNode* selected, CCNode* disabled)
{
    return create(normal, selected, disabled, nullptr, nullptr);
}

CCMenuItemSprite* CCMenuItemSprite::create(
    CCNode* normal, CCNode* selected, CCObject* target, CCMenuHandler handler)
{
    return create(normal, selected, nullptr, target, handler);
}

CCMenuItemSprite* CCMenuItemSprite::create(
    CCNode* normal, CCNode* selected, CCNode* disabled, CCObject* target, CCMenuHandler handler)
{
    CCMenuItemSprite* item = new CCMenuItemSprite();
    item->initWithImages(normal, selected, disabled, target, handler);
    item->autorelease();
    return item;
}

bool CCMenuItemSprite::initWithImages(
    CCNode* normal, CCNode* selected, CCNode* disabled, CCObject* target, CCMenuHandler handler)
{
    initWithHandler(target, handler);
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    if (m_pNormalImage)
        setContentSize(m_pNormalImage->getContentSize());
    return true;
}

// The slot pointer lets one routine serve all three image members. The image must differ from the
// one in the slot, which the setters check first; otherwise the node just added would be removed
// again.
void CCMenuItemSprite::replaceImage(CCNode** slot, CCNode* image, int tag)
{
    if (image) {
        addChild(image, 0, tag);
        image->setAnchorPoint(CCPoint(0.0f, 0.0f));
    }
    if (*slot)
        removeChild(*slot, true);
    *slot = image;
}

void CCMenuItemSprite::setNormalImage(CCNode* image)
{
    if (image == m_pNormalImage)
        return;
    replaceImage(&m_pNormalImage, image, kCCMenuItemNormalImageTag);
    // Only the normal image sets the size; the selected and disabled images never alter it.
    setContentSize(image ? image->getContentSize() : CCSize(0.0f, 0.0f));
    refreshImageVisibility();
}

void CCMenuItemSprite::setSelectedImage(CCNode* image)
{
    if (image == m_pSelectedImage)
        return;
    replaceImage(&m_pSelectedImage, image, kCCMenuItemSelectedImageTag);
    refreshImageVisibility();
}

void CCMenuItemSprite::setDisabledImage(CCNode* image)
{
    if (image == m_pDisabledImage)
        return;
    replaceImage(&m_pDisabledImage, image, kCCMenuItemDisabledImageTag);
    refreshImageVisibility();
}

void CCMenuItemSprite::setColor(const ccColor3B& color)
{
    // Missing images are null in this list and are skipped by rgbaOf.
    for (CCNode* image : {m_pNormalImage, m_pSelectedImage, m_pDisabledImage}) {
        if (CCRGBAProtocol* rgba = rgbaOf(image))
            rgba->setColor(color);
    }
}

const ccColor3B& CCMenuItemSprite::getColor()
{
    CCRGBAProtocol* rgba = rgbaOf(m_pNormalImage);
    return rgba ? rgba->getColor() : m_tNoColor;
}

void CCMenuItemSprite::setOpacity(uint8_t opacity)
{
    for (CCNode* image : {m_pNormalImage, m_pSelectedImage, m_pDisabledImage}) {
        if (CCRGBAProtocol* rgba = rgbaOf(image))
            rgba->setOpacity(opacity);
    }
}

uint8_t CCMenuItemSprite::getOpacity()
{
    CCRGBAProtocol* rgba = rgbaOf(m_pNormalImage);
    return rgba ? rgba->getOpacity() : 0;
}

// Picks the image for an item that is not pressed, from the enabled flag alone. Enabled shows
// normal; disabled shows the disabled image, or normal if there is none. The setters call it after
// each replacement so that a newly added image does not show alongside the others.
void CCMenuItemSprite::refreshImageVisibility()
{
    if (m_bEnabled) {
        if (m_pNormalImage)
            m_pNormalImage->setVisible(true);
        if (m_pSelectedImage)
            m_pSelectedImage->setVisible(false);
        if (m_pDisabledImage)
            m_pDisabledImage->setVisible(false);
    } else if (m_pDisabledImage) {
        if (m_pNormalImage)
            m_pNormalImage->setVisible(false);
        if (m_pSelectedImage)
            m_pSelectedImage->setVisible(false);
        m_pDisabledImage->setVisible(true);
    } else {
        if (m_pNormalImage)
            m_pNormalImage->setVisible(true);
        if (m_pSelectedImage)
            m_pSelectedImage->setVisible(false);
    }
}

void CCMenuItemSprite::selected()
{
    CCMenuItem::selected();
    // Without a normal image just the selected flag changes and no visibility is touched;
    // unselected follows the same rule.
    if (!m_pNormalImage)
        return;
    if (m_pDisabledImage)
        m_pDisabledImage->setVisible(false);
    if (m_pSelectedImage) {
        m_pNormalImage->setVisible(false);
        m_pSelectedImage->setVisible(true);
    } else {
        // With no selected image the normal one stays up, so a press causes no visible change.
        m_pNormalImage->setVisible(true);
    }
}

void CCMenuItemSprite::unselected()
{
    CCMenuItem::unselected();
    if (!m_pNormalImage)
        return;
    m_pNormalImage->setVisible(true);
    if (m_pSelectedImage)
        m_pSelectedImage->setVisible(false);
    if (m_pDisabledImage)
        m_pDisabledImage->setVisible(false);
}

void CCMenuItemSprite::setEnabled(bool enabled)
{
    // Setting the same state again returns early, so enabling an enabled item during a press
    // leaves the selected image showing.
    if (enabled == m_bEnabled)
        return;
    // The flag has to change first because refreshImageVisibility reads it; the label variant does
    // this in the opposite order since it compares against the old value.
    CCMenuItem::setEnabled(enabled);
    refreshImageVisibility();
}

}  // namespace engine
