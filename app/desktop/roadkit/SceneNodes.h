#pragma once

// What the road and the tour ask of the nodes on the screen: finding them,
// whether they show, and the buttons a panel's layout bound to a selector.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/roadkit/Visit.h"
#include "engine/base/CCArray.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCNode.h"
#include "game/foundation/json/JsonBox.h"
#include "tools/looks/PanelCheck.h"

namespace engine {
class CCScene;
}

class CMMain;
class HGVList;
class PanelBinding;

namespace roadkit {

// The first node of class T at or under `node`, searched depth first.
template <class T> T* findFirst(engine::CCNode* node)
{
    if (!node)
        return nullptr;
    if (T* typed = dynamic_cast<T*>(node))
        return typed;
    engine::CCArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (T* found = findFirst<T>(dynamic_cast<engine::CCNode*>(children->objectAtIndex(i))))
            return found;
    return nullptr;
}

// The first node of class T at or under `node` that is shown, searched
// depth first past hidden nodes.
template <class T> engine::CCNode* findFirstShown(engine::CCNode* node)
{
    if (!node || !node->isVisible())
        return nullptr;
    if (dynamic_cast<T*>(node))
        return node;
    engine::CCArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (engine::CCNode* found =
                findFirstShown<T>(dynamic_cast<engine::CCNode*>(children->objectAtIndex(i))))
            return found;
    return nullptr;
}

// The children of `node`, in order.
template <class Each> void eachChild(engine::CCNode* node, Each visit)
{
    engine::CCArray* children = node ? node->getChildren() : nullptr;
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (engine::CCNode* child = dynamic_cast<engine::CCNode*>(children->objectAtIndex(i)))
            visit(child);
}

// A tap at the centre of the node, through the GL view, the way a finger's
// touches arrive. The watch of TapPictures.h, when one is set, is first
// handed the picture before it (and before a finger put down by press or
// drag); the watch of PressWatch.h, when one is set, hears the tap before
// and after it.
void tap(engine::CCNode* node);
// The same at a point of the design size.
void tapAt(const engine::CCPoint& at);
// A finger put down at `from` and moved to `to` in a few steps (points of
// the design size), then lifted there.
void drag(const engine::CCPoint& from, const engine::CCPoint& to);
// A drag whose finger stays down at `to`, to be lifted there later: held
// still a while, the stroke throws the rows on no further than a slow one
// does, whatever the pace of the clock.
void press(const engine::CCPoint& from, const engine::CCPoint& to);
void lift(const engine::CCPoint& at);

// The children of `node`, in order, as a list.
std::vector<engine::CCNode*> childrenOf(engine::CCNode* node);
// The object ids (never reused) of the children of `node`: a child freed
// after they were taken and a new one made at its address tell apart.
std::vector<unsigned int> childIdsOf(engine::CCNode* node);
// The child of `container` that was not there `before` (ids from
// childIdsOf), shown, drawn topmost; loading overlays do not count.
engine::CCNode* newChild(engine::CCNode* container, const std::vector<unsigned int>& before);
// A loading overlay shows at or under `node`.
bool isLoadingOverlay(engine::CCNode* node);
// The node's centre in design points.
engine::CCPoint centreOf(engine::CCNode* node);
// The class of the panel's binding as the program knows it: a panel that
// binds no more than its base still has a class of its own; "" for a node
// that holds no binding.
std::string classOf(engine::CCNode* node);
// A panel's own close button.
engine::CCNode* closeButtonOf(engine::CCNode* panel);
// The longest text of the labels at or under `node`.
std::string longestText(engine::CCNode* node);
// The text the node's user object holds, "" when it holds none.
std::string keyOf(engine::CCNode* node);
// The first menu item at or under `node` whose user object's text is `key`
// (a list's cell by the entry it holds); null when none is.
engine::CCMenuItem* itemKeyed(engine::CCNode* node, const std::string& key);
// The node shows with its centre inside `list`'s rectangle.
bool inView(engine::CCNode* node, engine::CCNode* list);
// The first shown menu item at or under `node` whose handler is `handler`.
engine::CCMenuItem* shownItemWithHandler(engine::CCNode* node, engine::CCMenuHandler handler);
// The first button shown at or under `node`: a menu item, else a control button.
engine::CCNode* firstButton(engine::CCNode* node);
// The last menu item shown at or under `node`, in depth-first order (a
// result panel's OK, after the whole screen's button).
engine::CCNode* lastShownItem(engine::CCNode* node);

// Seconds of the wall clock the game's frames run on.
double gameSeconds();
// The node and every parent of it are visible.
bool shown(engine::CCNode* node);
// The panel binding at or under `node`, searched breadth first.
PanelBinding* bindingOf(engine::CCNode* node);
// The shown button under `panel` that its layout bound to `selector`.
engine::CCNode* boundButton(engine::CCNode* panel, const char* selector);
// Taps the main form's button bound to `selector`, swiping the form's pages
// towards it first when it sits on another page (then waiting a second for
// them to settle). True once tapped; false while it swipes or shows none.
bool tapFormButton(CMMain* form, const char* selector, double& swipedAt);

// A finger's strokes over a list, one at a time, towards a row.
struct ListStrokes {
    double pressedAt = -1;  // the finger is down since then,
    double liftedAt = -1;  // and was lifted then
    engine::CCPoint at;
    int strokes = 0;
};
// Drags `list` as a player would, a stroke at a time, until `node` (one of
// its rows, or a node in one) stands wholly inside the list at rest: each
// stroke carries the node towards the list's middle (as far as a finger
// reaches in the window), is held still a second and lifted, and the list
// settles before the next. True once the node stands inside; false while
// it strokes or waits.
bool strokeIntoView(HGVList* list, engine::CCNode* node, ListStrokes& strokes);
// The row of `list` whose user object names `key` (a text, or an array of
// texts: the keys a placeholder row carries until it is built); null when none does.
engine::CCNode* rowHolding(HGVList* list, const std::string& key);
// How long a step that strokes a long list may take.
constexpr double kStrokingSeconds = 90.0;

// How long the tour's actions wait: for a panel to open, for the server's
// reply, and for a panel's entrance before it is tapped.
constexpr double kPanelSeconds = 6.0;
constexpr double kReplySeconds = 8.0;
constexpr double kSettle = 0.8;
// The most an action of a road waits for a reply.
constexpr double kActionReplySeconds = 5.0;

// The scene the director runs.
engine::CCScene* runningScene();
// Whether a figure of the main form under `node` (coins, gold, population,
// bonds) still counts up to what a reply brought: a picture taken
// meanwhile shows the old figure beside a panel's new one.
bool hudCounting(engine::CCNode* node);
// Each count of the main form's figures under `node` still running brought
// to its end, as the player reads them once the count is over.
void settleHudCounters(engine::CCNode* node);

// The player's data as the server last sent it.
const JsonBox::JsonValue& playerData();
// The player's record as the development server keeps it now (read through
// its control endpoint, ServerControl::playerRecord); null when it cannot
// be read.
std::shared_ptr<JsonBox::JsonValue> serverRecord();
// A figure of the player's "user" (coins, gold, ...), and how many entries
// a member of the player's data holds (samurai, items, ...).
long long userFigure(const char* key);
long long countOf(const char* key);
// "" when the player's data holds every key under `member` ("item",
// "samuri"), else "the player holds no <member> <key>" for the first it
// lacks: what an action made for the veteran's things needs.
std::string lacking(const char* member, std::initializer_list<const char*> keys);
// "" when the player can reach the main form's button bound to `selector`,
// else "locked for this player (level N)" when the headquarters' level N
// opens it (shows it, or turns the menu to its page), else "the main form
// shows no <what> button".
std::string formLacks(CMMain* form, const char* selector, const char* what);
// "locked for this player (level N)" when the main form's button bound to
// `selector` waits for the headquarters' level N, else "".
std::string lockedFor(CMMain* form, const char* selector);
// "the player holds no horse" when none of the player's items is a horse,
// else "".
std::string lacksHorse();
// A request to the server is under way.
bool replyPending();
// A reply is under way, or `panel` holds the loading overlay.
bool busy(engine::CCNode* panel);
// The message box or alert view shown on the running scene, null when none
// is; its text (the longest label) in `text`.
engine::CCNode* shownAlert(std::string* text = nullptr);
// The text of the message box shown at or under `root`, "" when none is;
// the box in `alertNode`.
std::string shownAlertText(engine::CCNode* root, engine::CCNode** alertNode = nullptr);
// The button a player taps first when a message box or alert view shows at
// or under `root` (the running scene): the box keeps every touch from what
// lies beneath it, a panel's close included, until it is answered. Its
// first button (a message box's OK); null when no box shows. The box in
// `box`, null when none shows.
engine::CCNode* alertAnswer(engine::CCNode* root, engine::CCNode** box = nullptr);
// What the panel check knows of the content's words: the Latin words it
// declares ("json/panel_words.json", "latin") and the refusals (every
// "sys_error…" row of the string table and the rows "refusals" names), for
// a filled panel. Read once the string table is.
const PanelCheckOptions& checkOptions();
// The faults of the city HUD's notices: a refusal shown in the success
// colour.
std::vector<std::string> noticeFaults();
// A step failing on a message box (not an alert view asking to confirm) the
// server's refusal left: true, with the box's text as the reason.
bool refused(Visit::Result& result);
// What a step ends with on the message box `text`: a refusal because the
// player lacks what it costs or needs (too few coins, a building too low)
// skips the action, as a player short of them could not do it; any other
// fails it.
Visit::Result refusal(const std::string& text);

}  // namespace roadkit
