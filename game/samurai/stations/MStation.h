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
class HGDroppableMenuItemImage;
class HGMenu;
class HGVList;
class NetModule;

// Posts one samurai to the barrack or the house. The post shows who is
// there with the figures that samurai gives the building; samurai are
// dragged from the list onto the post or off it again, and the station
// button sends the change.
class MStation : public engine::CCLayer, public PanelBinding, public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(MStation)
    static MStation* create();

    void onSceneEnter() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // The building's key under the player's "city": "barrack" or "house".
    // Set before the panel enters.
    void setBuildingType(const std::string& type) { m_strBuildingType = type; }
    const std::string& getBuildingType() const { return m_strBuildingType; }

    // Fills the post and the figures for samurai `key`; "" clears the figures.
    void showSamurai(const std::string& key);

    // Drop handlers: both refuse the drop (the picture goes home) and change
    // what the panel shows themselves.
    bool acceptIntoStation(
        HGDroppableMenuItemImage* source, engine::CCNode* node, HGDroppableMenuItemImage* target);
    bool acceptIntoList(
        HGDroppableMenuItemImage* source, engine::CCNode* node, HGDroppableMenuItemImage* target);
    void clearStation(float);

    void onButtonStation(engine::CCObject* sender);
    void onButtonCloseForm(engine::CCObject* sender);
    void onDoNothing(engine::CCObject* sender);
    // The unload slot tapped: the station slot's samurai leaves it (the
    // station button then sends the change); nobody there is said.
    void onButtonUnload(engine::CCObject* sender);
    void onGarrisonReply(NetModule* net, JsonBox::JsonValue& reply);

    HGVList* getList() const { return m_pListSamuri; }
    HGDroppableMenuItemImage* getStation() const { return m_pDroppable; }
    HGDroppableMenuItemImage* getUnload() const { return m_pDroppableUnload; }

private:
    // The key posted to the building now, by the player's data.
    std::string postedKey() const;

    std::string m_strBuildingType;
    // The batch in flight: replies still to come, and whether one failed.
    int m_nPendingReplies = 0;
    bool m_bBatchFailed = false;

    engine::CCLabelTTF* m_pLabelKey1 = nullptr;
    engine::CCLabelTTF* m_pLabelKey2 = nullptr;
    engine::CCLabelTTF* m_pLabelKey3 = nullptr;
    engine::CCLabelTTF* m_pLabelVal1 = nullptr;
    engine::CCLabelTTF* m_pLabelVal2 = nullptr;
    engine::CCLabelTTF* m_pLabelVal3 = nullptr;
    engine::CCLabelTTF* m_pLabelLevel = nullptr;
    engine::CCLabelTTF* m_pLabelUpgrade = nullptr;
    engine::CCSprite* m_pSpriteLevelBg = nullptr;
    HGMenu* m_pMenu = nullptr;
    HGDroppableMenuItemImage* m_pDroppable = nullptr;
    HGDroppableMenuItemImage* m_pDroppableUnload = nullptr;
    HGVList* m_pListSamuri = nullptr;
};

PANEL_LOADER(MStation, engine::extension::CCLayerLoader);

// A garrison figure as the post shows it: `sign`, the figure truncated
// toward zero, "%".
std::string stationFigure(const char* sign, float value);
