#ifndef ENGINE_UI_CCCONTROLBUTTON_H
#define ENGINE_UI_CCCONTROLBUTTON_H

#include "engine/base/CCObject.h"
#include "engine/ui/CCControl.h"

namespace engine {

class CCDictionary;
class CCSpriteFrame;
class CCString;

namespace extension {

class CCScale9Sprite;

// A boxed colour: the values of the button's title colour table.
class CCColor3bObject : public CCObject {
public:
    explicit CCColor3bObject(const ccColor3B& colour) : value(colour) { }
    static CCColor3bObject* create(const ccColor3B& colour);

    ccColor3B value;
};

// A push button: a title label over a nine-slice background. Title, title
// colour, label and background are kept per state and fall back to the
// Normal state's. Unless a desired size is set, the background is sized
// around the title plus the margins; the button is as large as both. It
// zooms a little while pressed and reports press, drag and release events.
class CCControlButton : public CCControl {
public:
    // Tag of the zoom action run on press and release.
    static const int kZoomActionTag = static_cast<int>(0xCCCB0001u);

    CCControlButton();
    ~CCControlButton() override;

    // An empty "Helvetica" 12 label on an empty nine-slice sprite; null when
    // initialisation fails.
    static CCControlButton* create();

    bool touchBegan(CCTouch* touch, CCEvent* event) override;
    void touchMoved(CCTouch* touch, CCEvent* event) override;
    void touchEnded(CCTouch* touch, CCEvent* event) override;
    void touchCancelled(CCTouch* touch, CCEvent* event) override;

    // Also reaches the backgrounds of every state, shown or not.
    uint8_t getOpacity() override { return m_cOpacity; }
    void setOpacity(uint8_t opacity) override;

    void setEnabledState(bool enabled) override;
    void setSelectedState(bool selected) override;
    // Zooms to 1.1 when pressed, enabled and not selected, else back to 1.
    void setPressedState(bool pressed) override;
    // Lays the title and background out for the current state; while the
    // layout is held, only notes that a layout is due.
    void layoutContents() override;
    bool init() override;

    // Holds the layout while many properties are set: the setters lay
    // nothing out until the outermost releaseLayout, which lays out once if
    // any of them asked to. Holds nest; a release without a hold does
    // nothing, and a button may be destroyed while held.
    void holdLayout() { ++m_layoutHolds; }
    void releaseLayout();
    bool isLayoutHeld() const { return m_layoutHolds > 0; }

    virtual CCString* shownTitle() { return m_currentTitle; }
    virtual const ccColor3B& shownTitleColor() { return m_currentTitleColor; }
    virtual CCNode* titleNode() { return m_titleLabel; }
    virtual void setTitleNode(CCNode* label);
    virtual CCScale9Sprite* backgroundNode() { return m_backgroundSprite; }
    virtual void setBackgroundNode(CCScale9Sprite* background);
    virtual const CCSize& desiredSize() { return m_preferredSize; }
    // 0 × 0 sizes the background around the title.
    virtual void setDesiredSize(const CCSize& size);
    virtual bool zoomsWhenPressed() { return m_zoomOnTouchDown; }
    virtual void setZoomsWhenPressed(bool zoom) { m_zoomOnTouchDown = zoom; }
    virtual const CCPoint& titleAnchor() { return m_labelAnchorPoint; }
    virtual void setTitleAnchor(const CCPoint& anchor);
    virtual CCDictionary* titleTable() { return m_titleDispatchTable; }
    virtual void setTitleTable(CCDictionary* table);
    virtual CCDictionary* titleColorTable() { return m_titleColorDispatchTable; }
    virtual void setTitleColorTable(CCDictionary* table);
    virtual CCDictionary* titleLabelTable() { return m_titleLabelDispatchTable; }
    virtual void setTitleLabelTable(CCDictionary* table);
    virtual CCDictionary* backgroundTable() { return m_backgroundSpriteDispatchTable; }
    virtual void setBackgroundTable(CCDictionary* table);
    virtual int topBottomMargin() { return m_marginV; }
    virtual int leftRightMargin() { return m_marginH; }
    virtual void setEdgeMargins(int horizontal, int vertical);

    // The label must be a text label with colour (CCLabelTTF, CCLabelBMFont).
    virtual bool initFromLabelAndBackground(CCNode* label, CCScale9Sprite* background);
    virtual bool initFromTitle(const char* title, const char* fontName, float fontSize);
    virtual bool initFromBackground(CCScale9Sprite* background);

    // --- per-state values; a setter relays out only for the current state --------
    virtual CCString* stateTitle(ControlState state);
    virtual void setStateTitle(CCString* title, ControlState state);
    virtual ccColor3B stateTitleColor(ControlState state);
    virtual void setStateTitleColor(const ccColor3B& color, ControlState state);
    virtual CCNode* stateTitleLabel(ControlState state);
    virtual void setStateTitleLabel(CCNode* label, ControlState state);
    // A new 12-point label of that font showing the state's title.
    virtual void setStateTitleFont(const char* fontName, ControlState state);
    virtual const char* stateTitleFont(ControlState state);
    // Resizes the label the state shows, which may be the Normal state's.
    virtual void setStateTitleFontSize(float size, ControlState state);
    virtual float stateTitleFontSize(ControlState state);
    virtual void setStateTitleBitmapFont(const char* fntFile, ControlState state);
    virtual const char* stateTitleBitmapFont(ControlState state);
    virtual CCScale9Sprite* stateBackground(ControlState state);
    virtual void setStateBackground(CCScale9Sprite* background, ControlState state);
    virtual void setStateBackgroundFrame(CCSpriteFrame* frame, ControlState state);

    bool isTracking() const { return m_isPushed; }

protected:
    // The state's own entry, else the Normal state's.
    CCObject* entryFor(CCDictionary* table, ControlState state);

    CCString* m_currentTitle = nullptr;
    ccColor3B m_currentTitleColor = {255, 255, 255};
    bool m_doesAdjustBackgroundImage = false;
    CCNode* m_titleLabel = nullptr;
    CCScale9Sprite* m_backgroundSprite = nullptr;
    CCSize m_preferredSize;
    bool m_zoomOnTouchDown = false;
    CCPoint m_labelAnchorPoint;
    bool m_isPushed = false;
    bool m_parentInited = false;
    CCDictionary* m_titleDispatchTable = nullptr;
    CCDictionary* m_titleColorDispatchTable = nullptr;
    CCDictionary* m_titleLabelDispatchTable = nullptr;
    CCDictionary* m_backgroundSpriteDispatchTable = nullptr;
    int m_marginV = 2;
    int m_marginH = 8;
    // Open holds of the layout, and whether a setter asked for a layout
    // during them.
    int m_layoutHolds = 0;
    bool m_layoutDue = false;
};

// Holds a button's layout for its own lifetime (none for a null button).
class CCControlButtonLayoutHold {
public:
    explicit CCControlButtonLayoutHold(CCControlButton* button) : m_button(button)
    {
        if (m_button) {
            m_button->retain();
            m_button->holdLayout();
        }
    }
    ~CCControlButtonLayoutHold()
    {
        if (m_button) {
            m_button->releaseLayout();
            m_button->release();
        }
    }
    CCControlButtonLayoutHold(const CCControlButtonLayoutHold&) = delete;
    CCControlButtonLayoutHold& operator=(const CCControlButtonLayoutHold&) = delete;

private:
    CCControlButton* m_button;
};

}  // namespace extension
}  // namespace engine

#endif
