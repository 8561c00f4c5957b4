#include "game/ui/panels/WindowHold.h"

#include <set>

#include "engine/actions/CCActionInterval.h"
#include "engine/input/CCTouchDelegateProtocol.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"
#include "game/ui/actions/CCRemove.h"
#include "game/ui/panels/PanelNodes.h"

using namespace engine;

namespace {

// Ahead of every handler of the game, the text-entry overlay included.
constexpr int kWindowHoldTouchPriority = -(1 << 30) - 1;

// The marks on the running scene: while one is there, the window is held.
std::set<CCNode*>& runningMarks()
{
    static std::set<CCNode*> marks;
    return marks;
}

// The one handler that takes what a held window is given. It stays with
// the dispatcher only while a mark is on the scene.
class WindowHoldHandler : public CCObject, public CCTouchDelegate {
public:
    static WindowHoldHandler* shared()
    {
        // Kept for the program's life: the dispatchers it joins retain it
        // only while it is theirs.
        static WindowHoldHandler* const handler = new WindowHoldHandler();
        return handler;
    }

    void join()
    {
        CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
        if (dispatcher && !dispatcher->handlerForDelegate(this))
            dispatcher->addTargetedHandler(this, kWindowHoldTouchPriority, true);
    }

    void leave()
    {
        if (CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher())
            dispatcher->removeHandler(this);
    }

    // A touch that begins while the window is held is taken whole: its
    // moves and its end come here too, and go no further.
    bool touchBegan(CCTouch*, CCEvent*) override { return windowHeld(); }
    bool wheelTurned(const CCPoint&, float, float) override { return windowHeld(); }
};

// The node's side of a hold: its child, so it hears the node come onto the
// scene and leave it, whatever takes it away.
class WindowHoldMark : public CCNode {
public:
    ~WindowHoldMark() override { forget(); }

    void onSceneEnter() override
    {
        CCNode::onSceneEnter();
        runningMarks().insert(this);
        WindowHoldHandler::shared()->join();
    }

    void onSceneExit() override
    {
        forget();
        CCNode::onSceneExit();
    }

private:
    void forget()
    {
        if (runningMarks().erase(this) && runningMarks().empty())
            WindowHoldHandler::shared()->leave();
    }
};

WindowHoldMark* newMark(CCNode* host)
{
    auto* mark = new WindowHoldMark();
    mark->autorelease();
    host->addChild(mark);
    return mark;
}

}  // namespace

void holdWindowWhile(CCNode* node)
{
    if (node && !panelcheck::childOfClass<WindowHoldMark>(node))
        newMark(node);
}

void holdWindowFor(CCNode* host, float seconds)
{
    if (!host)
        return;
    WindowHoldMark* mark = newMark(host);
    mark->runAction(CCSequence::create(
        CCDelayTime::create(seconds > 0.0f ? seconds : 0.0f), CCRemove::create(), nullptr));
}

bool windowHeld()
{
    return !runningMarks().empty();
}
