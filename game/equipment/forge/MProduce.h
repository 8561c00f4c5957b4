/*
 * Declares the blacksmith's variant of ProducePanel, which replaces the settings, figures, caption
 * and requests of the base, and the loader for its layout.
 */
#pragma once

#include "game/equipment/shared/ProducePanel.h"

// The blacksmith's forge: raises an owned arm's level by one.
class MProduce : public ProducePanel {
public:
    PANEL_BINDINGS_DECLARE(MProduce)
    static MProduce* create();

protected:
    const Design& design() const override;
    void showFigures(const JsonBox::JsonValue& item, const JsonBox::JsonValue& row) override;
    std::string upgradeCaption(bool blocked) const override;
    void addForgeRequest(NetModule* net, const std::string& uuid, const char* mode) override;
    void addClearRequest(NetModule* net) override;
};

PANEL_LOADER(MProduce, engine::extension::CCLayerLoader);
