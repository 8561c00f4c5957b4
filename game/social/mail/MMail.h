#pragma once

#include "engine/layout/CCNodeLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/data/GameRules.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/EditSlide.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/text/HGNativeTextField.h"
#include "game/ui/text/HGNativeTextView.h"

namespace engine {
class CCLabelTTF;
class CCSprite;
}  // namespace engine
class HGVList;
class NetModule;

// The mail box: the send tab writes a mail (title and body) to the game
// server, the receive tab lists the mails with their replies.
class MMail : public engine::CCLayer,
              public PanelBinding,
              public engine::extension::CCNodeLoaderListener,
              public HGNativeTextViewDelegate,
              public HGNativeTextFieldDelegate {
public:
    PANEL_BINDINGS_DECLARE(MMail)
    static MMail* create();
    ~MMail() override;

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneEnter() override;
    void onSceneExit() override;

    void onTextViewBeginEditing(HGNativeTextView* sender) override;
    void onTextViewEndEditing(HGNativeTextView* sender) override;

    void requestMailList(float elapsed = 0.0f);
    void sendMailStatus(const std::string& mailId);
    void onMailResponse(NetModule* module, JsonBox::JsonValue& reply);
    void addNextMailRow(float elapsed = 0.0f);
    void fillMailRow(engine::CCNode* row, const JsonBox::JsonValue& mail);
    void onMailRowClicked(engine::CCObject* sender);
    void onAlertClosed(engine::CCObject* sender);

    void onDoNothing(engine::CCObject*) { }
    void onButtonCloseView(engine::CCObject* sender);
    void onButtonSendBox(engine::CCObject* sender);
    void onButtonReceiveBox(engine::CCObject* sender);
    void onButtonSendMail(engine::CCObject* sender);

    HGNativeTextField* titleField() const { return m_pTitleField; }
    HGNativeTextView* contentView() const { return m_pContentView; }
    HGVList* list() const { return _mailsList; }
    bool onReceiveTab() const { return m_bReceiveTab; }
    int rowCount() const { return m_nRowCount; }
    // The list's tip: reading the list, or that it could not be read.
    engine::CCLabelTTF* messageTips() const { return _messageTips; }

    static constexpr int kTitleLength = kMailTitleLength;
    static constexpr int kContentLength = kMailBodyLength;
    static constexpr int kSendTag = 0;
    static constexpr int kListTag = 1;
    static constexpr int kStatusTag = 2;
    static constexpr int kAlertTag = 1001;

private:
    void attachEntries();
    void detachEntries();
    void showAlert(const std::string& text);

    engine::CCNode* _labelTitle = nullptr;
    HGVList* _mailsList = nullptr;
    engine::CCLabelTTF* _messageTips = nullptr;
    engine::CCLabelTTF* m_pLabelTitle = nullptr;
    engine::CCLabelTTF* m_pLabelContent = nullptr;
    engine::CCSprite* m_newIconSprite = nullptr;
    engine::CCSprite* _sprTab1 = nullptr;
    engine::CCSprite* _sprTab2 = nullptr;
    engine::CCNode* m_nodeForSend = nullptr;
    engine::CCNode* m_nodeForReveice = nullptr;

    HGNativeTextField* m_pTitleField = nullptr;
    HGNativeTextView* m_pContentView = nullptr;
    // Out of an on-screen keyboard's way while the body is written: a third
    // of the window, or what keeps the panel inside it.
    EditSlide m_slide {1.0f / 3};
    int m_nRowCount = 0;
    bool m_bReceiveTab = false;
};

// A plain node loader: the layout's touch and accelerometer flags are not
// the panel's.
PANEL_LOADER(MMail, engine::extension::CCNodeLoader);
