#pragma once

#include <string>
#include <vector>

#include "engine/layout/CCLayerLoader.h"
#include "game/foundation/json/JsonBox.h"
#include "game/samurai/raising/SamuraiFeedPanel.h"
#include "game/ui/panels/PanelLoader.h"

class NetModule;

// Feeds chosen samurai (the materials) into one samurai (the target) for
// experience. Candidates are the free samurai, three to a row; the newest
// choice leads the strip of materials; the preview shows the experience and
// the level they give. A merge done says what it did: the experience the
// server gave and the level before and after, in the HUD's message and in
// the preview's place until something is chosen again. Leads on to the
// evolution panel for the same target.
class MMerge : public SamuraiFeedPanel {
public:
    PANEL_BINDINGS_DECLARE(MMerge)
    static MMerge* create();

    void onSceneEnter() override;
    void onSceneExit() override;

    void setSamurai(const std::string& uuid);
    void setTutorialMode(bool on) { m_tutorialMode = on; }
    void setReturnPanel(int code) { m_returnPanel = code; }
    const std::string& getSamurai() const { return m_target; }
    HGVList* getCandidateList() const { return m_pVListSamuri; }
    HGHList* getMaterialStrip() const { return m_pHListSamuri; }

    // Whether samurai `uuid` may be fed to `target`: not the target, not in
    // the formation, on no post, no vassal, not locked.
    static bool isCandidate(const std::string& uuid, const std::string& target);
    // The experience a material of rank `material` at `level` gives a target
    // of rank `target`.
    static int experienceGain(int target, int material, int level);
    // A rarity as the preview ranks it: "9" and "99" count as 5.
    static int previewRank(const std::string& rare);

    void refreshCandidates();
    void buildCandidateRow(engine::CCNode* row);
    void refreshPreview();
    void onCandidateTapped(engine::CCObject* sender);
    void onMaterialTapped(engine::CCObject* sender);
    void removeMaterial(const std::string& uuid);
    void onMergeReply(NetModule* net, JsonBox::JsonValue& reply);
    void onMergeAllReply(NetModule* net, JsonBox::JsonValue& reply);
    void onTutorialSaved(NetModule* net, JsonBox::JsonValue& reply);
    void onEffectsFinished();

    void onButtonConfirm(engine::CCObject* sender);
    void onOneButton(engine::CCObject* sender);
    void onButtonEvolution(engine::CCObject* sender);

private:
    std::vector<std::string> candidateKeys() const;
    void send(const JsonBox::JsonValue& materials, bool all);
    void mergeReply(JsonBox::JsonValue& reply, bool all);

    // The last merge, told in the preview's place while nothing is chosen.
    struct MergeReport {
        bool shown = false;
        int gained = 0;
        int levelBefore = 0;
    };

    std::string m_target;
    MergeReport m_report;
    bool m_waiting = false;
    bool m_evolutionOpened = false;
    int m_returnPanel = -1;
    bool m_tutorialMode = false;

    engine::CCNode* m_pNodeTutorial0 = nullptr;
    engine::CCNode* m_pNodeTutorial1 = nullptr;
    engine::CCNode* m_pNodeTutorial2 = nullptr;
    engine::CCNode* m_pNodeTutorial3 = nullptr;
    engine::CCSprite* m_pLock = nullptr;
};

PANEL_LOADER(MMerge, engine::extension::CCLayerLoader);
