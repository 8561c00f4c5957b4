#pragma once

#include <cstddef>

#include "engine/layout/CCNodeLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCNode.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
class CCSprite;
}  // namespace engine
class HGVList;

// The chapters of the help pages, by their first page, in the order the
// pages follow one another. A page id is chapter × 1000 + page (from 1);
// a page exists while the string table has a text for "tutorail_" + id, and
// its picture is the layout "tutorial_item" + id + ".ccbi".
extern const int helpChapterFirstPages[];
extern const std::size_t kHelpChapterCount;

// The help pages ("cm_help.ccbi"), opened from the title's options menu:
// every chapter's pages one after another, from 2003001, with previous and
// next buttons that are enabled only where there is a page to go to.
class HelpLayer : public engine::CCNode, public PanelBinding, public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(HelpLayer)

    static constexpr int kFirstPageId = 2003001;
    static constexpr int kPageTag = 129;

    static HelpLayer* create();

    void onSceneEnter() override;
    void onSceneExit() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onDoNothing(engine::CCObject* sender);
    void onButtonCloseForm(engine::CCObject* sender);
    void onButtonNext(engine::CCObject* sender);
    void onButtonPrevious(engine::CCObject* sender);

    // Shows page `id`: its text, its picture when its layout can be read, and
    // the buttons as the pages around it allow.
    void showPage(int id);
    // The page after / before the one shown; -1 when there is none. Past a
    // chapter's last page comes the next chapter's first, even when that one
    // has no text; before a chapter's first page comes the previous
    // chapter's last.
    int nextPageId() const;
    int previousPageId() const;

    int getPageId() const { return m_nPageId; }
    engine::CCMenuItemImage* getMenuItemPrevious() const { return m_pMenuItemPrevious; }
    engine::CCMenuItemImage* getMenuItemNext() const { return m_pMenuItemNext; }
    engine::CCLabelTTF* getLabelDesc() const { return m_pLabelDesc; }
    HGVList* getList() const { return m_pVList; }

private:
    HGVList* m_pVList = nullptr;
    engine::CCMenuItemImage* m_pMenuItemPrevious = nullptr;
    engine::CCMenuItemImage* m_pMenuItemNext = nullptr;
    engine::CCMenuItemImage* m_pMenuItemCloseForm = nullptr;
    engine::CCLabelTTF* m_pLabelDesc = nullptr;
    engine::CCSprite* m_pSpriteIllustration = nullptr;
    int m_nPageId = 0;
};

PANEL_LOADER(HelpLayer, engine::extension::CCNodeLoader);
