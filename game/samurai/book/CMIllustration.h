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
class CCMenuItem;
}  // namespace engine
class HGHList;
class NetModule;

// The samurai collection book: every kind of the samurai table with an id up
// to 9999, two cards to a column, ten to a page. A collected kind shows its
// portrait and opens its card; one still new pulses until its card was seen.
// "Next" jumps to the next page holding new cards.
class CMIllustration : public engine::CCLayer,
                       public PanelBinding,
                       public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMIllustration)
    static CMIllustration* create();

    void onSceneEnter() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    virtual std::string getFocusSamurai() const { return m_focusSid; }
    virtual void setFocusSamurai(const std::string& sid) { m_focusSid = sid; }
    // The store's collection delta: it picks the opening page and makes the
    // book reopen the store when it closes. It filters nothing.
    void setSamuraiFilter(const JsonBox::JsonValue& collect) { m_storeCollect = collect; }
    // The draw (slot id) the store had chosen, handed to the store the
    // book reopens; -1, none, leaves that store on its first draw.
    void setStoreDraw(int slotId) { m_storeDraw = slotId; }
    int getStoreDraw() const { return m_storeDraw; }

    // "<collected>/<shown>(<percent>%)"; no kind shown reads 0/0(0%).
    static std::string statisticsText(int collected, int shown);

    void buildCardColumn(engine::CCNode* placeholder);
    void onCardTapped(engine::CCObject* sender);
    void onCollectShowReply(NetModule* net, JsonBox::JsonValue& reply);

    void onDoNothing(engine::CCObject* sender);
    void onButtonCloseForm(engine::CCObject* sender);
    void onButtonNext(engine::CCObject* sender);

    HGHList* getList() const { return m_pHListItems; }
    const std::vector<int>& newCountByPage() const { return m_newCountByPage; }

private:
    bool openedFromStore() const;
    // The first page after `page` that holds new cards, or -1.
    int nextPageWithNews(int page) const;
    void scrollTo(int page);

    HGHList* m_pHListItems = nullptr;
    engine::CCLabelTTF* m_pLabelStatistics = nullptr;
    engine::CCMenuItem* m_pMenuItemNext = nullptr;

    std::string m_focusSid;
    JsonBox::JsonValue m_storeCollect;
    int m_storeDraw = -1;
    std::vector<int> m_newCountByPage;
    engine::CCMenuItem* m_pSelectedCard = nullptr;  // lives in the book's own tree
};

PANEL_LOADER(CMIllustration, engine::extension::CCLayerLoader);
