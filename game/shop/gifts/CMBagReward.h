#pragma once

#include <string>
#include <vector>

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

// The temporary backpack: rewards waiting under "tmp_backpack" until the
// player takes them. Entries toggle in the order they are picked (the first
// is picked from the start); the take button moves the picked ones into the
// bag, and with none picked says so in an alert. In the tutorial three hints lead from picking to taking to closing.
class CMBagReward : public engine::CCLayer,
                    public PanelBinding,
                    public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMBagReward)
    static CMBagReward* create();
    bool init() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneEnter() override;

    void onDoNothing(engine::CCObject* sender = nullptr);
    void onButtonTake(engine::CCObject* sender = nullptr);
    void onButtonCloseForm(engine::CCObject* sender = nullptr);
    void onItemSelected(engine::CCObject* sender);
    void onTakeResponse(NetModule* module, JsonBox::JsonValue& reply);
    void buildItemList(float dt = 0);
    void showItemDescription(const std::string& key);

    void setTutorial(bool on) { m_bTutorial = on; }
    const std::vector<std::string>& getSelectedKeys() const { return m_vSelectedKeys; }

    engine::CCLabelTTF* m_pLabelBasePropName = nullptr;
    engine::CCSprite* m_pSpriteDisplayAll = nullptr;
    engine::CCLabelTTF* m_pLabelAdvancedProp = nullptr;
    HGVList* m_pItemList = nullptr;
    engine::CCNode* m_pNodePropEquip = nullptr;
    engine::CCLabelTTF* m_pLabelDesc = nullptr;
    engine::CCLabelTTF* m_pLabelBasePropValue = nullptr;
    engine::CCLabelTTF* m_pLabelPropItem = nullptr;
    engine::CCNode* m_pNodeTutorial0 = nullptr;
    engine::CCNode* m_pNodeTutorial1 = nullptr;
    engine::CCNode* m_pNodeTutorial2 = nullptr;

private:
    void showHint(int hint);

    std::vector<std::string> m_vSelectedKeys;
    bool m_bTutorial = false;
};

PANEL_LOADER(CMBagReward, engine::extension::CCLayerLoader);
