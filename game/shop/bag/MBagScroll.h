/*
 * Declares a picker layer that is also its own binding target and load listener. Whoever opens it
 * should set the samurai key before the take button is pressed, as the request is built from it.
 */
#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCSprite;
}  // namespace engine
class HGVList;
class NetModule;

// The troop-scroll picker the samurai detail opens: the player's troop
// scrolls, the first picked from the start, and the picked one used on the
// samurai the detail shows.
class MBagScroll : public engine::CCLayer,
                   public PanelBinding,
                   public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(MBagScroll)
    static MBagScroll* create();
    bool init() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneEnter() override;

    // An unset key is sent as an empty "samurai_uuid".
    void setSamuraiKey(const std::string& key) { m_samuraiKey = key; }
    const std::string& getSamuraiKey() const { return m_samuraiKey; }

    void onDoNothing(engine::CCObject* sender = nullptr);
    void onButtonTake(engine::CCObject* sender = nullptr);
    void onButtonCloseForm(engine::CCObject* sender = nullptr);
    void onItemSelected(engine::CCObject* sender);
    void onUseItemResponse(NetModule* module, JsonBox::JsonValue& reply);
    // Clears the list first, so it can run again; the highlight then returns to the first item.
    void buildItemList();

    engine::CCSprite* m_pSpriteDisplayAll = nullptr;
    // Filled through the panel bindings and null until then, so the code tests it before use.
    HGVList* m_pItemList = nullptr;
    engine::CCLabelTTF* m_pLabelDesc = nullptr;

private:
    // Takes a key of the player's "item" object, not an item table id.
    void showDescription(const std::string& key);

    std::string m_samuraiKey;
};

PANEL_LOADER(MBagScroll, engine::extension::CCLayerLoader);
