/*
 * Fills a strip with one card per entry of boards() and opens a CMLeaderboardSub for the card that
 * is pressed. nodeDidLoad does the building once the layout has been read: a margin, the cards,
 * then a second margin. The link between card and board is the card's tag, which holds the board's
 * index in the table. boardCard looks cards up by that tag, and onButtonEnterLeaderboard hands it
 * to the new panel.
 */
#include "game/social/rankings/CMLeaderboard.h"
#include "game/social/rankings/CMLeaderboardSub.h"

#include "engine/base/CCPointExtension.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/ReputationTitles.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/social/friends/MFriendInfo.h"
#include "game/social/shared/SocialPanels.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGMenu.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelOver.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using namespace socialpanels;
using JsonBox::JsonValue;

namespace {

// Strip and card sizes are in pixels. marginWidth and nodeDidLoad divide by the content scale
// factor to get the points that nodes use.
constexpr float kStripWidth = 558.0f;
constexpr float kBoardWidth = 172.0f;
constexpr float kStripHeight = 242.0f;
constexpr float kBoardNameSize = 22.0f;

// A sprite without an image, used only for its content size: the list lays it out as blank space.
CCSprite* emptySprite(float width, float height)
{
    CCSprite* sprite = CCSprite::create();
    if (sprite)
        sprite->setContentSize(CCSize(width, height));
    return sprite;
}

}  // namespace

PANEL_BINDINGS(CMLeaderboard, PanelBinding, PANEL_MEMBER(CMLeaderboard, m_pNodeMenu),
    PANEL_MEMBER(CMLeaderboard, m_pList), PANEL_MENU(CMLeaderboard, "onButtonCloseView", onButtonCloseView),
    PANEL_MENU(CMLeaderboard, "onButtonEnterLeaderboard", onButtonEnterLeaderboard))

void CMLeaderboard::registerTouchHandler()
{
    // The last argument makes the dispatcher swallow a touch once touchBegan has claimed it, so
    // handlers that come after this one do not get it.
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedHandler(this, 0, true);
}

CMLeaderboard* CMLeaderboard::create()
{
    return createPanelWithLayerInit<CMLeaderboard>();
}

// The index is a table index, so a board whose card could not be loaded gives null and the cards
// after it keep their own numbers.
CCNode* CMLeaderboard::boardCard(int index) const
{
    return m_pList ? m_pList->getContainer()->getChildByTag(index) : nullptr;
}

// Half of what the cards leave free: three boards take 516 of 558, so each margin is 21 pixels;
// one board leaves 193 on each side.
float CMLeaderboard::marginWidth(int boards)
{
    return (kStripWidth - kBoardWidth * static_cast<float>(boards)) * 0.5f /
        CCDirector::sharedDirector()->getContentScaleFactor();
}

void CMLeaderboard::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (!m_pList)
        return;
    m_pList->setClippingEnabled(true);
    // The sheet has to be in the cache before the loop asks for the boards' images by frame name.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/leaderboard.plist");
    const JsonBox::JsonArray& rows = boards().arrayOrEmpty();
    const int count = static_cast<int>(rows.size());
    const float width = marginWidth(count);
    const float height = kStripHeight / CCDirector::sharedDirector()->getContentScaleFactor();
    // The margin is left untagged, so it does not take the place of a board in boardCard.
    if (CCSprite* margin = emptySprite(width, height))
        m_pList->addItem(margin);
    for (int i = 0; i < count; ++i) {
        const JsonValue& board = rows[static_cast<size_t>(i)];
        CCNode* item = loadCCBPanel("menu_leaderboard_item.ccbi", this, library(), nullptr);
        if (!item)
            continue;
        // Tagged with the table index, not with the number of cards added, because a card that
        // fails to load is skipped.
        item->setTag(i);
        const std::string image = board["img"].stringOrEmpty();
        CCSprite* normal = CCSprite::createWithSpriteFrameName(image.c_str());
        // The pressed look is the same image tinted grey. It needs a sprite of its own, since the
        // menu item adopts both and a node has only one parent.
        CCSprite* selected = CCSprite::createWithSpriteFrameName(image.c_str());
        // childOf passes null along, so testing the last result covers both steps.
        CCNode* holder = childOf(childOf(item, 0), 0);
        if (normal && selected && holder) {
            selected->setColor(ccc3(200, 200, 200));
            CCMenuItemSprite* button = CCMenuItemSprite::create(
                normal, selected, nullptr, this, CC_MENU_HANDLER(CMLeaderboard::onButtonEnterLeaderboard));
            button->setPosition(ccp(0, 0));
            // The nesting of button, menu, holder, the item's child 0 and item is what
            // onButtonEnterLeaderboard climbs; another level here changes the count there.
            HGMenu* menu = HGMenu::create(button, nullptr);
            menu->setPosition(ccp(0, 0));
            holder->addChild(menu);
        }
        if (CCNode* nameHolder = childOf(childOf(item, 0), 1)) {
            const CCSize size = nameHolder->getContentSize();
            // The height of 0 leaves the label free to grow downwards while long names wrap at the
            // holder's width.
            CCLabelTTF* name = CCLabelTTF::create(getLocalizedString(board["id"].stringOrEmpty()).c_str(),
                DatModule::sharedDatModule()->getFontName().c_str(), kBoardNameSize, CCSize(size.width, 0),
                kCCTextAlignmentCenter);
            if (name) {
                name->setColor(ccc3(0, 0, 0));
                name->setPosition(ccp(size.width * 0.5f, size.height * 0.5f));
                nameHolder->addChild(name, 0, 0);
            }
        }
        m_pList->addItem(item);
    }
    if (CCSprite* margin = emptySprite(width, height))
        m_pList->addItem(margin);
    if (count < 4)
        m_pList->scrollEnabled = false;
}

void CMLeaderboard::onButtonCloseView(CCObject*)
{
    playClickSound();
    // Keep this last: the parent may hold the final reference, and then the panel is gone when the
    // call returns.
    removeFromParentAndCleanup(true);
}

void CMLeaderboard::onButtonEnterLeaderboard(CCObject* sender)
{
    playClickSound();
    // Four steps up from the button: menu, holder, the card's child 0, then the card with the
    // board's index as its tag.
    CCNode* board = ancestor(dynamic_cast<CCNode*>(sender), 4);
    if (!board)
        return;
    // The loader has to be known to the library before the layout that uses the class is read.
    registerPanelLoader(library(), "CMLeaderboardSub");
    CMLeaderboardSub* sub =
        dynamic_cast<CMLeaderboardSub*>(loadCCBPanel("menu_leaderboard_sub.ccbi", this, library(), nullptr));
    if (!sub)
        return;
    // Must follow the load, because it fills the tab strip that the layout binds. It also sends
    // the first request.
    sub->setBoardIndex(board->getTag());
    openDialog(this, sub, 1, 1);
}
