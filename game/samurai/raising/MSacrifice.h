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
class CCMenuItemImage;
}  // namespace engine
class HGHList;
class HGVList;
class NetModule;
class NUIEffectsView;

// Turns samurai the player does not need into sacrifice points ("user"
// "sore"), each worth its kind's "Exchange". Candidates are the free,
// unlocked samurai, three to a row; the latest choice leads the strip; the
// gain shows what the strip would yield. Confirm sacrifices the strip, the
// one button every candidate of rarity 3 or below plus the chosen others.
class MSacrifice : public engine::CCLayer,
                   public PanelBinding,
                   public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(MSacrifice)
    static MSacrifice* create();

    void onSceneEnter() override;
    void onSceneExit() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // Whether samurai `uuid` may be sacrificed.
    static bool isCandidate(const std::string& uuid);
    // The candidates in key order.
    static std::vector<std::string> candidates();

    void fillCandidates();
    void buildCandidateRow(engine::CCNode* row);
    void updateGain();
    void onCandidatePressed(engine::CCObject* sender);
    void onChosenPressed(engine::CCObject* sender);
    void removeChosen(const std::string& uuid);
    void sendSacrifice();
    void onSacrificeReply(NetModule* net, JsonBox::JsonValue& reply);
    void onOneButtonReply(NetModule* net, JsonBox::JsonValue& reply);
    void refreshAfterEffect();

    void onButtonCloseForm(engine::CCObject* sender);
    void onButtonConfirm(engine::CCObject* sender);
    void onOneButton(engine::CCObject* sender);

    HGVList* getCandidateList() const { return m_pVListSamuri; }
    HGHList* getChosenStrip() const { return m_pHListSamuri; }

    // Set by the store between loading the panel and adding it: leaving
    // then reopens the store instead of the samurai list.
    bool m_bOpenedFromStore = false;

private:
    void send(const JsonBox::JsonValue& params, bool oneButton);
    void takeReply(JsonBox::JsonValue& reply, bool oneButton);

    NUIEffectsView* m_pEffects = nullptr;
    // A sacrifice was sent: its loading overlay stays until the lists are
    // built again.
    bool m_bRequestPending = false;

    HGVList* m_pVListSamuri = nullptr;
    HGHList* m_pHListSamuri = nullptr;
    engine::CCLabelTTF* m_pLabelSacrificeSore = nullptr;
    engine::CCLabelTTF* m_pLabelSore = nullptr;
    engine::CCMenuItemImage* m_pMenuItemOne = nullptr;
    engine::CCLabelTTF* m_pLabelOne = nullptr;
};

PANEL_LOADER(MSacrifice, engine::extension::CCLayerLoader);
