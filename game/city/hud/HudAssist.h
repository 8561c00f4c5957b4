#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelBMFont;
class CCLabelTTF;
}  // namespace engine
class NetModule;

// The report of help since the last one: how often friends helped the
// player and how often the player helped friends, each with its 500 per
// help. OK tells the server the report was seen, and the city's next entry
// dialog follows. Once the server has refused that, OK only closes the
// report: the player goes on to the city, and the server reports the same
// help again at a later login.
class HudAssist : public engine::CCLayer,
                  public PanelBinding,
                  public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(HudAssist)

    static constexpr int kPerHelp = 500;

    HudAssist() = default;
    static HudAssist* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onButtonOK(engine::CCObject* sender);
    void onResetReply(NetModule* module, JsonBox::JsonValue& reply);

    // The report for the two counts, from the string table's template.
    static std::string reportText(int helped, int help);

    engine::CCNode* getNodeInfo() const { return _nodeInfo; }
    bool wasRefused() const { return m_refused; }

private:
    // Leaves for the city's next entry dialog.
    void moveOn();

    bool m_refused = false;
    engine::CCLabelBMFont* _labelTitle = nullptr;
    engine::CCLabelTTF* _labelOK = nullptr;
    engine::CCNode* _nodeInfo = nullptr;
};

PANEL_LOADER(HudAssist, engine::extension::CCLayerLoader);
