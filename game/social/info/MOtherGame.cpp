/*
 * Copies the visible rows of the advertising table into m_games when the layout loads, then shows
 * one of them at a time by m_currentIndex. The arrows pass a neighbouring index to showGame, and
 * normaliseIndex brings it back into range before a row is read.
 */
#include "game/social/info/MOtherGame.h"

#include <string>

#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCApplicationProtocol.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/sprites/CCSprite.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/device/DeviceHelper.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

PANEL_BINDINGS(MOtherGame, PanelBinding, PANEL_MEMBER(MOtherGame, m_pMenuItemDownload),
    PANEL_MENU(MOtherGame, "onDoNothing", onDoNothing),
    PANEL_MENU(MOtherGame, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(MOtherGame, "onButtonDownload", onButtonDownload),
    PANEL_MENU(MOtherGame, "onButtonPrevious", onButtonPrevious),
    PANEL_MENU(MOtherGame, "onButtonNext", onButtonNext))

MOtherGame* MOtherGame::create()
{
    return createPanelWithoutInit<MOtherGame>();
}

void MOtherGame::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    const JsonValue& table = DatModule::sharedDatModule()->_ad;
    // A row counts as shown when its "ishide" is exactly the text "0"; a row without that entry is
    // left out.
    JsonBox::JsonArray shown;
    for (const JsonValue& row : table["base"]["base"].arrayOrEmpty())
        if (row["ishide"].stringOrEmpty() == "0")
            shown.push_back(row);
    m_games = JsonValue(shown);
    showGame(0);
}

// With 3 games, -1 becomes 2 and 3 becomes 0. An index further out also goes to the nearest rule's
// end, not round by a remainder: -5 becomes 2 as well. After false the index must not be used.
bool MOtherGame::normaliseIndex()
{
    const int count = static_cast<int>(m_games.arrayOrEmpty().size());
    if (m_currentIndex < 0)
        m_currentIndex = count - 1;
    if (m_currentIndex >= count)
        m_currentIndex = 0;
    return count > 0;
}

void MOtherGame::showGame(int index)
{
    m_currentIndex = index;
    if (!normaliseIndex())
        return;
    const JsonValue& games = m_games;
    const std::string picture = games[m_currentIndex]["pic"].stringOrEmpty();
    CCSprite* sprite = CCSprite::create(getDownloadPath("ad/" + picture).c_str());
    // If the picture cannot be loaded, the button keeps the one it has.
    if (sprite && m_pMenuItemDownload)
        m_pMenuItemDownload->setNormalImage(sprite);
}

void MOtherGame::onDoNothing(CCObject*)
{ }

void MOtherGame::onButtonCloseForm(CCObject*)
{
    // Leaving the parent may destroy this panel, so nothing that touches its members may follow.
    removeFromParentAndCleanup(true);
}

void MOtherGame::onButtonDownload(CCObject*)
{
    if (!normaliseIndex())
        return;
    CCApplication* application = CCApplication::sharedApplication();
    // Without an application object the device counts as an iPhone. On a platform that is neither
    // iPhone nor iPad the press opens nothing.
    const int platform = application ? application->getTargetPlatform() : kTargetIphone;
    const JsonValue& games = m_games;
    const JsonValue& game = games[m_currentIndex];
    if (platform == kTargetIphone)
        DeviceHelper::sharedDeviceHelper()->openUrl(game["iphoneurl"].stringOrEmpty());
    else if (platform == kTargetIpad)
        DeviceHelper::sharedDeviceHelper()->openUrl(game["ipadurl"].stringOrEmpty());
}

void MOtherGame::onButtonPrevious(CCObject*)
{
    // From the first game this passes -1, which showGame turns into the last.
    showGame(m_currentIndex - 1);
}

void MOtherGame::onButtonNext(CCObject*)
{
    showGame(m_currentIndex + 1);
}
