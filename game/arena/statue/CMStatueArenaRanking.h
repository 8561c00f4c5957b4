#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCSprite;
}  // namespace engine
class HGVList;

// The country war's reward tiers: a row per tier with its title and up to
// three reward items; a tap on an item shows its description on a board that
// a touch anywhere else closes once it ends there.
class CMStatueArenaRanking : public engine::CCLayer,
                             public PanelBinding,
                             public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMStatueArenaRanking)
    static constexpr int kTouchPriority = 100;
    static constexpr int kBoardZOrder = 255;
    // A row has three reward places, the row's children with these tags.
    static constexpr int kFirstPlaceTag = 2;
    static constexpr int kPlaces = 3;

    static CMStatueArenaRanking* create();

    bool init() override;
    void onSceneEnter() override;
    void onSceneEnterTransitionDone() override;
    void onSceneExit() override;
    void onSceneExitTransitionStart() override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch*, engine::CCEvent*) override { }
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchCancelled(engine::CCTouch* touch, engine::CCEvent* event) override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // Keeps a copy of the tiers (a JSON array) and lists them.
    void setBonusList(const JsonBox::JsonValue& tiers);
    void buildBonusRow(engine::CCNode* placeholder);
    void onButtonBonusItem(engine::CCObject* sender);
    void onButtonCloseForm(engine::CCObject* sender = nullptr);

    // What an item of the item table says about itself on the board.
    static std::string describeItem(const JsonBox::JsonValue& item);

    // The description board now shown; null when none is.
    engine::CCNode* board() const { return _board; }

    HGVList* m_pItemList = nullptr;
    engine::CCSprite* m_pBgItemList = nullptr;

private:
    void closeBoard();

    bool outsideBoard(engine::CCTouch* touch);

    engine::CCNode* _board = nullptr;
    // The id of the board a touch that began outside it closes when it
    // ends; 0 while no such touch is down.
    unsigned int _closingBoard = 0;
    JsonBox::JsonValue _tiers;
};

PANEL_LOADER(CMStatueArenaRanking, engine::extension::CCLayerLoader);
