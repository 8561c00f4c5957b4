// The menu items made of pictures named by file and of other items: the
// image item and the toggle.
#include "engine/menus/CCMenuItem.h"

#include <cstdarg>

#include "engine/base/CCArray.h"
#include "engine/base/CCScriptSupport.h"
#include "engine/sprites/CCSprite.h"

namespace engine {

// --- CCMenuItemImage ------------------------------------------------------------------

CCMenuItemImage* CCMenuItemImage::create()
{
    // The new item has one reference, which autorelease() hands to the pool, so a caller that
    // wants to keep it must retain it or add it to a parent.
    CCMenuItemImage* item = new CCMenuItemImage();
    item->init();
    item->autorelease();
    return item;
}

CCMenuItemImage* CCMenuItemImage::create(const char* normalFile, const char* selectedFile)
{
    return create(normalFile, selectedFile, nullptr, nullptr, nullptr);
}

CCMenuItemImage* CCMenuItemImage::create(
    const char* normalFile, const char* selectedFile, const char* disabledFile)
{
    return create(normalFile, selectedFile, disabledFile, nullptr, nullptr);
}

CCMenuItemImage* CCMenuItemImage::create(
    const char* normalFile, const char* selectedFile, CCObject* target, CCMenuHandler handler)
{
    return create(normalFile, selectedFile, nullptr, target, handler);
}

// The overloads that take file names all end here, with null standing for whatever the caller left
// out.
CCMenuItemImage* CCMenuItemImage::create(const char* normalFile, const char* selectedFile,
    const char* disabledFile, CCObject* target, CCMenuHandler handler)
{
    CCMenuItemImage* item = new CCMenuItemImage();
    item->initWithImageFiles(normalFile, selectedFile, disabledFile, target, handler);
    item->autorelease();
    return item;
}

bool CCMenuItemImage::init()
{
    return initWithImageFiles(nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool CCMenuItemImage::initWithImageFiles(const char* normalFile, const char* selectedFile,
    const char* disabledFile, CCObject* target, CCMenuHandler handler)
{
    // A null file name gives a null node instead of a sprite, so init(), which passes only nulls,
    // makes an item without pictures.
    CCNode* normal = normalFile ? CCSprite::create(normalFile) : nullptr;
    CCNode* selected = selectedFile ? CCSprite::create(selectedFile) : nullptr;
    CCNode* disabled = disabledFile ? CCSprite::create(disabledFile) : nullptr;
    return initWithImages(normal, selected, disabled, target, handler);
}

// The frame is wrapped in a new sprite that becomes the normal image; the two setters below do the
// same for their states.
void CCMenuItemImage::setNormalSpriteFrame(CCSpriteFrame* frame)
{
    setNormalImage(CCSprite::createWithSpriteFrame(frame));
}

void CCMenuItemImage::setSelectedSpriteFrame(CCSpriteFrame* frame)
{
    setSelectedImage(CCSprite::createWithSpriteFrame(frame));
}

void CCMenuItemImage::setDisabledSpriteFrame(CCSpriteFrame* frame)
{
    setDisabledImage(CCSprite::createWithSpriteFrame(frame));
}

// --- CCMenuItemToggle -----------------------------------------------------------------

CCMenuItemToggle::CCMenuItemToggle() = default;

// Gives back the single reference taken by initWithItem() or setSubItems().
CCMenuItemToggle::~CCMenuItemToggle()
{
    if (m_pSubItems)
        m_pSubItems->release();
}

CCMenuItemToggle* CCMenuItemToggle::create()
{
    return create(nullptr);
}

CCMenuItemToggle* CCMenuItemToggle::create(CCMenuItem* item)
{
    CCMenuItemToggle* toggle = new CCMenuItemToggle();
    toggle->initWithItem(item);
    toggle->autorelease();
    return toggle;
}

// The arguments must end with a null pointer, because va_arg reads on until it meets one; a bare 0
// may be passed as an int and is not enough. A null first item gives an empty toggle.
CCMenuItemToggle* CCMenuItemToggle::createWithTarget(
    CCObject* target, CCMenuHandler handler, CCMenuItem* item, ...)
{
    CCArray* items = CCArray::create();
    va_list args;
    va_start(args, item);
    for (CCMenuItem* each = item; each; each = va_arg(args, CCMenuItem*))
        items->addObject(each);
    va_end(args);
    return createWithTarget(target, handler, items);
}

CCMenuItemToggle* CCMenuItemToggle::createWithTarget(CCObject* target, CCMenuHandler handler, CCArray* items)
{
    CCMenuItemToggle* toggle = create(nullptr);
    // This has to follow create(), since initWithItem() sets the handler to null.
    toggle->setHandler(target, handler);
    if (items) {
        CCObject* each = nullptr;
        CCARRAY_FOREACH(items, each)
        {
            // Entries that are not menu items are skipped, so indexes in the toggle can be lower
            // than those in the given array.
            if (CCMenuItem* item = dynamic_cast<CCMenuItem*>(each))
                toggle->addSubItem(item);
        }
    }
    // create(nullptr) had nothing to select, so the first item is shown only now that the array is
    // filled.
    toggle->setSelectedIndex(0);
    return toggle;
}

bool CCMenuItemToggle::initWithItem(CCMenuItem* item)
{
    initWithHandler(nullptr, nullptr);
    if (m_pSubItems)
        m_pSubItems->release();
    m_pSubItems = CCArray::create();
    // create() returns an autoreleased array, which would go with the pool without this reference.
    m_pSubItems->retain();
    if (item)
        m_pSubItems->addObject(item);
    // Clearing the index first keeps setSelectedIndex(0) from returning early as if item 0 were
    // already shown. With a null item the array is empty and the index stays at this value.
    m_uSelectedIndex = kCCMenuItemToggleNoIndex;
    setSelectedIndex(0);
    return true;
}

void CCMenuItemToggle::addSubItem(CCMenuItem* item)
{
    if (item)
        m_pSubItems->addObject(item);
}

void CCMenuItemToggle::setSubItems(CCArray* items)
{
    // Retaining before releasing keeps the array alive when the same one is set again. The array
    // is shared with the caller, not copied.
    if (items)
        items->retain();
    if (m_pSubItems)
        m_pSubItems->release();
    m_pSubItems = items;
}

void CCMenuItemToggle::setSelectedIndex(unsigned int index)
{
    // An index past the end changes nothing, and neither does the current one.
    if (index == m_uSelectedIndex || !m_pSubItems || index >= m_pSubItems->count())
        return;
    CCMenuItem* item = dynamic_cast<CCMenuItem*>(m_pSubItems->objectAtIndex(index));
    if (!item)
        return;
    m_uSelectedIndex = index;
    // The shown item is found by its tag, so the old one must leave before the new one is added,
    // or two children would carry the tag.
    if (CCNode* shown = getChildByTag(kCCMenuItemToggleShownTag))
        removeChild(shown, false);
    addChild(item, 0, kCCMenuItemToggleShownTag);
    const CCSize& size = item->getContentSize();
    setContentSize(size);
    // The toggle takes the item's size and places it at the middle: a 100 by 40 item goes to (50,
    // 20).
    item->setPosition(CCPoint(size.width / 2, size.height / 2));
}

CCMenuItem* CCMenuItemToggle::selectedItem()
{
    if (!m_pSubItems || m_uSelectedIndex >= m_pSubItems->count())
        return nullptr;
    return dynamic_cast<CCMenuItem*>(m_pSubItems->objectAtIndex(m_uSelectedIndex));
}

void CCMenuItemToggle::setOpacity(uint8_t opacity)
{
    m_cOpacity = opacity;
    CCObject* each = nullptr;
    // Reaches the hidden items too, so the opacity does not jump when the toggle moves on to
    // another one.
    CCARRAY_FOREACH(m_pSubItems, each)
    {
        if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(each))
            rgba->setOpacity(opacity);
    }
}

void CCMenuItemToggle::setColor(const ccColor3B& color)
{
    m_tColor = color;
    CCObject* each = nullptr;
    CCARRAY_FOREACH(m_pSubItems, each)
    {
        if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(each))
            rgba->setColor(color);
    }
}

void CCMenuItemToggle::activate()
{
    // Steps to the next item and wraps round: with three items, index 2 gives (2 + 1) % 3 = 0.
    // With one item the index stays the same.
    if (m_bEnabled && m_pSubItems && m_pSubItems->count() > 0)
        setSelectedIndex((m_uSelectedIndex + 1) % m_pSubItems->count());
    // Called after the step, so a handler run from here that asks for selectedItem() gets the new
    // item.
    CCMenuItem::activate();
}

void CCMenuItemToggle::selected()
{
    CCMenuItem::selected();
    // Only the shown item follows the press; the others keep their state.
    if (CCMenuItem* item = selectedItem())
        item->selected();
}

void CCMenuItemToggle::unselected()
{
    CCMenuItem::unselected();
    if (CCMenuItem* item = selectedItem())
        item->unselected();
}

void CCMenuItemToggle::setEnabled(bool enabled)
{
    // Repeating the current state stops here, so an item that was enabled or disabled on its own
    // is not brought back in line.
    if (enabled == m_bEnabled)
        return;
    CCMenuItem::setEnabled(enabled);
    CCObject* each = nullptr;
    CCARRAY_FOREACH(m_pSubItems, each)
    {
        if (CCMenuItem* item = dynamic_cast<CCMenuItem*>(each))
            item->setEnabled(enabled);
    }
}

}  // namespace engine
