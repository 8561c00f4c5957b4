#pragma once

#include <ctime>
#include <deque>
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
class NUIEffectsView;

// The evolution recipes open now: two material samurai make a result samurai
// for a price. The player picks a recipe, may look at the result's card and
// sends it; a success plays its effects and presents the result on a card.
class MSEvolution : public engine::CCLayer,
                    public PanelBinding,
                    public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(MSEvolution)
    static MSEvolution* create();

    void onSceneExit() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // Whether a recipe of the window `begin` .. `end` ("%Y-%m-%d %H:%M:%S",
    // wall-clock times of UTC+8) is open at `now` (seconds since 1970),
    // bounds included, whatever the machine's time zone.
    static bool isOpen(const std::string& begin, const std::string& end, std::time_t now);

    const JsonBox::JsonValue& getRecipes() const { return m_recipes; }
    HGVList* getList() const { return m_pEvolutionList; }
    engine::CCNode* getSelectedRow() const;
    // The evolution's result card over the panel, null while none shows.
    engine::CCNode* resultCard();

    void buildRecipeRow(engine::CCNode* row);
    void onRecipeTapped(engine::CCObject* sender);
    void onEvolutionReply(NetModule* net, JsonBox::JsonValue& reply);
    void playGetCardEffect();
    void showResultCard();
    void onEffectsFinished();
    // The HUD told what the evolution gave, once its result card has gone
    // (kEvolutionToldAfter seconds after the reply).
    void tellEvolutionDone();
    static constexpr float kEvolutionToldAfter = 3.5f;

    void onButtonCloseForm(engine::CCObject* sender);
    void onButtonSamuriInfo(engine::CCObject* sender);
    void onButtonEvolution(engine::CCObject* sender);

private:
    const JsonBox::JsonValue& selectedRecipe() const;
    // The samurai kind recipe `id` gives, "" for a recipe not listed.
    std::string resultOf(const std::string& id) const;
    void showPrice(const JsonBox::JsonValue& recipe);
    void fillSamuraiCell(engine::CCNode* cell, const std::string& id, const std::string& text);

    JsonBox::JsonValue m_recipes = JsonBox::JsonValue(JsonBox::JsonArray {});
    NUIEffectsView* m_pEffects = nullptr;
    bool m_waiting = false;
    // The kinds the evolutions replied to gave, oldest first: each card
    // shown and each word told is its own evolution's, whatever is chosen
    // or replied meanwhile.
    std::deque<std::string> m_cardsToShow;
    std::deque<std::string> m_resultsToTell;

    HGVList* m_pEvolutionList = nullptr;
    engine::CCLabelTTF* m_pLabelCoin = nullptr;
    engine::CCSprite* m_pResourceIcon = nullptr;
};

PANEL_LOADER(MSEvolution, engine::extension::CCLayerLoader);
