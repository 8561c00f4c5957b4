#pragma once

#include "game/equipment/shared/ProducePanel.h"

// The samurai base's horse feeding: raises an owned horse's level by one,
// showing its hit points and its speed.
class MHorseProduce : public ProducePanel {
public:
    PANEL_BINDINGS_DECLARE(MHorseProduce)
    static MHorseProduce* create();

protected:
    const Design& design() const override;
    void showFigures(const JsonBox::JsonValue& item, const JsonBox::JsonValue& row) override;
    std::string upgradeCaption(bool blocked) const override;
    void addForgeRequest(NetModule* net, const std::string& uuid, const char* mode) override;
    void addClearRequest(NetModule* net) override;

    engine::CCLabelTTF* m_pLabelBaseSpdCurr = nullptr;
    engine::CCLabelTTF* m_pLabelBaseSpdNext = nullptr;
};

PANEL_LOADER(MHorseProduce, engine::extension::CCLayerLoader);
