#ifndef ENGINE_SCENE_CCMENU_H
#define ENGINE_SCENE_CCMENU_H

#include <cstdarg>
#include <cstdint>

#include "engine/render/CCProtocols.h"
#include "engine/scene/CCLayer.h"

namespace engine {

class CCArray;
class CCMenuItem;

// Touch priority of menus: ahead of ordinary layers at 0.
const int kCCMenuHandlerPriority = -128;

enum tCCMenuState {
    kCCMenuStateWaiting = 0,
    kCCMenuStateTrackingTouch = 1,
};

// A window-sized layer, centred on the window, whose children are menu
// items. It claims (and swallows) a touch that starts on an enabled, visible
// item, highlights the item under the finger and activates the item the
// finger is lifted over. One touch is tracked at a time.
class CCMenu : public CCLayer, public CCRGBAProtocol {
public:
    CCMenu();
    ~CCMenu() override;

    static CCMenu* create();
    // Items up to a terminating null.
    static CCMenu* create(CCMenuItem* item, ...);
    static CCMenu* createWithItem(CCMenuItem* item);
    static CCMenu* createWithArray(CCArray* items);
    static CCMenu* createWithItems(CCMenuItem* first, va_list rest);

    bool init() override;
    bool initWithItemList(CCMenuItem* first, va_list rest);
    // The items are added in order with z orders 0, 1, 2, …
    bool initWithItemArray(CCArray* items);

    void addChild(CCNode* child) override;
    void addChild(CCNode* child, int zOrder) override;
    void addChild(CCNode* child, int zOrder, int tag) override;
    // An item that leaves while selected is forgotten (it is not retained).
    void removeChild(CCNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void onSceneExit() override;
    void registerTouchHandler() override;
    void setHandlerPriority(int priority);

    bool touchBegan(CCTouch* touch, CCEvent* event) override;
    void touchMoved(CCTouch* touch, CCEvent* event) override;
    void touchEnded(CCTouch* touch, CCEvent* event) override;
    void touchCancelled(CCTouch* touch, CCEvent* event) override;

    // The first visible, enabled item (in child order) whose rectangle
    // contains the touch, edges included; null when none.
    CCMenuItem* findItemForTouch(CCTouch* touch);

    // --- layouts: positions relative to the menu's origin ---------------------
    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);
    // Rows of the given item counts, the list ended by 0; each row's items are
    // spread over the window width. Ignored unless the counts are non-zero and
    // add up to the number of items. The arrays hold CCInteger counts.
    void alignItemsInColumns(unsigned int columns, ...);
    void alignItemsInColumnsWithList(unsigned int columns, va_list args);
    void alignItemsInColumnsWithArray(CCArray* rows);
    // Columns of the given item counts, the list ended by 0; same rule.
    void alignItemsInRows(unsigned int rows, ...);
    void alignItemsInRowsWithList(unsigned int rows, va_list args);
    void alignItemsInRowsWithArray(CCArray* columns);

    // Also passed to every child with CCRGBAProtocol.
    const ccColor3B& getColor() override { return m_tColor; }
    void setColor(const ccColor3B& color) override;
    uint8_t getOpacity() override { return m_cOpacity; }
    void setOpacity(uint8_t opacity) override;
    void setOpacityModifyRGB(bool value) override { (void)value; }
    bool isOpacityModifyRGB() override { return false; }

    virtual bool isEnabled() { return m_bEnabled; }
    virtual void setEnabled(bool enabled) { m_bEnabled = enabled; }

    int getState() const { return m_eState; }
    CCMenuItem* getSelectedItem() const { return m_pSelectedItem; }

protected:
    ccColor3B m_tColor = {0, 0, 0};
    uint8_t m_cOpacity = 0;
    bool m_bEnabled = false;
    int m_eState = kCCMenuStateWaiting;
    CCMenuItem* m_pSelectedItem = nullptr;
};

}  // namespace engine

#endif
