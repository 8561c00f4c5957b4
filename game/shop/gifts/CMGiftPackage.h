#pragma once

#include "engine/layout/CCNodeLoader.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/CodeEntry.h"
#include "game/ui/panels/PanelLoader.h"

class NetModule;

// Gift codes: the player types a code and the server grants the gift behind
// it; the goods arrive with the reply's player data and the panel only says
// how it went. Any number of codes may be redeemed while it is open.
class CMGiftPackage : public CodeEntryPanel {
public:
    PANEL_BINDINGS_DECLARE(CMGiftPackage)

    static constexpr int kFieldTag = 1;

    static CMGiftPackage* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onGiftBagResponse(NetModule* module, JsonBox::JsonValue& reply);

protected:
    void sendCode(const std::string& code) override;
};

PANEL_LOADER(CMGiftPackage, engine::extension::CCNodeLoader);
