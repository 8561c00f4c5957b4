#pragma once

#include <vector>

#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/panels/EditSlide.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/text/HGNativeTextField.h"

namespace engine {
class CCLabelTTF;
}  // namespace engine

// What the title screen's account panels (log in, register) share: they
// take every touch, their e-mail and password fields lie over the layout's
// labels, the panel slides up for the keyboard while a field is edited
// (EditSlide), and the fields hide while a message shows. The panel sits on
// the node that holds the title layer, its "container".
class AccountFormLayer : public engine::CCLayer,
                         public PanelBinding,
                         public engine::extension::CCNodeLoaderListener,
                         public HGNativeTextFieldDelegate {
public:
    PANEL_BINDINGS_DECLARE(AccountFormLayer)

    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;

    // Leaving with a field still being edited puts the title back at rest.
    void onSceneExit() override;

    void onTextFieldBeginEditing(HGNativeTextField* sender) override;
    void onTextFieldEndEditing(HGNativeTextField* sender) override;
    void onTextFieldReturn(HGNativeTextField* sender) override;

    void onButtonHideKeyboard(engine::CCObject* sender);
    // Every field shown (also the OK of a message over the fields).
    void showFields(engine::CCObject* sender = nullptr);
    void hideFields();

    HGNativeTextField* getUsernameField() const { return usernameField; }
    HGNativeTextField* getPasswordField() const { return passwordField; }

protected:
    engine::CCNode* container() const { return getParent(); }
    // The panel's fields, the e-mail and password first.
    virtual std::vector<HGNativeTextField*> fields() const { return {usernameField, passwordField}; }

    engine::CCLabelTTF* m_pLabelPassword = nullptr;
    engine::CCLabelTTF* m_pLabelUsername = nullptr;
    HGNativeTextField* usernameField = nullptr;  // children of the labels' parent
    HGNativeTextField* passwordField = nullptr;
    // Where the panel and the title node rest while no field is edited.
    EditSlide m_slide;
};
