#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
namespace extension {
class CCBAnimationManager;
}
}  // namespace engine
class HGHList;

// The battle reward lottery: the battle's possible drops on a strip that
// spins like a reel when the roll button is pressed, slows down and stops
// with the won item under the middle of the view, then the won item in a
// detail box. Closing hands over to the level result.
class MRewards : public engine::CCLayer, public PanelBinding, public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(MRewards)
    static MRewards* create();
    ~MRewards() override;

    static constexpr float kTick = 1.0f / 60.0f;
    // A strip cell's parts ("menu_rewards_item.ccbi"): the highlight, the
    // node whose place is the picture's middle, the drop's name.
    static constexpr int kCellHighlightTag = 2;
    static constexpr int kCellPictureTag = 3;
    static constexpr int kCellNameTag = 4;

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneExit() override;

    // {"iid", "num", "drop_list": [{"iid", "num"}, ...]}: builds the strip.
    void setRewardData(const JsonBox::JsonValue& record);
    // Kept (retained); null allowed.
    void setAnimationManager(engine::extension::CCBAnimationManager* manager);

    void onButtonRoll(engine::CCObject* sender);
    void onButtonClose(engine::CCObject* sender);
    void onButtonCloseDetail(engine::CCObject* sender);

    void tickButtonState(float dt);
    void tickRoll(float dt);
    void showRollResult();

    int getButtonState() const { return m_buttonState; }
    int getPhase() const { return m_phase; }
    float getSpeed() const { return m_speed; }
    float getStripX() const { return m_x; }
    int getTargetIndex() const { return m_target; }
    int getCopies() const { return m_copies; }
    int getCellWidth() const { return m_cellWidth; }
    HGHList* getRewardsList() const { return _rewardsList; }
    // The won drop's box (获得奖励), shown over the draw once it stopped.
    engine::CCNode* getWonBox() const { return _nodeAlert; }

private:
    void fillRewardCell(engine::CCNode* cell, int drop);
    void startRoll();
    void skipToResult();
    void closeToResult();
    void stopTimers();

    HGHList* _rewardsList = nullptr;
    // Any label: the game ships no bitmap fonts.
    engine::CCNode* _labelTitle = nullptr;
    engine::CCLabelTTF* _labelBtnRoll = nullptr;
    engine::CCNode* _nodeLottery = nullptr;
    engine::CCNode* _nodeAlert = nullptr;
    engine::CCNode* _itemNode = nullptr;
    engine::CCLabelTTF* _labelAlertTitle = nullptr;
    engine::CCLabelTTF* _labelItemName = nullptr;
    engine::CCLabelTTF* _labelItemNum = nullptr;
    engine::CCLabelTTF* _labelItemProp = nullptr;
    engine::CCNode* _messageNode = nullptr;
    engine::extension::CCBAnimationManager* mAnimationManager = nullptr;

    JsonBox::JsonValue m_reward;
    JsonBox::JsonValue m_dropList;
    int m_drops = 0;
    int m_copies = 3;
    // The first cell when no drop matches the reward, so the roll always stops.
    int m_target = 0;
    int m_cellWidth = 0;
    float m_copyWidth = 0;
    float m_viewWidth = 0;
    float m_startOffset = 0;
    float m_x = 0;
    float m_rightEdge = 0;
    float m_speed = 0;
    float m_acceleration = 0;
    float m_tracked = 0;
    bool m_wrapped = false;
    int m_phase = 6;
    int m_ticks = 0;
    int m_buttonState = 0;
};

PANEL_LOADER(MRewards, engine::extension::CCLayerLoader);
