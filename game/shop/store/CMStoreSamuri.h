#pragma once

#include <map>
#include <string>

#include "engine/base/CCHandlers.h"
#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/shop/shared/CardReveal.h"
#include "game/shop/store/StorePage.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/PlayerDataView.h"
#include "game/ui/panels/ScreenRef.h"

namespace engine {
class CCMenuItem;
}  // namespace engine
class CMStore;
class HGVList;
class NetModule;

// The samurai page of the store: one card per slot of the slot table, with
// its picture, price and the player's vouchers for it. The hub's buttons buy
// one samurai of the selected slot, or five; the server picks them and the
// page reveals them over the hub.
class CMStoreSamuri : public engine::CCLayer,
                      public PanelBinding,
                      public engine::extension::CCNodeLoaderListener,
                      public StorePage,
                      public PlayerDataView {
public:
    PANEL_BINDINGS_DECLARE(CMStoreSamuri)
    static constexpr int kDescriptionTag = 2;
    static constexpr int kAlertTag = 1001;
    static constexpr int kCardTag = 50000;
    // The revealed samurai's card the page shows over `store` (its host),
    // null while none shows.
    static engine::CCNode* revealedCard(engine::CCNode* store) { return store->getChildByTag(kCardTag); }
    static constexpr float kBookDelay = 3.0f;
    // A slot card's price: its figure, its currency's picture, and the count
    // of the vouchers that pay before it (shown while the player holds one).
    static constexpr int kPriceTag = 5;
    static constexpr int kCurrencyIconTag = 4;
    static constexpr int kVoucherCountTag = 9;
    // The currency picture of a slot's "costtype" ("1" coins, "2" bonds,
    // "3" gold, "4" soul points); null for any other.
    static const char* currencyPicture(const std::string& costType);

    static CMStoreSamuri* create();
    bool init() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // The store while the page lies on it or it is on the screen; null once
    // it is gone.
    CMStore* getStore() const;
    void setStore(CMStore* store) override;
    void onStoreSet() override { loadSlots(); }
    void purchase(engine::CCObject*) override { buyOne(); }
    void purchaseFive() override { buyFive(); }

    void loadSlots();
    // Every slot's voucher count as the player's data holds it.
    void showPlayerData() override;
    void buyOne();
    void buyFive();
    void onButtonBack(engine::CCObject* sender = nullptr);
    void onSlotSelected(engine::CCObject* item);

    void onBuyOneResponse(NetModule* module, JsonBox::JsonValue& reply);
    void onBuyFiveResponse(NetModule* module, JsonBox::JsonValue& reply);
    void onSaveProgressResponse(NetModule* module, JsonBox::JsonValue& reply);

    // The reveal over the hub: the effect's first animation, then the
    // card(s), the second animation and the effect's removal with the
    // hub's loading overlay. Each reveal shows the card(s) it was given,
    // whatever reply comes meanwhile, and holds the window until its
    // effect has gone (WindowHold.h).
    void playCardEffect(
        const std::string& name, const engine::CCPoint& position, const JsonBox::JsonValue& card);
    void playFiveCardEffect(
        const std::string& name, const engine::CCPoint& position, const JsonBox::JsonValue& cards);
    void showCard(const JsonBox::JsonValue& card);
    // The cards of a five-draw in their places, the first reply's in the
    // centre; an entry left empty (its purchase refused) shows no card.
    void showFiveCards(const JsonBox::JsonValue& cards);

    // The voucher count of slot `slot`: the player's items of its two links.
    static int voucherCount(int slot);

    int getSelectedSlot() const { return m_nSelectedSlot; }
    int getSlotCount() const { return m_nSlotCount; }
    HGVList* getCardList() const { return _cardList; }
    // The button a player taps to pick slot `slot`; null while its card is
    // not built.
    engine::CCMenuItem* slotButton(int slot) const;
    // The card of slot `slot`; null while it is not built.
    engine::CCNode* slotCard(int slot) const;
    // The cards of the last five-draw, its first reply's last; the texts
    // of the card the last one-draw brought.
    const JsonBox::JsonValue& getNewCards() const { return m_newCards; }
    const JsonBox::JsonValue& getCardInfo() const { return m_cardInfo; }
    const RevealEffects& getEffects() const { return m_effects; }

    HGVList* _cardList = nullptr;

private:
    using RevealShow = void (CMStoreSamuri::*)(const JsonBox::JsonValue&);
    void playEffect(const std::string& name, const engine::CCPoint& position, const char* first,
        const char* second, float hold, engine::CCCallFuncNHandler shown, RevealShow show,
        const JsonBox::JsonValue& cards);
    void onShowCard(engine::CCNode* effect);
    void onShowFiveCards(engine::CCNode* effect);
    void onCardEffectDone(engine::CCNode* node);
    void removeNode(engine::CCNode* node);
    // Slot `slot` chosen: its description, the store's buttons for its
    // currency, the cards' colours, and the store keeps the choice.
    void selectSlot(int slot);
    void showDescription(int slot);
    void colourCards();
    void showVoucherCount(int slot, int count);
    void showCollectionBook(float dt);
    // The five-draw's replies are in: its cards revealed, or the store freed
    // when none was drawn.
    void revealFiveDraw();
    void alertOnHubParent(const std::string& text);
    void refreshHud();
    // The new samurai of a purchase reply, merged; its base id.
    std::string mergeSamurai(const JsonBox::JsonValue& response);
    // The store (getStore): a reply or action that comes after the store
    // closed does nothing with it.
    engine::CCNode* hub() const;

    // What the page's files share (CMStoreSamuri.cpp, the purchase's replies
    // and reveal in CMStoreSamuriReveal.cpp): the draws of a five-draw, the
    // slot table's row `slot`, and a figure of a row or reply as a number
    // and as text, and a samurai's table row and rarity by his base id (null
    // and 0 when the table has none).
    static constexpr int kFive = 5;
    static const JsonBox::JsonValue& slotAt(int slot);
    static int integerOf(const JsonBox::JsonValue& value);
    static std::string decimal(const JsonBox::JsonValue& value);
    static const JsonBox::JsonValue& samuraiRow(const std::string& baseId);
    static int rarityOf(const std::string& baseId);

    int m_nSelectedSlot = -1;
    int m_nSlotCount = 0;
    ScreenRef<CMStore> m_pStore;  // the hub holds the page
    RevealEffects m_effects;
    JsonBox::JsonValue m_cardInfo;
    JsonBox::JsonValue m_newCards;
    // The replies of the five-draw under way so far, refused ones too.
    int m_nReplyCount = 0;
    // What each reveal playing shows, by its effect's tag.
    std::map<int, JsonBox::JsonValue> m_reveals;
    JsonBox::JsonValue m_newCollected;
};

PANEL_LOADER(CMStoreSamuri, engine::extension::CCLayerLoader);
