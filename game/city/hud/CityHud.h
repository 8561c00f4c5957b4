#pragma once

#include "game/city/hud/HudInterfaces.h"
#include "game/foundation/json/JsonBox.h"
#include "game/foundation/store/PendingPurchases.h"
#include "game/ui/dialogs/BackKey.h"
#include "game/ui/panels/NUIHud.h"

namespace engine {
class CCNode;
}  // namespace engine

class NetModule;
class NUIEffectsView;
class PendingPurchaseChain;

// The layer over the city map: it holds the main form, hosts the panels the
// city opens, runs the once-per-login entry dialogs one at a time, resumes an
// unfinished tutorial and takes stored store purchases to the server.
class CityHud : public NUIHud,
                public MainFormHost,
                public EntryDialogHost,
                public PendingPurchaseHost,
                public BackKeyHolder {
public:
    // Null when init fails.
    static CityHud* create();

    ~CityHud() override;

    // Refreshes the main form (child tag 100) after a reply changed the
    // player's figures.
    void refreshUserInfo() override;
    bool init() override;
    // The back key (Escape on the desktop, pressBackKey) closes nothing
    // while the tutorial leads.
    bool holdsBackKey() override;

    engine::CCNode* getCityCore() const { return cityCore; }
    void setCityCore(engine::CCNode* core) { cityCore = core; }

    // Shows the next entry dialog that applies; nothing once the chain is
    // over. The dialogs it opens call it again when they are done.
    void showNextEntryDialog() override;
    // The main form's figures counted up, as refreshUserInfo.
    void refreshMainForm() override;
    void layoutUsername() override;
    // The city core's child with tag 0.
    engine::CCNode* cityMap() override;

    // Opens what the saved tutorial progress asks for; false when nothing
    // was opened: the tutorial is over, its layout does not load, or the
    // HUD is not on the screen (it is leaving with its city).
    bool resumeTutorial();

    // The stored purchases' redemption shows here: the overlay centred on
    // the HUD, refusals as alerts, credited gold on the main form; once none
    // is left the entry chain goes on.
    void showPurchaseOverlay() override;
    void removePurchaseOverlay() override;
    void showPurchaseRefusal(const JsonBox::JsonValue& reply) override;
    void onPurchaseCredited() override;
    void onNoPendingPurchase() override;

    // Sets the four once-per-login flags; the title calls it on every entry.
    static void resetEntryDialogFlags();

    // Once-per-login dialogs; each is cleared when its dialog has had its
    // turn. The notification paths of the application set the last two.
    static bool showBoardOnEnter;
    static bool showFlipCardsOnEnter;
    static bool openPushRewardOnEnter;
    static bool openUserInfoOnEnter;

    // Tags and z orders of the HUD's children.
    static const int kMainFormTag = 100;
    static const int kMainFormZOrder = 1;
    static const int kDialogTag = 1000;
    static const int kDialogZOrder = 1000;
    // The entry dialog (or a panel in its place) on the HUD, null when none.
    engine::CCNode* entryDialog() { return getChildByTag(kDialogTag); }
    static const int kTutorialTag = 101;
    static const int kTutorialZOrder = 101;
    static const int kLoadingTag = 128;

    int getEntryStep() const { return entryStep; }
    NUIEffectsView* getEffectsView() const { return effectsView; }

protected:
    CityHud() = default;

private:
    // The entry dialog of that layout, loaded for the HUD and centred; null
    // when the layout does not load.
    engine::CCNode* openEntryDialog(const char* fileName);
    // Adds a loaded dialog at the dialogs' place and moves the chain on;
    // false (nothing added) for a null one.
    bool showEntryDialog(engine::CCNode* dialog);

    void requestBoard();
    void onBoardReply(NetModule* net, JsonBox::JsonValue& reply);
    void submitPendingPurchase();
    void onEntryDialogTimer(float dt);

    engine::CCNode* cityCore = nullptr;
    int entryStep = 0;
    NUIEffectsView* effectsView = nullptr;
    PendingPurchaseChain* purchases = nullptr;  // retained
};
