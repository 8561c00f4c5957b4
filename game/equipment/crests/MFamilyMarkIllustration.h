#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/panels/NUIForm.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
}  // namespace engine
class HGHList;

// The book of every family crest, two to a column: a collected crest shows
// its picture and opens its collection detail, one not yet collected shows
// the unknown picture; the statistics tell how many are collected.
class MFamilyMarkIllustration : public engine::CCLayer,
                                public PanelBinding,
                                public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(MFamilyMarkIllustration)
    static MFamilyMarkIllustration* create();

    void onSceneEnter() override;
    void onSceneExit() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void buildCrestColumn(engine::CCNode* placeholder);
    void onCrestSelected(engine::CCObject* sender);
    void onButtonCloseForm(engine::CCObject* sender);
    void onDoNothing(engine::CCObject* sender);

    HGHList* getList() const { return m_pHListItems; }

private:
    HGHList* m_pHListItems = nullptr;
    engine::CCLabelTTF* m_pLabelStatistics = nullptr;
};

PANEL_LOADER(MFamilyMarkIllustration, engine::extension::CCLayerLoader);

// One crest of the book: its picture, names and description, how many the
// player owns and has composed, its level-1 texts and the samurai it needs.
class MFamilyMarkIllustrationInfo : public NUIForm,
                                    public PanelBinding,
                                    public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(MFamilyMarkIllustrationInfo)
    static MFamilyMarkIllustrationInfo* create();

    void onSceneEnter() override;
    void onSceneExit() override;
    void nodeDidLoad(engine::CCNode*, engine::extension::CCNodeLoader*) override { }

    void showCrest(const std::string& id);
    const std::string& getCrestId() const { return m_id; }
    void onButtonCloseForm(engine::CCObject* sender);

private:
    std::string m_id;
    engine::CCNode* m_pMarkIconNode = nullptr;
    engine::CCLabelTTF* m_pLabelName = nullptr;
    engine::CCLabelTTF* m_pLabelDesc = nullptr;
    engine::CCLabelTTF* m_pLabelName1 = nullptr;
    engine::CCLabelTTF* m_pLabelOwn = nullptr;
    engine::CCLabelTTF* m_pLabelComposed = nullptr;
    engine::CCLabelTTF* m_pLabelBase = nullptr;
    engine::CCLabelTTF* m_pLabelSkill1Name = nullptr;
    engine::CCLabelTTF* m_pLabelSkill1Desc = nullptr;
    engine::CCLabelTTF* m_pLabelSkill2Name = nullptr;
    engine::CCLabelTTF* m_pLabelSkill2Desc = nullptr;
    engine::CCNode* m_pSamuriListNode = nullptr;
};

PANEL_LOADER(MFamilyMarkIllustrationInfo, engine::extension::CCLayerLoader);
