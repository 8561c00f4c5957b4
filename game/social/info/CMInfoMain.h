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
namespace extension {
class CCControlButton;
}  // namespace extension
}  // namespace engine
class HGVList;
class NetModule;

// The info screen's main panel: the player's name and resource figures, the
// samurai who leads the corps, and the account facts the server lists on
// request. Its buttons go back to the city or open the collection book, the
// recommendation code and the gift code over the hub. Seeing it ends the
// city's and the arena's player tip for good.
class CMInfoMain : public engine::CCLayer,
                   public PanelBinding,
                   public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMInfoMain)

    // Widest a name may be drawn, in pixels of the window.
    static constexpr float kNameWidth = 140;
    static constexpr float kNameFontStep = 3;
    static constexpr int kOpenedTag = 1;
    static constexpr int kOpenedZOrder = 1;

    static CMInfoMain* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneEnter() override;

    void updateResourceLabels();
    void onPlayerInfoResponse(NetModule* module, JsonBox::JsonValue& reply);

    void onButtonBack(engine::CCObject* sender = nullptr, unsigned int controlEvent = 0);
    void onButtonIllustration(engine::CCObject* sender = nullptr, unsigned int controlEvent = 0);
    void onButtonRecommend(engine::CCObject* sender = nullptr, unsigned int controlEvent = 0);
    void onButtonGift(engine::CCObject* sender = nullptr, unsigned int controlEvent = 0);

    // The rarity frames of the leader's card for a "Rare" value: the
    // background and the badge of the sheet "ui/programmable_info.plist".
    static std::string rareBackgroundFrame(const std::string& rare);
    static std::string rareBadgeFrame(const std::string& rare, const std::string& languageSuffix);

    HGVList* getInfoList() const { return m_pVListInfo; }

private:
    void layoutName();
    void showLeader();
    // Opens a panel of the info screen over the hub; null when it cannot be read.
    engine::CCNode* openOverHub(const char* file, const char* className);

    engine::CCLabelTTF* m_pLabelUsername = nullptr;
    HGVList* m_pVListInfo = nullptr;
    engine::CCSprite* m_pSpriteRareBg = nullptr;
    engine::CCLabelTTF* m_pLabelPower = nullptr;
    engine::CCSprite* m_pSpriteRare = nullptr;
    engine::CCLabelTTF* m_pLabelName = nullptr;
    engine::CCLabelTTF* m_pLabelUsername2 = nullptr;
    engine::CCSprite* m_pSpriteGold = nullptr;
    engine::CCSprite* m_pSpriteKizuna = nullptr;
    engine::CCNode* m_pNodeTop = nullptr;
    engine::CCSprite* m_pSpriteCoin = nullptr;
    engine::CCLabelTTF* m_pLabelKizuna = nullptr;
    engine::CCNode* m_pNodeBottomRight = nullptr;
    engine::CCLabelTTF* m_pLabelIntelligent = nullptr;
    engine::CCLabelTTF* m_pLabelGold = nullptr;
    engine::CCNode* m_pNodeBottom = nullptr;
    engine::CCLabelTTF* m_pLabelPopulation = nullptr;
    engine::CCSprite* m_pSpritePic = nullptr;
    engine::CCSprite* m_pSpritePopulation = nullptr;
    engine::CCLabelTTF* m_pLabelDefence = nullptr;
    engine::CCLabelTTF* m_pLabelCoin = nullptr;
    engine::extension::CCControlButton* _btnMenuHome = nullptr;
    engine::CCLabelTTF* m_pLabelLevel = nullptr;
};

PANEL_LOADER(CMInfoMain, engine::extension::CCLayerLoader);
