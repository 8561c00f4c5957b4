#pragma once

#include "engine/layout/CCNodeLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCNode.h"
#include "game/foundation/data/GameRules.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
}  // namespace engine
class NetModule;

// The daily bonus game: nine face-down cards, each hiding the bonus the
// server dealt ("new_daily_bonus"). Each flip asks the server for the card's
// bonus; when no flip is left the other cards turn over by themselves, dimmed.
// The close shows once every card is turned, or as soon as a flip is
// refused, so a player whose flips fail is never held. Opened by the city
// HUD as one of its entry dialogs; closing asks the HUD for the next one.
class CMDailyFlipCards : public engine::CCNode,
                         public PanelBinding,
                         public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMDailyFlipCards)
    static CMDailyFlipCards* create();

    static constexpr int kCardCount = kDailyFlipCards;
    static constexpr int kIconTag = 100;
    static constexpr int kAlertTag = 1;
    // Seconds between the last granted flip and the turn of the other cards.
    static constexpr float kRevealDelay = 2.0f;
    // Seconds of each half of a card's turn.
    static constexpr float kTurnHalf = 0.2f;

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onDoNothing(engine::CCObject* sender);
    void onButtonClose(engine::CCObject* sender);
    void onButtonFlip(engine::CCObject* sender);

    void updateFlipPoints();
    // Turns card `index` over; `chosen` for a card the player picked, else
    // it shows dimmed with its frame disabled.
    void flipCard(int index, bool chosen);
    void onCardTurned(engine::CCNode* face);
    void revealRemainingCards(float dt);
    void onDailyBonusRecordResponse(NetModule* net, JsonBox::JsonValue& reply);

    int getFlipsLeft() const { return m_nFlipsLeft; }
    bool isFlipped(int index) const { return index >= 0 && index < kCardCount && m_bFlipped[index]; }
    // The card (child of the card holder, tag 0) and its turning face.
    engine::CCNode* cardAt(int index);
    engine::CCNode* faceOf(int index);
    engine::CCMenuItemImage* getMenuItemClose() const { return m_pMenuItemClose; }

private:
    engine::CCLabelTTF* m_pLabelInfo = nullptr;
    engine::CCMenuItemImage* m_pMenuItemClose = nullptr;
    engine::CCLabelTTF* m_pLabelClose = nullptr;
    engine::CCMenuItemImage* m_pMenuItemPoint0 = nullptr;
    engine::CCMenuItemImage* m_pMenuItemPoint1 = nullptr;
    engine::CCMenuItemImage* m_pMenuItemPoint2 = nullptr;

    int m_nFlipsLeft = 0;
    bool m_bFlipped[kCardCount] = {};
};

PANEL_LOADER(CMDailyFlipCards, engine::extension::CCNodeLoader);
