/*
 * Gives the road its hands and eyes: it sends touches to the GL view, searches the scene for
 * panels, buttons, rows and message boxes, and reads the player's data to tell why a step cannot
 * be done. Touches start as design points and pass through viewPoint. Swiping and list scrolling
 * spread over several calls, with the caller keeping their state between them, so a false there
 * means to call again later. Message box texts end in a Visit result, either a skip or a failure.
 */
#include "app/desktop/roadkit/SceneNodes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cxxabi.h>
#include <set>
#include <typeinfo>
#include <vector>

#include "app/desktop/roadkit/PressWatch.h"
#include "app/desktop/roadkit/ServerControl.h"
#include "app/desktop/roadkit/TapPictures.h"
#include "engine/base/CCString.h"
#include "engine/base/CCTime.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpClient.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/scene/CCAction.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControl.h"
#include "engine/ui/CCControlButton.h"
#include "game/city/hud/CMMain.h"
#include "game/equipment/shared/ItemRecords.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/actions/CCLabelCountTo.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/lists/HGHPages.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoading.h"
#include "tools/looks/PanelWords.h"

using namespace engine;

namespace roadkit {

namespace {

// A point of the design size as the GL view takes it: from the top left, in
// the view's pixels.
void viewPoint(const CCPoint& at, float& x, float& y)
{
    // Design points count up from the bottom, view pixels down from the top. With a height of 640,
    // a scale of 2 and no viewport offset, (100, 600) becomes (200, 80). A retina view takes the
    // points unscaled.
    CCEGLView* view = CCEGLView::sharedGLView();
    const float sx = view->isRetinaEnabled() ? 1.0f : view->getScaleX();
    const float sy = view->isRetinaEnabled() ? 1.0f : view->getScaleY();
    const float height = CCDirector::sharedDirector()->getWinSize().height;
    x = at.x * sx + view->getViewPortRect().origin.x;
    y = (height - at.y) * sy + view->getViewPortRect().origin.y;
}

}  // namespace

void tap(CCNode* node)
{
    if (!node)
        return;
    const CCSize size = node->getContentSize();
    // Goes through tapAt, so a press watch hears this tap as well.
    tapAt(node->convertToWorldSpace(CCPoint(size.width * 0.5f, size.height * 0.5f)));
}

void tapAt(const CCPoint& at)
{
    // Held by the watch from before the picture is taken: what the tap sends
    // is counted from before it.
    PressWatch* watch = pressWatch();
    if (watch)
        watch->beforePress(at);
    beforeFingerDown(at, "the tap");
    float x = 0, y = 0;
    viewPoint(at, x, y);
    CCEGLView* view = CCEGLView::sharedGLView();
    // press and lift use the same id, which is what lets a lift end the touch that an earlier
    // press began.
    const intptr_t finger = 1;
    view->dispatchTouchesBegan(1, &finger, &x, &y);
    view->dispatchTouchesEnded(1, &finger, &x, &y);
    afterTouch();
    // The touches may have removed or replaced the watch, and the old one may be gone by now; it
    // is called only while it is still the one set.
    if (watch && watch == pressWatch())
        watch->afterPress(at);
}

// Puts the finger down at `from` and moves it to `to` in eight equal steps, the last landing on
// `to` itself. The finger stays down: a lift has to follow. No press watch is told of it.
void press(const CCPoint& from, const CCPoint& to)
{
    beforeFingerDown(from, "the finger put down");
    CCEGLView* view = CCEGLView::sharedGLView();
    const intptr_t finger = 1;
    constexpr int kSteps = 8;
    for (int step = 0; step <= kSteps; ++step) {
        const float t = static_cast<float>(step) / kSteps;
        float x = 0, y = 0;
        viewPoint(CCPoint(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t), x, y);
        if (step == 0)
            view->dispatchTouchesBegan(1, &finger, &x, &y);
        else
            view->dispatchTouchesMoved(1, &finger, &x, &y);
    }
    afterTouch();
}

void lift(const CCPoint& at)
{
    const intptr_t finger = 1;
    float x = 0, y = 0;
    viewPoint(at, x, y);
    CCEGLView::sharedGLView()->dispatchTouchesEnded(1, &finger, &x, &y);
    afterTouch();
}

// Down, moves and up all happen within this call, with no frame drawn between them.
void drag(const CCPoint& from, const CCPoint& to)
{
    press(from, to);
    lift(to);
}

// Seconds with their fraction from the engine's clock, meant for measuring the time between two
// calls.
double gameSeconds()
{
    ccTimeValue now;
    ccGetTimeOfDay(&now, nullptr);
    return now.tv_sec + now.tv_usec / 1e6;
}

bool shown(CCNode* node)
{
    for (CCNode* n = node; n; n = n->getParent())
        if (!n->isVisible())
            return false;
    // Reached when nothing in the chain is hidden; a null node has no chain and is not shown.
    return node != nullptr;
}

std::vector<CCNode*> childrenOf(CCNode* node)
{
    std::vector<CCNode*> children;
    eachChild(node, [&](CCNode* child) { children.push_back(child); });
    return children;
}

// Ids rather than pointers, so that a list kept while the scene changes holds nothing that can
// dangle. newChild takes it as its `before`.
std::vector<unsigned int> childIdsOf(CCNode* node)
{
    std::vector<unsigned int> ids;
    eachChild(node, [&](CCNode* child) { ids.push_back(child->m_uID); });
    return ids;
}

CCNode* newChild(CCNode* container, const std::vector<unsigned int>& before)
{
    CCNode* found = nullptr;
    eachChild(container, [&](CCNode* child) {
        // A HUD's passing notices are no panel the tap opened.
        if (!child->isVisible() || dynamic_cast<LoadingLayer*>(child) ||
            (dynamic_cast<NUIHud*>(container) && child->getTag() == NUIHud::kMessageStackTag) ||
            std::find(before.begin(), before.end(), child->m_uID) != before.end())
            return;
        // The highest z order wins, and among equals the later child: of z orders 5, 10 and 10 the
        // third is taken.
        if (!found || child->getZOrder() >= found->getZOrder())
            found = child;
    });
    return found;
}

bool isLoadingOverlay(CCNode* node)
{
    return findFirstShown<LoadingLayer>(node) != nullptr;
}

CCPoint centreOf(CCNode* node)
{
    const CCSize size = node->getContentSize();
    return node->convertToWorldSpace(CCPoint(size.width * 0.5f, size.height * 0.5f));
}

std::string classOf(CCNode* node)
{
    PanelBinding* binding = node ? bindingOf(node) : nullptr;
    if (!binding)
        return "";
    int status = 0;
    // typeid of the object itself gives its most derived class. The demangled name is allocated
    // with malloc, so it is copied into className before being freed; on failure the binding's own
    // class name serves.
    char* name = abi::__cxa_demangle(typeid(*binding).name(), nullptr, nullptr, &status);
    const std::string className = status == 0 && name ? name : binding->panelBindings().className();
    std::free(name);
    return className;
}

CCNode* closeButtonOf(CCNode* panel)
{
    // The selectors are tried in this order, and the first with a visible button wins.
    for (const char* selector : {"onButtonCloseForm", "onButtonClose", "onButtonCloseView"})
        if (CCNode* button = boundButton(panel, selector))
            return button;
    return nullptr;
}

// Searches depth first and leaves out hidden branches. Parents above `node` are not looked at, so
// the item found is shown only if they are.
CCMenuItem* shownItemWithHandler(CCNode* node, CCMenuHandler handler)
{
    if (!node || !node->isVisible())
        return nullptr;
    if (auto* item = dynamic_cast<CCMenuItem*>(node))
        if (item->getHandler() == handler)
            return item;
    CCArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (CCMenuItem* found =
                shownItemWithHandler(dynamic_cast<CCNode*>(children->objectAtIndex(i)), handler))
            return found;
    return nullptr;
}

std::string keyOf(CCNode* node)
{
    CCString* text = node ? dynamic_cast<CCString*>(node->getUserObject()) : nullptr;
    return text ? std::string(text->getCString()) : std::string();
}

// Hidden items are found too, unlike with shownItemWithHandler. An item without a key has the key
// "", so an empty `key` finds the first of those.
CCMenuItem* itemKeyed(CCNode* node, const std::string& key)
{
    if (!node)
        return nullptr;
    if (auto* item = dynamic_cast<CCMenuItem*>(node); item && keyOf(item) == key)
        return item;
    CCMenuItem* found = nullptr;
    // The walk over the children cannot be broken off; once something is found, the remaining
    // children are passed over without a search.
    eachChild(node, [&](CCNode* child) { found = found ? found : itemKeyed(child, key); });
    return found;
}

bool inView(CCNode* node, CCNode* list)
{
    if (!node || !list || !shown(node))
        return false;
    // Only the centre counts: a row cut by the list's edge is in view as long as its middle is
    // inside or on the border.
    const CCPoint at = centreOf(node);
    const CCPoint origin = list->convertToWorldSpace(CCPoint(0, 0));
    const CCSize size = list->getContentSize();
    return at.x >= origin.x && at.x <= origin.x + size.width && at.y >= origin.y &&
        at.y <= origin.y + size.height;
}

CCNode* firstButton(CCNode* node)
{
    // Any shown menu item is preferred to a control button, wherever the two stand in the tree.
    if (CCNode* item = findFirstShown<CCMenuItem>(node))
        return item;
    return findFirstShown<extension::CCControlButton>(node);
}

CCNode* lastShownItem(CCNode* node)
{
    CCNode* last = nullptr;
    std::vector<CCNode*> pending {node};
    while (!pending.empty()) {
        CCNode* at = pending.back();
        pending.pop_back();
        if (dynamic_cast<CCMenuItem*>(at) && shown(at))
            last = at;
        std::vector<CCNode*> children = childrenOf(at);
        // Pushed in reverse so that the first child is popped first. Nodes are then met in tree
        // order, and the last match is the last item of the tree.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return last;
}

PanelBinding* bindingOf(CCNode* node)
{
    std::vector<CCNode*> pending {node};
    // Goes level by level, so the binding nearest to `node` is found first. The list grows during
    // the loop, which is why it is walked by index and not by iterator.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (PanelBinding* binding = dynamic_cast<PanelBinding*>(pending[i]))
            return binding;
        eachChild(pending[i], [&](CCNode* child) { pending.push_back(child); });
    }
    return nullptr;
}

// The selector is looked up in the binding's menu and control tables, and the tree is then
// searched for a visible node that carries the handler found. Siblings are visited last to first.
// Visibility is checked from `panel` downwards only, so callers that need more also ask shown().
CCNode* boundButton(CCNode* panel, const char* selector)
{
    PanelBinding* binding = panel ? bindingOf(panel) : nullptr;
    if (!binding)
        return nullptr;
    const PanelMenuEntry* menu = binding->panelBindings().findMenu(selector);
    const PanelControlEntry* control = binding->panelBindings().findControl(selector);
    CCNode* found = nullptr;
    std::vector<CCNode*> pending {panel};
    while (!pending.empty() && !found) {
        CCNode* node = pending.back();
        pending.pop_back();
        if (!node->isVisible())
            continue;
        if (auto* item = dynamic_cast<CCMenuItem*>(node)) {
            if (menu && item->getHandler() == menu->handler)
                found = node;
        } else if (auto* button = dynamic_cast<extension::CCControl*>(node)) {
            // A control keeps its handlers by event, so each event bit is asked in turn; any one
            // that leads to the handler will do.
            for (int bit = 0; control && bit < extension::CCControl::kControlEventBits && !found; ++bit)
                if (button->hasHandlerForControlEvent(control->handler, 1u << bit))
                    found = node;
        }
        eachChild(node, [&](CCNode* child) { pending.push_back(child); });
    }
    return found;
}

// Returns true once the button was tapped. Until then it is called again with the same swipedAt,
// which is negative before the first swipe and holds the time of the last one afterwards.
bool tapFormButton(CMMain* form, const char* selector, double& swipedAt)
{
    CCNode* button = form ? boundButton(form, selector) : nullptr;
    if (!button || !shown(button))
        return false;
    const double now = gameSeconds();
    // Gives the pages a second to move after a swipe before the button's place is measured again.
    if (swipedAt >= 0 && now - swipedAt < 1.0)
        return false;
    HGHPages* pages = form->getPages();
    bool onPages = false;
    // Only a button that sits inside the pages can be on a page out of sight; any other is tapped
    // where it is.
    for (CCNode* n = button; n && !onPages; n = n->getParent())
        onPages = n == pages;
    if (onPages) {
        const CCPoint origin = pages->convertToWorldSpace(CCPoint(0, 0));
        const CCSize size = pages->getContentSize();
        const CCSize own = button->getContentSize();
        const CCPoint at = button->convertToWorldSpace(CCPoint(own.width * 0.5f, own.height * 0.5f));
        if (at.x < origin.x || at.x > origin.x + size.width) {
            const CCPoint middle(origin.x + size.width * 0.5f, origin.y + size.height * 0.5f);
            // A button beyond the right edge needs a swipe to the left, hence the minus. On pages
            // 640 wide the finger travels 384 points from the middle.
            const float way = at.x > origin.x + size.width ? -0.6f : 0.6f;
            drag(middle, CCPoint(middle.x + way * size.width, middle.y));
            swipedAt = now;
            return false;
        }
    }
    tap(button);
    return true;
}

// Brings `node` into the list's window by strokes spread over many calls: press and move, hold for
// a second, lift, wait for the list to rest, then measure again. `strokes` carries the state
// between calls. True comes only from a measurement with the list at rest and the finger up.
bool strokeIntoView(HGVList* list, CCNode* node, ListStrokes& strokes)
{
    if (!list || !node)
        return false;
    const double now = gameSeconds();
    if (strokes.pressedAt >= 0) {
        // The finger is still down and rests at the end of its stroke.
        if (now - strokes.pressedAt < 1.0)
            return false;
        lift(strokes.at);
        strokes.pressedAt = -1;
        strokes.liftedAt = now;
        return false;
    }
    CCNode* container = list->getContainer();
    // Positions read while the container still moves would be out of date by the next frame, so
    // nothing is measured until kSettle has passed and its actions have ended.
    if ((strokes.liftedAt >= 0 && now - strokes.liftedAt < kSettle) ||
        container->numberOfRunningActions() > 0)
        return false;
    const CCSize own = node->getContentSize();
    const float bottom = node->convertToWorldSpace(CCPoint(0, 0)).y;
    const float top = node->convertToWorldSpace(CCPoint(own.width, own.height)).y;
    const CCPoint origin = list->convertToWorldSpace(CCPoint(0, 0));
    const CCSize size = list->getContentSize();
    // Both edges must lie inside the window, with one point of tolerance for rounding.
    if (bottom >= origin.y - 1 && top <= origin.y + size.height + 1)
        return true;
    // Rows move up by `way` to bring the node's middle to the list's.
    const float way = (origin.y + size.height * 0.5f) - (bottom + top) * 0.5f;
    const float reach = CCDirector::sharedDirector()->getWinSize().height - 4;
    const float x = origin.x + size.width * 0.5f;
    // The stroke starts near the edge it moves away from, to have the most room. A list from y 100
    // with height 400 has its middle at 300; for a node centred at 50, `way` is 250, and the
    // finger goes from 140 to 390.
    const float from = origin.y + size.height * (way > 0 ? 0.1f : 0.9f);
    // The end is kept 4 points inside the screen. A longer way is covered by further strokes on
    // later calls.
    const float to = way > 0 ? std::min(from + way, reach) : std::max(from + way, 4.0f);
    press(CCPoint(x, from), CCPoint(x, to));
    strokes.at = CCPoint(x, to);
    strokes.pressedAt = now;
    ++strokes.strokes;
    return false;
}

// A row's user object is either one key or an array of keys. The first row that holds `key` is
// returned, null when none does or there is no list.
CCNode* rowHolding(HGVList* list, const std::string& key)
{
    CCNode* found = nullptr;
    eachChild(list ? list->getContainer() : nullptr, [&](CCNode* row) {
        CCObject* held = row->getUserObject();
        if (auto* text = dynamic_cast<CCString*>(held))
            found = !found && key == text->getCString() ? row : found;
        CCArray* keys = dynamic_cast<CCArray*>(held);
        // Runs only while nothing is found, so writing null for a key that differs cannot lose an
        // earlier row.
        for (unsigned int i = 0; keys && !found && i < keys->count(); ++i)
            if (auto* text = dynamic_cast<CCString*>(keys->objectAtIndex(i)))
                found = key == text->getCString() ? row : nullptr;
    });
    return found;
}

namespace {

// The main form's figures that count up to a new value; none without a form.
std::vector<CCLabelTTF*> hudCounters(CCNode* node)
{
    CMMain* form = findFirst<CMMain>(node);
    if (!form)
        return {};
    // Any of these may be null; both callers check each label.
    return {form->getLabelCoin(), form->getLabelGold(), form->getLabelPopulation(), form->getLabelKizuna()};
}

}  // namespace

bool hudCounting(CCNode* node)
{
    for (CCLabelTTF* label : hudCounters(node))
        if (label && label->numberOfRunningActions() > 0)
            return true;
    return false;
}

void settleHudCounters(CCNode* node)
{
    for (CCLabelTTF* label : hudCounters(node)) {
        // The count-up is looked for among actions without a tag. A label whose first such action
        // is of another class is left alone.
        auto* count =
            label ? dynamic_cast<CCLabelCountTo*>(label->getActionByTag(kCCActionTagInvalid)) : nullptr;
        if (!count)
            continue;
        // Progress 1 is the end of the count, so the label gets its final figure. This has to come
        // before stopAction, which may release the action.
        count->update(1.0f);
        label->stopAction(count);
    }
}

CCScene* runningScene()
{
    return CCDirector::sharedDirector()->getRunningScene();
}

// A reference to the game's live data, not a copy: what is read through it can change once a reply
// is taken.
const JsonBox::JsonValue& playerData()
{
    return DatModule::sharedDatModule()->_userDataServer;
}

// Asks the server anew on each call, for the uid in the game's own data. Null means the record
// could not be read, so callers must check before using it.
std::shared_ptr<JsonBox::JsonValue> serverRecord()
{
    auto record = std::make_shared<JsonBox::JsonValue>();
    if (!ServerControl::fromEnvironment().playerRecord(playerData()["user"]["uid"].stringOrEmpty(), *record))
        return nullptr;
    return record;
}

// A missing figure reads as 0 and cannot be told from a true zero.
long long userFigure(const char* key)
{
    return playerData()["user"][key].intOrZero();
}

// Counts entries, not amounts: two entries of five pieces each count as 2.
long long countOf(const char* key)
{
    return static_cast<long long>(playerData()[key].objectOrEmpty().size());
}

// Names the first key that is missing; "" means that the player holds them all.
std::string lacking(const char* member, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (!playerData()[member].objectOrEmpty().count(key))
            return std::string("the player holds no ") + member + " " + key;
    return "";
}

std::string lockedFor(CMMain* form, const char* selector)
{
    if (!form)
        return "";
    CCNode* button = boundButton(form, selector);
    // A button the headquarters' level has not shown yet is hidden: it is
    // found by its member, "onButtonArena" by "m_pButtonArena".
    const std::string name = selector;
    if (!button && name.compare(0, 2, "on") == 0)
        button = form->memberNamed("m_p" + name.substr(2));
    // Level 0 stands for no lock, and also for a button found neither by its handler nor by its
    // member.
    const int level = button ? form->levelToReach(button) : 0;
    return level ? "locked for this player (level " + std::to_string(level) + ")" : "";
}

std::string formLacks(CMMain* form, const char* selector, const char* what)
{
    // The lock is asked first: boundButton passes over hidden buttons, so a locked one would
    // otherwise be reported as not being there.
    const std::string locked = lockedFor(form, selector);
    if (!locked.empty())
        return locked;
    if (form && boundButton(form, selector))
        return "";
    return std::string("the main form shows no ") + what + " button";
}

std::string lacksHorse()
{
    // One horse among the items is enough; the message is returned only after every entry was
    // looked at.
    for (const auto& entry : playerData()["item"].objectOrEmpty())
        if (itemrecords::isHorseRow(itemrecords::itemRow(entry.second["iid"].stringOrEmpty())))
            return "";
    return "the player holds no horse";
}

bool replyPending()
{
    return extension::CCHttpClient::pendingCount() > 0;
}

bool busy(CCNode* panel)
{
    return replyPending() || loadingOverlayOf(panel);
}

std::string longestText(CCNode* node)
{
    std::string text;
    std::vector<CCNode*> pending {node};
    while (!pending.empty()) {
        CCNode* at = pending.back();
        pending.pop_back();
        // Lengths are in bytes, so a Chinese character in UTF-8 weighs three times a Latin letter.
        // Hidden labels are read too, and of equally long texts the first one met stays.
        if (auto* label = dynamic_cast<CCLabelTTF*>(at))
            if (label->getString() && std::string(label->getString()).size() > text.size())
                text = label->getString();
        eachChild(at, [&](CCNode* child) { pending.push_back(child); });
    }
    return text;
}

CCNode* shownAlert(std::string* text)
{
    CCNode* alert = findFirst<NUIAlert>(runningScene());
    // A hidden NUIAlert does not end the search: a NUIAlertView may be the box on the screen.
    if (!alert || !shown(alert))
        alert = findFirst<NUIAlertView>(runningScene());
    if (!alert || !shown(alert))
        return nullptr;
    // `text` is written only when a box is shown; otherwise it keeps what it held.
    if (text)
        *text = longestText(alert);
    return alert;
}

// "" means that no box is shown, while "(no text)" is a shown box without words. alertNode, when
// given, is set in both cases, to null without a box.
std::string shownAlertText(CCNode* root, CCNode** alertNode)
{
    CCNode* alert = findFirstShown<NUIAlert>(root);
    if (!alert)
        alert = findFirstShown<NUIAlertView>(root);
    if (alertNode)
        *alertNode = alert;
    if (!alert)
        return "";
    // The longest text of the box is its message; the others its buttons'.
    const std::string text = longestText(alert);
    return text.empty() ? "(no text)" : text;
}

// The button that would answer the box shown under `root`, by firstButton's preference for menu
// items. `box` receives the box even when it has no button.
CCNode* alertAnswer(CCNode* root, CCNode** box)
{
    CCNode* alert = nullptr;
    shownAlertText(root, &alert);
    if (box)
        *box = alert;
    return alert ? firstButton(alert) : nullptr;
}

const PanelCheckOptions& checkOptions()
{
    static PanelCheckOptions options;
    // Refusal texts double as the sign that the options are filled. While none could be read, each
    // call builds the options again, which is why the word and picture sets are cleared first.
    if (!options.refusals.empty())
        return options;
    options.filled = true;
    JsonBox::JsonValue words;
    DatModule::readJsonFile("json/panel_words.json", words);
    options.latinWords.clear();
    // Each declared word with why a panel shows it.
    for (const auto& word : words["latin"].objectOrEmpty())
        options.latinWords.insert(word.first);
    options.wordedPictures.clear();
    // An entry "a.png" is stored as "/a.png".
    for (const JsonBox::JsonValue& picture : words["worded_pictures"].arrayOrEmpty())
        options.wordedPictures.insert("/" + picture.stringOrEmpty());
    for (const JsonBox::JsonValue& key : words["refusals"].arrayOrEmpty()) {
        const std::string text = getLocalizedString(key.stringOrEmpty());
        if (!text.empty())
            options.refusals.insert(text);
    }
    const JsonBox::JsonValue& table = DatModule::sharedDatModule()->_stringList;
    for (const JsonBox::JsonValue& row : table["StringList"]["String"].arrayOrEmpty()) {
        // Takes the rows whose ID begins with sys_error. Rows without text are left out, since an
        // empty refusal would equal any empty text.
        if (row["ID"].stringOrEmpty().rfind("sys_error", 0) == 0 && !row["string_sc"].stringOrEmpty().empty())
            options.refusals.insert(row["string_sc"].stringOrEmpty());
    }
    return options;
}

std::vector<std::string> noticeFaults()
{
    std::vector<std::string> faults;
    NUIHud* hud = findFirst<NUIHud>(runningScene());
    CCNode* notices = hud ? hud->getChildByTag(NUIHud::kMessageStackTag) : nullptr;
    if (!notices)
        return faults;
    // A notice stays on the screen for a few seconds: it is told once.
    static std::set<std::string> told;
    // insert() reports true only for a text not yet in the set, so each fault is returned once in
    // the whole run. Faults of other kinds are dropped before they reach the set.
    for (const PanelFault& fault : checkPanel(notices, panelDesignSize(), checkOptions()))
        if (fault.kind == "refusal in the success colour" && told.insert(describeFault(fault)).second)
            faults.push_back(describeFault(fault));
    return faults;
}

// Judges a message box by its text. Faulty wording fails first, even when the box is an ordinary
// refusal; then a text equal to one of the game's messages for a lack becomes a skip; anything
// else fails with the text quoted.
Visit::Result refusal(const std::string& text)
{
    for (const PanelFault& fault : checkAlertText(text == "(no text)" ? "" : text, checkOptions().latinWords))
        return Visit::fail(describeFault(fault));
    // The refusals of what the player lacks: coins, soul, kizuna, gold, the
    // building's level.
    for (int code : {1100, 1101, 1103, 1104, 1121})
        if (text == NetModule::getErrorTextOfCode(code, ""))
            return Visit::skip("the player lacks it: \"" + text + "\"");
    return Visit::fail("a message box says \"" + text + "\"");
}

bool refused(Visit::Result& result)
{
    // Looks for a NUIAlert only, not a NUIAlertView. `result` is changed only when true is
    // returned.
    NUIAlert* alert = findFirst<NUIAlert>(runningScene());
    if (!alert || !shown(alert))
        return false;
    result = refusal(longestText(alert));
    return true;
}

}  // namespace roadkit
