#pragma once

#include "engine/layout/CCNodeLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCNode.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCMenuItemImage;
}  // namespace engine

// Our other games, one at a time: the download button shows the game's
// picture, the arrows step through the list (wrapping round at both ends)
// and the button opens the game's page for the device in use. The games are
// the shown rows of the advertising table, which the hot update brings.
class MOtherGame : public engine::CCNode,
                   public PanelBinding,
                   public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(MOtherGame)

    static MOtherGame* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // Shows the game at `index`: before the first is the last, after the
    // last the first. Nothing changes on screen with no game to show.
    void showGame(int index);

    void onDoNothing(engine::CCObject* sender = nullptr);
    void onButtonCloseForm(engine::CCObject* sender = nullptr);
    void onButtonDownload(engine::CCObject* sender = nullptr);
    void onButtonPrevious(engine::CCObject* sender = nullptr);
    void onButtonNext(engine::CCObject* sender = nullptr);

    int getCurrentIndex() const { return m_currentIndex; }
    const JsonBox::JsonValue& getGames() const { return m_games; }

private:
    // m_currentIndex brought back into the list; false when it is empty.
    bool normaliseIndex();

    engine::CCMenuItemImage* m_pMenuItemDownload = nullptr;
    int m_currentIndex = 0;
    JsonBox::JsonValue m_games;
};

PANEL_LOADER(MOtherGame, engine::extension::CCNodeLoader);
