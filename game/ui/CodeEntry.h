#pragma once

#include <string>

#include "engine/base/CCHandlers.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCNode.h"
#include "game/ui/panels/EditSlide.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/text/HGNativeTextField.h"

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
}  // namespace engine
class NUIAlert;
class ReplyStep;

// What the panels that take a typed code (the recommendation code, the gift
// code) share: the text field laid over a placeholder label, the alerts
// over the panel, and the slide out of the keyboard's way.

constexpr int kCodeAlertTag = 127;

// An empty text field with the placeholder's size, font, place and anchor,
// its code in the paper boxes' dark ink, added to the placeholder's parent
// at `zOrder` under `tag`, telling `delegate`; the placeholder shows only
// while the field holds no code. Null when the placeholder has no parent.
HGNativeTextField* placeCodeField(
    engine::CCLabelTTF* placeholder, int zOrder, int tag, HGNativeTextFieldDelegate* delegate);

// A one-button alert of `text` on `panel` at (0, 0), z and tag kCodeAlertTag,
// whose OK calls `onClosed` on `panel`. Null when "alert.ccbi" cannot be read.
NUIAlert* showCodeAlert(engine::CCNode* panel, const std::string& text, engine::CCMenuHandler onClosed);

// After an alert: the placeholder shows again, and the field, unless it
// was hidden for good (its x scale at 0), comes back at full size.
void restoreCodeEntry(engine::CCLabelTTF* placeholder, HGNativeTextField* field);

// The panel of a typed code: the field over the placeholder `m_pLabelCode`,
// the confirm button that sends what was typed (an empty field gets
// "item_hint_104" instead), the outcome's alert, after which the entry
// comes back, and the close button. The panel says what the code is for.
class CodeEntryPanel : public engine::CCNode,
                       public PanelBinding,
                       public engine::extension::CCNodeLoaderListener,
                       public HGNativeTextFieldDelegate {
public:
    PANEL_BINDINGS_DECLARE(CodeEntryPanel)

    void onButtonCloseForm(engine::CCObject* sender = nullptr);
    void onButtonConfirm(engine::CCObject* sender = nullptr);
    void onAlertClosed(engine::CCObject* sender = nullptr);

    void onTextFieldBeginEditing(HGNativeTextField* sender) override;
    void onTextFieldEndEditing(HGNativeTextField* sender) override;
    void onTextFieldReturn(HGNativeTextField* sender) override;

    HGNativeTextField* getCodeField() const { return m_pCodeField; }
    // The outcome's alert over the panel, null while none shows.
    NUIAlert* codeAlert();

protected:
    // Sends `code`, as typed: codes may hold spaces and either case.
    virtual void sendCode(const std::string& code) = 0;
    // The reply's outcome said in `text`: the alert, the overlay gone, the news taken.
    void showCodeOutcome(const ReplyStep& step, const std::string& text);

    engine::CCLabelTTF* m_pLabelCode = nullptr;
    engine::CCLabelTTF* m_pLabelConfirm = nullptr;
    engine::CCNode* m_pNodeInput = nullptr;
    engine::CCMenuItemImage* m_pButtonConfirm = nullptr;
    HGNativeTextField* m_pCodeField = nullptr;  // owned by m_pLabelCode's parent
    EditSlide m_slide;
};
