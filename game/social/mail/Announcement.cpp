/*
 * Shows a list of posts, or one post's text, from the server's board or from a table set by the
 * opener. Entering the scene runs refresh, so the mode, source, title and starting post id must be
 * set before the panel is added. Board data comes from the copy in DatModule or from a request
 * whose reply fills it. Both modes end in build, which draws the list when m_boardId is empty and
 * that single post otherwise. Clicking an ordinary post or the back button changes m_boardId and
 * draws again without a request.
 */
#include "game/social/mail/Announcement.h"

#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/social/shared/SocialPanels.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using namespace socialpanels;
using JsonBox::JsonValue;

namespace {

constexpr int kCachedBoard = 2;
constexpr int kAlertTag = 128;
constexpr int kAccountPanelTag = 1000;

}  // namespace

PANEL_BINDINGS(Announcement, PanelBinding, PANEL_MEMBER(Announcement, m_pContentPane),
    PANEL_MEMBER(Announcement, m_pButtonBack), PANEL_MEMBER(Announcement, m_pLabelTitle),
    PANEL_MENU(Announcement, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(Announcement, "onButtonBack", onButtonBack))

void Announcement::registerTouchHandler()
{
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedHandler(this, 0, true);
}

Announcement* Announcement::create()
{
    return createPanelWithLayerInit<Announcement>();
}

void Announcement::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pContentPane) {
        m_pContentPane->setClippingEnabled(true);
        m_pContentPane->setKnobImage(nullptr);
    }
}

void Announcement::onSceneEnter()
{
    CCLayer::onSceneEnter();
    refresh();
}

void Announcement::onSceneExit()
{
    CCLayer::onSceneExit();
    // Falls back to the board for the next entry, so an opener that wants the table has to set
    // mode 0 again each time. m_boardId and m_title are left as they are.
    m_nBoardMode = 1;
}

void Announcement::refresh()
{
    if (m_nBoardMode == 0) {
        showTable();
        return;
    }
    // The cached board serves only once a board reply filled it: closing the
    // FAQ marks the board as seen before any board was fetched.
    if (player()["new_board"].intOrZero() == kCachedBoard &&
        DatModule::sharedDatModule()->_boardData.holdsObject()) {
        showBoard();
        return;
    }
    NetModule* net = NetModule::create(this, 0);
    net->addRequest(this, NET_REPLY_HANDLER(Announcement::onBoardResponse), "player.get_board", nullptr);
    net->send();
}

void Announcement::onBoardResponse(NetModule*, JsonValue& reply)
{
    ReplyStep step(reply);
    if (step.succeeded()) {
        // Stored before showBoard, which draws from DatModule and not from the reply. A failed
        // reply skips this, so a board held from before is kept.
        DatModule::sharedDatModule()->_boardData = step.response()["board"];
        step.mergeBaseData();
        showBoard();
    } else {
        if (NUIAlert* alert = step.showError(this, ReplyStep::kDefaultErrorKey, kAlertTag, kAlertTag))
            alert->setPosition(ccp(0, 0));
        // Once the message is answered the board stays: it says what
        // became of the read rather than stand empty under its title.
        if (m_pContentPane) {
            m_pContentPane->removeAllItems();
            showListEmptyNote(m_pContentPane, true, "announcement_unread", kListEmptyNoteOnLight);
        }
        show(m_pButtonBack, false);
        showTitle(m_title);
    }
    step.takeNews();
}

void Announcement::showBoard()
{
    build(DatModule::sharedDatModule()->_boardData, true);
}

void Announcement::showTable()
{
    // Used when no source was set: build takes a mutable reference, so a temporary would not do.
    // It stays empty, because build writes only to a table that holds an object.
    static JsonValue none;
    build(m_pBoardSource ? *m_pBoardSource : none, false);
}

// The pane is emptied, then filled with a single post or with a row per post. The table is mutable
// because reading leaves marks in it: isNew on an opened post and _visited on a listed table.
void Announcement::build(JsonValue& table, bool boardMode)
{
    if (!m_pContentPane)
        return;
    m_pContentPane->removeAllItems();
    showListEmptyNote(m_pContentPane, false, nullptr);
    const std::string suffix = languageSuffix();
    const JsonValue& posts = static_cast<const JsonValue&>(table)["base"]["base"];
    if (!m_boardId.empty()) {
        m_pContentPane->pagingEnabled = false;
        JsonValue* post = table.holdsObject() && posts.holdsArray()
            ? getRowById(table["base"]["base"], m_boardId)
            : nullptr;
        // An id the table does not hold shows an empty post.
        const std::string text = post ? (*post)["board" + suffix].stringOrEmpty() : std::string();
        // A height of 0 lets the label grow with its wrapped text. Only the width is bound, 18
        // less than the pane, so a 500 wide pane gives 482.
        const float width = m_pContentPane->getContentSize().width - 18;
        if (CCLabelTTF* label =
                CCLabelTTF::create(text.c_str(), "", 20, CCSize(width, 0), kCCTextAlignmentLeft)) {
            label->setColor(ccc3(0, 0, 0));
            m_pContentPane->addItem(label);
        }
        show(m_pButtonBack, true);
        setLabel(m_pLabelTitle, post ? (*post)["title" + suffix].stringOrEmpty() : std::string());
        // The rows test isNew against "1", so this takes the new mark off the post when the list
        // is next built from the same table.
        if (post)
            (*post)["isNew"] = "0";
        return;
    }
    m_pContentPane->pagingEnabled = true;
    const bool hideAccountNotice = boardMode && DatModule::sharedDatModule()->isNotificationUnverified();
    int listed = 0;
    for (const JsonValue& post : posts.arrayOrEmpty()) {
        const std::string id = post["id"].stringOrEmpty();
        const bool accountNotice = boardMode && id == kAccountNoticeId;
        if (accountNotice && hideAccountNotice)
            continue;
        CCNode* row = loadCCBPanel("menu_announcement_item.ccbi", this, library(), nullptr);
        if (!row)
            continue;
        setLabel(childOf(row, 2), post["title" + suffix].stringOrEmpty());
        setLabel(childOf(row, 3), post["date"].stringOrEmpty());
        show(childOf(row, 4), post["isNew"].stringOrEmpty() == "1");
        // The id rides on the menu item as its user object, which is how onPostClicked learns the
        // post. A row whose layout lacks the item is still listed but takes no click.
        if (CCMenuItem* item = dynamic_cast<CCMenuItem*>(childOf(childOf(row, 0), 1))) {
            item->setHandler(this,
                accountNotice ? CC_MENU_HANDLER(Announcement::onAccountNoticeClicked)
                              : CC_MENU_HANDLER(Announcement::onPostClicked));
            item->setUserObject(CCString::create(id));
        }
        m_pContentPane->addItem(row);
        // Skipped posts are not counted: a board holding just the hidden account notice ends with
        // 0 and shows the empty note.
        ++listed;
    }
    showListEmptyNote(m_pContentPane, listed == 0, "announcement_empty", kListEmptyNoteOnLight);
    show(m_pButtonBack, false);
    showTitle(m_title);
    if (table.holdsObject())
        table["_visited"] = 1;
}

void Announcement::showTitle(const std::string& title)
{
    // Without a title of the opener's the plaque keeps the layout's own.
    if (!title.empty())
        setLabel(m_pLabelTitle, title);
}

void Announcement::onPostClicked(CCObject* sender)
{
    playClickSound();
    CCNode* item = dynamic_cast<CCNode*>(sender);
    CCString* id = item ? dynamic_cast<CCString*>(item->getUserObject()) : nullptr;
    if (!id)
        return;
    // Copied into the member before redrawing, since build removes the row that holds the string.
    m_boardId = id->getCString();
    if (m_nBoardMode == 0)
        showTable();
    else
        showBoard();
}

void Announcement::onAccountNoticeClicked(CCObject*)
{
    registerPanelLoader(library(), "PlayerInfoComLayer");
    if (CCNode* account = loadCCBPanel("menu_user_info.ccbi", this, library(), nullptr)) {
        centerPanel(account);
        addChild(account, kAccountPanelTag, kAccountPanelTag);
    }
}

void Announcement::onButtonBack(CCObject*)
{
    playClickSound();
    m_boardId.clear();
    if (m_nBoardMode == 0)
        showTable();
    else
        showBoard();
}

void Announcement::onButtonCloseForm(CCObject*)
{
    // Set before the HUD refresh, so that the refresh runs with the new value in place. The
    // panel's removal comes last because it can drop the final reference to this object.
    DatModule::sharedDatModule()->_userDataServer["new_board"] = kCachedBoard;
    CCNode* parent = getParent();
    if (parent && CityLinks::get().isCityHud(parent)) {
        if (NUIHud* hud = dynamic_cast<NUIHud*>(parent))
            hud->refreshUserInfo();
        CityLinks::get().showNextEntryDialog(parent);
    }
    playClickSound();
    removeFromParentAndCleanup(true);
}
