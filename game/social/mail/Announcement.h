#pragma once

#include <string>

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
class HGVList;
class NetModule;

// The notice board: the server's board (board mode) or a table of questions
// and answers (table mode), as a list of posts or one post's text.
class Announcement : public engine::CCLayer,
                     public PanelBinding,
                     public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(Announcement)
    void registerTouchHandler() override;
    bool touchBegan(engine::CCTouch*, engine::CCEvent*) override { return true; }
    static Announcement* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneEnter() override;
    void onSceneExit() override;

    void setBoardId(const std::string& id) { m_boardId = id; }
    const std::string& boardId() const { return m_boardId; }
    void setTitle(const std::string& title) { m_title = title; }
    // 1 the server's board, 0 the table given with setBoardSource.
    void setBoardMode(int mode) { m_nBoardMode = mode; }
    int boardMode() const { return m_nBoardMode; }
    // The table of table mode; the opener keeps it alive while the panel is
    // open.
    void setBoardSource(JsonBox::JsonValue* source) { m_pBoardSource = source; }

    void refresh();
    void showBoard();
    void showTable();
    void onPostClicked(engine::CCObject* sender);
    void onAccountNoticeClicked(engine::CCObject* sender);
    void onBoardResponse(NetModule* module, JsonBox::JsonValue& reply);

    void onButtonCloseForm(engine::CCObject* sender);
    void onButtonBack(engine::CCObject* sender);

    HGVList* pane() const { return m_pContentPane; }

    // The post only verified accounts need not see: it opens the account
    // panel.
    static constexpr const char* kAccountNoticeId = "100001";

private:
    // The one builder of both modes over `posts` ("base" → "base").
    void build(JsonBox::JsonValue& table, bool boardMode);
    void showTitle(const std::string& title);

    HGVList* m_pContentPane = nullptr;
    engine::CCMenuItemImage* m_pButtonBack = nullptr;
    engine::CCLabelTTF* m_pLabelTitle = nullptr;
    std::string m_boardId;
    // The opener's title; "" keeps the layout's ("公告").
    std::string m_title;
    int m_nBoardMode = 1;
    JsonBox::JsonValue* m_pBoardSource = nullptr;
};

PANEL_LOADER(Announcement, engine::extension::CCLayerLoader);
