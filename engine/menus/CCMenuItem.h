#ifndef ENGINE_SCENE_CCMENUITEM_H
#define ENGINE_SCENE_CCMENUITEM_H

#include <cstdint>
#include <string>

#include "engine/base/CCGeometry.h"
#include "engine/base/CCHandlers.h"
#include "engine/render/CCProtocols.h"
#include "engine/render/ccTypes.h"
#include "engine/scene/CCNode.h"

namespace engine {

class CCArray;
class CCSpriteFrame;

// A node a menu can select and activate. Activation calls the handler on the
// target (which is not retained) and, for an item made while a script engine
// was installed, lets the engine run the item's script tap handler.
class CCMenuItem : public CCNode {
public:
    CCMenuItem();
    ~CCMenuItem() override;

    static CCMenuItem* create();
    static CCMenuItem* create(CCObject* target, CCMenuHandler handler);
    bool initWithHandler(CCObject* target, CCMenuHandler handler);
    // Replaces target and handler after creation.
    void setHandler(CCObject* target, CCMenuHandler handler);
    CCObject* getTarget() const { return m_pListener; }
    CCMenuHandler getHandler() const { return m_pfnSelector; }

    // The item's rectangle in its parent's space.
    CCRect rect();

    // Does nothing while disabled.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    // Replaces (and releases through the script engine) a previous one.
    virtual void registerScriptTapHandler(int handler);
    virtual void unregisterScriptTapHandler();
    int getScriptTapHandler() const { return m_nScriptTapHandler; }
    virtual bool isEnabled() { return m_bEnabled; }
    virtual void setEnabled(bool enabled) { m_bEnabled = enabled; }
    virtual bool isSelected() { return m_bSelected; }

protected:
    bool m_bSelected = false;
    bool m_bEnabled = false;
    CCObject* m_pListener = nullptr;
    CCMenuHandler m_pfnSelector = nullptr;
    int m_nScriptTapHandler = 0;
};

// An item showing a label: a node that is also CCRGBAProtocol and
// CCLabelProtocol. Pressed it turns (200, 200, 200), released white; disabled
// it shows the disabled colour and enabling restores the label's colour.
class CCMenuItemLabel : public CCMenuItem, public CCRGBAProtocol {
public:
    CCMenuItemLabel();

    static CCMenuItemLabel* create(CCNode* label, CCObject* target, CCMenuHandler handler);
    static CCMenuItemLabel* create(CCNode* label);
    bool initWithLabel(CCNode* label, CCObject* target, CCMenuHandler handler);

    virtual const ccColor3B& getDisabledColor() { return m_tDisabledColor; }
    virtual void setDisabledColor(const ccColor3B& color) { m_tDisabledColor = color; }
    virtual CCNode* getLabel() { return m_pLabel; }
    // The label becomes the only label child (anchor (0, 0)) and gives the
    // item its size; the old one is removed with cleanup.
    virtual void setLabel(CCNode* label);
    void setString(const char* text);

    void setOpacity(uint8_t opacity) override;
    uint8_t getOpacity() override;
    void setColor(const ccColor3B& color) override;
    const ccColor3B& getColor() override;
    void setOpacityModifyRGB(bool value) override { (void)value; }
    bool isOpacityModifyRGB() override { return false; }

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    CCRGBAProtocol* labelRGBA() const;

    ccColor3B m_tDisabledColor = {126, 126, 126};
    CCNode* m_pLabel = nullptr;
    ccColor3B m_tColorBackup = {255, 255, 255};
    float m_fOriginalScale = 1.0f;
    ccColor3B m_tNoColor = {255, 255, 255};
};

// A label item with a system-font label. New items take the class-wide font
// name and size (32, "Marker Felt" unless changed).
class CCMenuItemFont : public CCMenuItemLabel {
public:
    CCMenuItemFont();

    static void setFontSize(unsigned int size);
    static unsigned int fontSize();
    static void setFontName(const char* name);
    static const char* fontName();

    static CCMenuItemFont* create(const char* text);
    static CCMenuItemFont* create(const char* text, CCObject* target, CCMenuHandler handler);
    bool initWithText(const char* text, CCObject* target, CCMenuHandler handler);

    // Per item; each setter rebuilds the label with the current text.
    void setFontSizeObj(unsigned int size);
    unsigned int fontSizeObj() const { return m_uFontSize; }
    void setFontNameObj(const char* name);
    const char* fontNameObj() const { return m_strFontName.c_str(); }

protected:
    void rebuildLabel();

    unsigned int m_uFontSize = 0;
    std::string m_strFontName;
};

// A label item with a character-map label.
class CCMenuItemAtlasFont : public CCMenuItemLabel {
public:
    static CCMenuItemAtlasFont* create(
        const char* text, const char* charMapFile, int itemWidth, int itemHeight, char startCharMap);
    static CCMenuItemAtlasFont* create(const char* text, const char* charMapFile, int itemWidth,
        int itemHeight, char startCharMap, CCObject* target, CCMenuHandler handler);
    bool initWithText(const char* text, const char* charMapFile, int itemWidth, int itemHeight,
        char startCharMap, CCObject* target, CCMenuHandler handler);
};

// Tags of the image children of a sprite item.
enum {
    kCCMenuItemNormalImageTag = 1,
    kCCMenuItemSelectedImageTag = 2,
    kCCMenuItemDisabledImageTag = 3,
};

// An item showing one of three images (nodes with CCRGBAProtocol, usually
// sprites): normal, selected while pressed, disabled while disabled. A
// missing selected or disabled image leaves the normal one showing.
class CCMenuItemSprite : public CCMenuItem, public CCRGBAProtocol {
public:
    static CCMenuItemSprite* create(CCNode* normal, CCNode* selected, CCNode* disabled = nullptr);
    static CCMenuItemSprite* create(
        CCNode* normal, CCNode* selected, CCObject* target, CCMenuHandler handler);
    static CCMenuItemSprite* create(
        CCNode* normal, CCNode* selected, CCNode* disabled, CCObject* target, CCMenuHandler handler);
    bool initWithImages(
        CCNode* normal, CCNode* selected, CCNode* disabled, CCObject* target, CCMenuHandler handler);

    virtual CCNode* getNormalImage() { return m_pNormalImage; }
    // The item takes the normal image's size; null removes the image and
    // leaves the item without size.
    virtual void setNormalImage(CCNode* image);
    virtual CCNode* getSelectedImage() { return m_pSelectedImage; }
    virtual void setSelectedImage(CCNode* image);
    virtual CCNode* getDisabledImage() { return m_pDisabledImage; }
    virtual void setDisabledImage(CCNode* image);

    // Applied to every image present; read from the normal image.
    void setColor(const ccColor3B& color) override;
    const ccColor3B& getColor() override;
    void setOpacity(uint8_t opacity) override;
    uint8_t getOpacity() override;
    void setOpacityModifyRGB(bool value) override { (void)value; }
    bool isOpacityModifyRGB() override { return false; }
    virtual void refreshImageVisibility();

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    // Puts image in a role: child with the role's tag, anchor (0, 0); the
    // role's previous image is removed with cleanup.
    void replaceImage(CCNode** slot, CCNode* image, int tag);

    CCNode* m_pNormalImage = nullptr;
    CCNode* m_pSelectedImage = nullptr;
    CCNode* m_pDisabledImage = nullptr;
    ccColor3B m_tNoColor = {255, 255, 255};
};

// A sprite item whose images are loaded from files or made from frames. A
// file that cannot be loaded leaves its image out.
class CCMenuItemImage : public CCMenuItemSprite {
public:
    static CCMenuItemImage* create();
    static CCMenuItemImage* create(const char* normalFile, const char* selectedFile);
    static CCMenuItemImage* create(
        const char* normalFile, const char* selectedFile, const char* disabledFile);
    static CCMenuItemImage* create(
        const char* normalFile, const char* selectedFile, CCObject* target, CCMenuHandler handler);
    static CCMenuItemImage* create(const char* normalFile, const char* selectedFile, const char* disabledFile,
        CCObject* target, CCMenuHandler handler);
    bool init();
    bool initWithImageFiles(const char* normalFile, const char* selectedFile, const char* disabledFile,
        CCObject* target, CCMenuHandler handler);

    void setNormalSpriteFrame(CCSpriteFrame* frame);
    void setSelectedSpriteFrame(CCSpriteFrame* frame);
    void setDisabledSpriteFrame(CCSpriteFrame* frame);
};

// Tag of the sub-item a toggle shows.
const int kCCMenuItemToggleShownTag = static_cast<int>(0xC0C05001u);
// Index of a toggle that shows nothing yet.
const unsigned int kCCMenuItemToggleNoIndex = 0xFFFFFFFFu;

// An item that shows one of its sub-items (menu items with CCRGBAProtocol)
// and steps to the next one, wrapping, each time it is activated, before
// its handler runs.
class CCMenuItemToggle : public CCMenuItem, public CCRGBAProtocol {
public:
    CCMenuItemToggle();
    ~CCMenuItemToggle() override;

    static CCMenuItemToggle* create();
    // Null gives a toggle without sub-items.
    static CCMenuItemToggle* create(CCMenuItem* item);
    // Sub-items up to a terminating null.
    static CCMenuItemToggle* createWithTarget(CCObject* target, CCMenuHandler handler, CCMenuItem* item, ...);
    static CCMenuItemToggle* createWithTarget(CCObject* target, CCMenuHandler handler, CCArray* items);
    bool initWithItem(CCMenuItem* item);

    // The shown item does not change.
    void addSubItem(CCMenuItem* item);
    virtual CCArray* getSubItems() { return m_pSubItems; }
    virtual void setSubItems(CCArray* items);

    // Shows sub-item index; an index outside the sub-items is ignored.
    virtual void setSelectedIndex(unsigned int index);
    virtual unsigned int getSelectedIndex() { return m_uSelectedIndex; }
    // The shown sub-item, null when none is shown.
    CCMenuItem* selectedItem();

    uint8_t getOpacity() override { return m_cOpacity; }
    void setOpacity(uint8_t opacity) override;
    const ccColor3B& getColor() override { return m_tColor; }
    void setColor(const ccColor3B& color) override;
    void setOpacityModifyRGB(bool value) override { (void)value; }
    bool isOpacityModifyRGB() override { return false; }

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    uint8_t m_cOpacity = 0;
    ccColor3B m_tColor = {0, 0, 0};
    unsigned int m_uSelectedIndex = kCCMenuItemToggleNoIndex;
    CCArray* m_pSubItems = nullptr;
};

}  // namespace engine

#endif
