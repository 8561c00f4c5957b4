#include "game/ui/panels/ModalGuard.h"

#include "engine/base/CCArray.h"
#include "engine/base/CCSet.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/input/CCTouchHandler.h"
#include "engine/platform/CCTouch.h"
#include "engine/scene/CCDirector.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelNodes.h"

using namespace engine;

namespace {

// The HUD a panel lies on, null for none.
NUIHud* hudUnder(CCNode* panel)
{
    for (CCNode* node = panel ? panel->getParent() : nullptr; node; node = node->getParent())
        if (auto* hud = dynamic_cast<NUIHud*>(node))
            return hud;
    return nullptr;
}

// The handlers as they stand now, each retained: a handler may come or go
// while a touch is handed on.
std::vector<CCTouchHandler*> retainedHandlers(CCArray* handlers)
{
    std::vector<CCTouchHandler*> list;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(handlers, object)
    {
        auto* handler = static_cast<CCTouchHandler*>(object);
        handler->retain();
        list.push_back(handler);
    }
    return list;
}

}  // namespace

void ModalGuard::guard(CCNode* panel, bool wholeWindow)
{
    if (!panel)
        return;
    ModalGuard* guard = guardOf(panel);
    if (!guard) {
        guard = new ModalGuard();
        guard->autorelease();
        panel->addChild(guard);
    }
    guard->m_wholeWindow = guard->m_wholeWindow || wholeWindow;
}

void ModalGuard::guardPage(CCNode* panel)
{
    guard(panel);
    if (ModalGuard* guard = guardOf(panel))
        guard->m_page = true;
}

void ModalGuard::guardBox(CCNode* box)
{
    guard(box, true);
    if (ModalGuard* guard = guardOf(box))
        guard->m_box = true;
}

ModalGuard* ModalGuard::guardOf(CCNode* panel)
{
    return panelcheck::childOfClass<ModalGuard>(panel);
}

ModalGuard::~ModalGuard()
{
    HGTextCover::remove(this);
    dropClaims();
}

void ModalGuard::onSceneEnter()
{
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedHandler(
        this, kModalGuardTouchPriority, true);
    HGTextCover::add(this);
    CCNode::onSceneEnter();
}

void ModalGuard::onSceneExit()
{
    HGTextCover::remove(this);
    CCDirector::sharedDirector()->getTouchDispatcher()->removeHandler(this);
    // As the dispatcher does for a handler that leaves: its touches end
    // unheard.
    dropClaims();
    CCNode::onSceneExit();
}

bool ModalGuard::covers(const CCPoint& at) const
{
    CCNode* panel = getParent();
    if (!panel || !panelcheck::shownWithParents(panel))
        return false;
    if (holdsWindow())
        return true;
    // Not only its frame: a tab, a title plate or a button drawn past the
    // frame's edge is the panel too, and a tap on one that no button of the
    // panel takes must not reach the map drawn under it.
    return panelcheck::showsAt(panel, at);
}

bool ModalGuard::coversText(CCNode* control) const
{
    CCNode* panel = getParent();
    if (!control || !panel || !isRunning() || !panelcheck::shownWithParents(panel) ||
        !panelcheck::drawnOver(panel, control))
        return false;
    if (holdsWindow())
        return true;
    return panelcheck::touches(panelcheck::screenBox(control), panelcheck::largestPicture(panel));
}

bool ModalGuard::holdsWindow() const
{
    return m_wholeWindow || (!m_page && liesOverAnotherPanel());
}

bool ModalGuard::liesOverAnotherPanel() const
{
    CCNode* panel = getParent();
    if (!panel || !isRunning())
        return false;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(CCDirector::sharedDirector()->getTouchDispatcher()->getTargetedHandlers(), object)
    {
        auto* other = dynamic_cast<ModalGuard*>(static_cast<CCTouchHandler*>(object)->getDelegate());
        CCNode* lower = other && other != this ? other->getParent() : nullptr;
        if (lower && other->isRunning() && !panelcheck::isUnder(lower, panel) &&
            panelcheck::shownWithParents(lower) && panelcheck::drawnOver(panel, lower))
            return true;
    }
    return false;
}

bool ModalGuard::holdsHudBeside() const
{
    CCNode* panel = getParent();
    return panel && panelcheck::shownWithParents(panel) && hudUnder(panel);
}

bool ModalGuard::takes(const CCPoint& at) const
{
    return covers(at) || holdsHudBeside();
}

bool ModalGuard::stepsAsideAt(const CCPoint& at) const
{
    CCNode* panel = getParent();
    const bool mine = covers(at);
    CCObject* object = nullptr;
    CCARRAY_FOREACH(CCDirector::sharedDirector()->getTouchDispatcher()->getTargetedHandlers(), object)
    {
        auto* other = dynamic_cast<ModalGuard*>(static_cast<CCTouchHandler*>(object)->getDelegate());
        if (!other || other == this || !other->getParent() || !other->isRunning())
            continue;
        if (other->covers(at)) {
            // A panel under the touch comes before one that only holds its
            // HUD beside it: a touch beside a panel opened over another,
            // on the lower one, is the lower one's, and what lies beneath
            // the lower one does not hear it.
            if (!mine || panelcheck::drawnOver(other->getParent(), panel))
                return true;
        } else if (!mine && other->takes(at) && panelcheck::drawnOver(other->getParent(), panel)) {
            return true;
        }
    }
    return false;
}

bool ModalGuard::mayHear(CCNode* node, NUIHud* heldHud) const
{
    CCNode* panel = getParent();
    // Whether `inner` lies in an opened panel other than this one; with
    // `openers` false, one this panel lies in does not count.
    auto inOtherPanel = [panel](CCNode* inner, bool openers) {
        for (; inner; inner = inner->getParent())
            if (inner != panel && guardOf(inner) && (openers || !panelcheck::isUnder(panel, inner)))
                return true;
        return false;
    };
    if (!node || dynamic_cast<ModalGuard*>(node))
        return false;
    if (panelcheck::isUnder(node, panel))
        return true;
    // What a dialog hands a touch on to, past its own nodes: a panel opened
    // over it (a message box, a card, the loading overlay), never a plain
    // node of what it was opened on that happens to be drawn later (a hub's
    // bars over the page the dialog came from).
    if (panelcheck::drawnOver(node, panel))
        return !holdsWindow() || inOtherPanel(node, false);
    // Another opened panel's nodes are the HUD's only in name: beside this
    // panel they hear the touch as they would without it.
    return heldHud && (!panelcheck::isUnder(node, heldHud) || inOtherPanel(node, true));
}

NUIHud* ModalGuard::hudHeldAt(const CCPoint& at) const
{
    // Beside a panel on a HUD, the HUD's own buttons drawn under it stay
    // still: one peeking past the panel's edge must not open its panel over
    // this one. What lies outside the HUD (the city's map) and the other
    // opened panels still hear it.
    return covers(at) ? nullptr : hudUnder(getParent());
}

bool ModalGuard::touchBegan(CCTouch* touch, CCEvent* event)
{
    CCNode* panel = getParent();
    if (!touch || !takes(touch->getLocation()))
        return false;
    NUIHud* heldHud = hudHeldAt(touch->getLocation());
    // Of the panels under the touch, the guard of the one drawn on top takes
    // it, whichever entered first: this one steps aside for it.
    if (stepsAsideAt(touch->getLocation()))
        return false;
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    retain();
    panel->retain();

    const std::vector<CCTouchHandler*> targeted = retainedHandlers(dispatcher->getTargetedHandlers());
    const std::vector<CCTouchHandler*> standard = retainedHandlers(dispatcher->getStandardHandlers());
    std::vector<Claim> claims;
    bool swallowed = false;
    for (CCTouchHandler* handler : targeted) {
        CCTouchDelegate* delegate = handler->getDelegate();
        auto* node = dynamic_cast<CCNode*>(delegate);
        if (!mayHear(node, heldHud) || !delegate->touchBegan(touch, event))
            continue;
        node->retain();
        claims.push_back({node, delegate, false});
        if (static_cast<CCTargetedTouchHandler*>(handler)->isSwallowsTouches()) {
            swallowed = true;
            break;
        }
    }
    if (!swallowed) {
        for (CCTouchHandler* handler : standard) {
            CCTouchDelegate* delegate = handler->getDelegate();
            auto* node = dynamic_cast<CCNode*>(delegate);
            if (!mayHear(node, heldHud))
                continue;
            CCSet* touches = new CCSet();
            touches->addObject(touch);
            node->retain();
            claims.push_back({node, delegate, true});
            delegate->touchesBegan(touches, event);
            touches->release();
        }
    }
    // A handler may have closed the panel meanwhile: then nothing follows.
    if (isRunning()) {
        m_claims[touch] = claims;
    } else {
        for (const Claim& claim : claims)
            claim.node->release();
    }
    for (CCTouchHandler* handler : targeted)
        handler->release();
    for (CCTouchHandler* handler : standard)
        handler->release();
    panel->release();
    release();
    return true;
}

void ModalGuard::touchMoved(CCTouch* touch, CCEvent* event)
{
    handOn(touch, event, Phase::kMoved);
}

void ModalGuard::touchEnded(CCTouch* touch, CCEvent* event)
{
    handOn(touch, event, Phase::kEnded);
}

void ModalGuard::touchCancelled(CCTouch* touch, CCEvent* event)
{
    handOn(touch, event, Phase::kCancelled);
}

void ModalGuard::handOn(CCTouch* touch, CCEvent* event, Phase phase)
{
    auto found = m_claims.find(touch);
    if (found == m_claims.end())
        return;
    // Taken out first: a handler may close the panel and its guard with it.
    std::vector<Claim> claims = found->second;
    if (phase == Phase::kMoved) {
        for (const Claim& claim : claims)
            claim.node->retain();
    } else {
        m_claims.erase(found);
    }
    retain();
    for (const Claim& claim : claims) {
        if (claim.standard) {
            CCSet* touches = new CCSet();
            touches->addObject(touch);
            if (phase == Phase::kMoved)
                claim.delegate->touchesMoved(touches, event);
            else if (phase == Phase::kEnded)
                claim.delegate->touchesEnded(touches, event);
            else
                claim.delegate->touchesCancelled(touches, event);
            touches->release();
        } else if (phase == Phase::kMoved) {
            claim.delegate->touchMoved(touch, event);
        } else if (phase == Phase::kEnded) {
            claim.delegate->touchEnded(touch, event);
        } else {
            claim.delegate->touchCancelled(touch, event);
        }
    }
    for (const Claim& claim : claims)
        claim.node->release();
    release();
}

bool ModalGuard::wheelTurned(const CCPoint& at, float dx, float dy)
{
    if (!takes(at) || stepsAsideAt(at))
        return false;
    // Handed on as a touch there would be, in the dispatcher's order; the
    // turn stops here whoever takes it, as a touch on the panel does.
    NUIHud* heldHud = hudHeldAt(at);
    const std::vector<CCTouchHandler*> handlers =
        retainedHandlers(CCDirector::sharedDirector()->getTouchDispatcher()->getTargetedHandlers());
    retain();
    for (CCTouchHandler* handler : handlers) {
        CCTouchDelegate* delegate = handler->getDelegate();
        if (mayHear(dynamic_cast<CCNode*>(delegate), heldHud) && delegate->wheelTurned(at, dx, dy))
            break;
    }
    for (CCTouchHandler* handler : handlers)
        handler->release();
    release();
    return true;
}

void ModalGuard::dropClaims()
{
    std::map<CCTouch*, std::vector<Claim>> claims;
    claims.swap(m_claims);
    for (auto& entry : claims)
        for (const Claim& claim : entry.second)
            claim.node->release();
}
