#ifndef ENGINE_LAYOUT_CCBANIMATIONMANAGER_H
#define ENGINE_LAYOUT_CCBANIMATIONMANAGER_H

#include "engine/base/CCGeometry.h"
#include "engine/base/CCObject.h"

namespace engine {

class CCAction;
class CCActionInterval;
class CCArray;
class CCDictionary;
class CCNode;

namespace extension {

class CCBKeyframe;
class CCBSequence;
class CCBSequenceProperty;

// Hears the end of each sequence a manager plays.
class CCBAnimationManagerDelegate {
public:
    virtual ~CCBAnimationManagerDelegate() = default;
    virtual void sequenceDidComplete(const char* sequenceName) = 0;
};

// The timelines of one layout file: its sequences, the keyframed properties
// of every animated node and the layout values those properties return to.
// The reader fills it while it reads the file; playing a sequence turns its
// keyframes into ordinary actions on the nodes. At most one sequence runs:
// playing one stops every action of the root and of every animated node.
class CCBAnimationManager : public CCObject {
public:
    CCBAnimationManager();
    ~CCBAnimationManager() override;
    virtual bool init();

    // CCBSequence objects in file order.
    CCArray* sequences() const { return m_pSequences; }
    // -1: no sequence plays when the file is loaded.
    int autoPlaySequence() const { return m_nAutoPlaySequenceId; }
    void setAutoPlaySequence(int sequenceId) { m_nAutoPlaySequenceId = sequenceId; }

    CCNode* rootNode() const { return m_pRootNode; }
    // Retains the node.
    void assignRootNode(CCNode* node);
    const CCSize& rootContainerSize() const { return m_rootContainerSize; }
    void assignRootContainerSize(const CCSize& size) { m_rootContainerSize = size; }
    // What a node's relative position and size are measured against: its
    // parent's content size, or the root container size for the file's root.
    CCSize containerSizeOf(CCNode* parent) const;

    // sequences: sequence id (integer key) -> CCDictionary of property name
    // -> CCBSequenceProperty. Retains the node and the dictionary.
    void addNodeSequences(CCNode* node, CCDictionary* sequences);
    // The node's dictionary given to addNodeSequences, or null.
    CCDictionary* nodeSequencesOf(CCNode* node) const;
    // Node -> sequences, nodes in the order they were added (integer keys
    // holding the node's address).
    CCDictionary* nodeSequences() const { return m_pNodeSequences; }

    // The layout value of an animated property, which a sequence that does
    // not animate it puts back. Replaces an earlier value of that name.
    void storeBaseValue(CCObject* value, CCNode* node, const char* propertyName);
    CCObject* baseValueOf(CCNode* node, const char* propertyName) const;
    // Node -> (property name -> value), nodes in the order they were added.
    CCDictionary* baseValues() const { return m_pBaseValues; }

    // Hands the timelines and layout values recorded for one node over to
    // another (a nested file's record to the root that takes its place).
    void moveNode(CCNode* from, CCNode* to);

    // The first sequence with that id or name; null / -1 when there is none.
    CCBSequence* sequenceWithId(int sequenceId) const;
    int sequenceIdNamed(const char* name) const;

    // Plays a sequence: every animated node jumps (or, with tween > 0,
    // moves over tween seconds) to its first keyframes and the layout values
    // of what the sequence does not animate, then runs its keyframes; the
    // delegate hears the end after duration + tween seconds, and a chained
    // sequence follows. An id or name the file lacks is logged and ignored:
    // nothing is stopped or reset.
    void playSequenceById(int sequenceId, float tween);
    void playSequenceNamed(const char* name);
    CCBSequence* runningSequence() const { return m_pRunningSequence; }

    // Sets a property at once, or over tween seconds when tween > 0.
    void applyPropertyValue(const char* propertyName, CCNode* node, CCObject* value, float tween);
    // The action moving the property from k0 (null: from where it is) to k1;
    // null for a property no action animates.
    CCActionInterval* actionForKeyframes(
        CCBKeyframe* k0, CCBKeyframe* k1, const char* propertyName, CCNode* node);
    // The action with the easing of a keyframe around it.
    static CCActionInterval* wrapWithEasing(CCActionInterval* action, int easingType, float easingOption);

    // Releases the old delegate and retains the new one (null clears it);
    // the delegate must also be a CCObject.
    void attachDelegate(CCBAnimationManagerDelegate* delegate);
    CCBAnimationManagerDelegate* delegate() const { return m_pDelegate; }

private:
    void applyFirstFrame(CCNode* node, CCBSequenceProperty* property, float tween);
    void runPropertyActions(CCNode* node, CCBSequenceProperty* property, float tween);
    void onSequenceCompleted();
    // The position type or scale type stored with the node's layout value.
    int layoutTypeOf(CCNode* node, const char* propertyName) const;

    CCArray* m_pSequences = nullptr;
    CCDictionary* m_pNodeSequences = nullptr;
    CCDictionary* m_pBaseValues = nullptr;
    int m_nAutoPlaySequenceId = 0;
    CCNode* m_pRootNode = nullptr;
    CCSize m_rootContainerSize;
    CCBAnimationManagerDelegate* m_pDelegate = nullptr;
    CCBSequence* m_pRunningSequence = nullptr;
    // Counts the sequences started, so an end call can tell whether its
    // delegate started one.
    unsigned int m_nPlayCount = 0;
};

}  // namespace extension
}  // namespace engine

#endif
