#ifndef ENGINE_ACTIONS_CCACTIONMANAGER_H
#define ENGINE_ACTIONS_CCACTIONMANAGER_H

#include <vector>

#include "engine/base/CCObject.h"

namespace engine {

class CCAction;
class CCNode;
class CCSet;

struct tHashElement;

// Keeps the running actions per target node and steps them once per frame.
// Targets are retained while they have actions; actions are retained while
// they run. An action may remove itself or others while it is being ticked:
// the running action and its target's entry stay alive until the tick
// returns, and the walk never skips the next action.
class CCActionManager : public CCObject {
public:
    CCActionManager();
    ~CCActionManager() override;

    // Starts the action on the target. `paused` applies only when the target
    // has no actions yet; otherwise the target keeps its paused state.
    void addAction(CCAction* action, CCNode* target, bool paused);

    void removeAllActions();
    // Drops the target's actions without halting them.
    void removeAllActionsFromTarget(CCNode* target);
    void removeAction(CCAction* action);
    void removeActionByTag(int tag, CCNode* target);

    CCAction* getActionByTag(int tag, CCNode* target);
    unsigned int numberOfRunningActionsInTarget(CCNode* target);

    void pauseTarget(CCNode* target);
    void resumeTarget(CCNode* target);
    bool isTargetPaused(CCNode* target);

    // Pauses every running target and returns them (autoreleased set).
    CCSet* pauseAllRunningActions();
    void resumeTargets(CCSet* targets);

    void update(float delta) override;

private:
    void removeActionAtIndex(unsigned int index, tHashElement* element);
    void deleteHashElement(tHashElement* element);
    void releaseTarget(CCNode* target);
    void releaseDeferredTargets();

    tHashElement* m_targets = nullptr;
    tHashElement* m_currentTarget = nullptr;
    bool m_currentTargetSalvaged = false;
    bool m_updating = false;
    // Targets whose last action went away during update; released when the
    // walk is over so their destructors never run under it.
    std::vector<CCNode*> m_deferredReleases;
};

}  // namespace engine

#endif
