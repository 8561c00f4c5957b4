/*
 * Records keyframe timelines and layout values per node, then plays a sequence by building actions
 * from them. Both records are dictionaries keyed by node address, and each entry owns one
 * reference to its node. Playing stops the old actions, applies first keyframes and layout values,
 * queues the keyframe segments, and finally times the end with an action on the root node. That
 * action calls back to inform the delegate and start a chained sequence, while a play counter
 * reveals whether the delegate has already started another one.
 */
#include "engine/layout/CCBAnimationManager.h"

#include <cstdint>
#include <cstring>

#include "engine/actions/CCActionEase.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCDictionary.h"
#include "engine/layout/CCBKeyframe.h"
#include "engine/layout/CCBReader.h"
#include "engine/layout/CCBRotateTo.h"
#include "engine/layout/CCBSequence.h"
#include "engine/layout/CCBSequenceProperty.h"
#include "engine/layout/CCBSetSpriteFrame.h"
#include "engine/layout/CCBValue.h"
#include "engine/layout/CCNodeLoader.h"
#include "engine/render/CCProtocols.h"
#include "engine/scene/CCNode.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrame.h"

namespace engine {
namespace extension {

namespace {

// The address is a usable key because the node stays retained while its entry exists, so no other
// node can take over the same address in the meantime.
intptr_t keyOf(const CCNode* node)
{
    return reinterpret_cast<intptr_t>(node);
}

// Releases the node each entry's key stands for; the dictionary releases the values.
void releaseKeyNodes(CCDictionary* dictionary)
{
    CCDictionaryEntry* entry = nullptr;
    CCDICT_FOREACH(dictionary, entry)
    {
        reinterpret_cast<CCNode*>(entry->getIntKey())->release();
    }
}

// Item i of a value array as a float; 0 when the value is not such an array.
float floatItem(CCObject* value, unsigned int index)
{
    CCArray* items = dynamic_cast<CCArray*>(value);
    CCBValue* item =
        items && index < items->count() ? dynamic_cast<CCBValue*>(items->objectAtIndex(index)) : nullptr;
    return item ? item->floatValue() : 0.0f;
}

// A null value or one of another type fails the cast and counts as 0.
float floatOf(CCObject* value)
{
    CCBValue* number = dynamic_cast<CCBValue*>(value);
    return number ? number->floatValue() : 0.0f;
}

}  // namespace

CCBAnimationManager::CCBAnimationManager()
{
    init();
}

CCBAnimationManager::~CCBAnimationManager()
{
    // The keys are plain integers to the dictionaries, so their nodes must be released while the
    // entries can still be walked. A node present in both dictionaries holds two references and
    // gets two releases.
    releaseKeyNodes(m_pNodeSequences);
    releaseKeyNodes(m_pBaseValues);
    m_pNodeSequences->release();
    m_pBaseValues->release();
    m_pSequences->release();
    if (m_pRootNode)
        m_pRootNode->release();
    attachDelegate(nullptr);
}

// The constructor calls this, so other methods use the three containers without null checks. A
// further call creates nothing and leaves recorded data in place.
bool CCBAnimationManager::init()
{
    if (!m_pSequences)
        m_pSequences = new CCArray();
    if (!m_pNodeSequences)
        m_pNodeSequences = new CCDictionary();
    if (!m_pBaseValues)
        m_pBaseValues = new CCDictionary();
    return true;
}

void CCBAnimationManager::assignRootNode(CCNode* node)
{
    // Retain comes first so that assigning the current root again cannot destroy it between the
    // two steps.
    if (node)
        node->retain();
    if (m_pRootNode)
        m_pRootNode->release();
    m_pRootNode = node;
}

CCSize CCBAnimationManager::containerSizeOf(CCNode* parent) const
{
    return parent ? parent->getContentSize() : m_rootContainerSize;
}

void CCBAnimationManager::addNodeSequences(CCNode* node, CCDictionary* sequences)
{
    if (!node || !sequences)
        return;
    // Only a new key takes a reference. Replacing the dictionary of a known node keeps the
    // existing one, which matches the single release per key in the destructor.
    if (!m_pNodeSequences->objectForKey(keyOf(node)))
        node->retain();
    m_pNodeSequences->setObject(sequences, keyOf(node));
}

CCDictionary* CCBAnimationManager::nodeSequencesOf(CCNode* node) const
{
    return static_cast<CCDictionary*>(m_pNodeSequences->objectForKey(keyOf(node)));
}

void CCBAnimationManager::storeBaseValue(CCObject* value, CCNode* node, const char* propertyName)
{
    if (!node || !propertyName)
        return;
    CCDictionary* values = static_cast<CCDictionary*>(m_pBaseValues->objectForKey(keyOf(node)));
    // The first value stored for a node creates its dictionary and takes the one node reference
    // that belongs to this entry; later values reuse both.
    if (!values) {
        values = CCDictionary::create();
        m_pBaseValues->setObject(values, keyOf(node));
        node->retain();
    }
    // A null value erases the property, so baseValueOf returns null for it afterwards and playing
    // no longer restores it.
    if (value)
        values->setObject(value, std::string(propertyName));
    else
        values->removeObjectForKey(std::string(propertyName));
}

CCObject* CCBAnimationManager::baseValueOf(CCNode* node, const char* propertyName) const
{
    CCDictionary* values = static_cast<CCDictionary*>(m_pBaseValues->objectForKey(keyOf(node)));
    return values && propertyName ? values->objectForKey(std::string(propertyName)) : nullptr;
}

void CCBAnimationManager::moveNode(CCNode* from, CCNode* to)
{
    // Moving a node onto itself must stop here: the base values would be written into the
    // dictionary being walked and then removed along with the key.
    if (!from || !to || from == to)
        return;
    CCDictionary* sequences = nodeSequencesOf(from);
    if (sequences) {
        // Removing the key drops the dictionary's reference to the sequences, so this extra one
        // keeps them alive until they are stored under the new node.
        sequences->retain();
        m_pNodeSequences->removeObjectForKey(keyOf(from));
        from->release();
        addNodeSequences(to, sequences);
        sequences->release();
    }
    CCDictionary* values = static_cast<CCDictionary*>(m_pBaseValues->objectForKey(keyOf(from)));
    if (values) {
        CCDictionaryEntry* entry = nullptr;
        // Layout values merge, whereas timelines are replaced as a whole. If the target has
        // "scale" and the source has "position", the target ends up with both; for a name they
        // share, the source's value wins.
        CCDICT_FOREACH(values, entry)
        {
            storeBaseValue(entry->getObject(), to, entry->getStrKey());
        }
        m_pBaseValues->removeObjectForKey(keyOf(from));
        // This gives back the reference held by the base value entry, which is separate from the
        // one released with the sequences above.
        from->release();
    }
}

CCBSequence* CCBAnimationManager::sequenceWithId(int sequenceId) const
{
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pSequences, object)
    {
        CCBSequence* sequence = static_cast<CCBSequence*>(object);
        if (sequence->sequenceId() == sequenceId)
            return sequence;
    }
    return nullptr;
}

int CCBAnimationManager::sequenceIdNamed(const char* name) const
{
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pSequences, object)
    {
        CCBSequence* sequence = static_cast<CCBSequence*>(object);
        // A null name matches nothing and yields -1, the same result as an unknown name, and
        // playSequenceNamed then logs it and returns.
        if (name && std::strcmp(sequence->name(), name) == 0)
            return sequence->sequenceId();
    }
    return -1;
}

void CCBAnimationManager::playSequenceNamed(const char* name)
{
    const int sequenceId = sequenceIdNamed(name);
    if (sequenceId == -1) {
        CCConsoleLog("CCBAnimationManager: no sequence named '%s'", name ? name : "");
        return;
    }
    playSequenceById(sequenceId, 0);
}

void CCBAnimationManager::playSequenceById(int sequenceId, float tween)
{
    CCBSequence* sequence = sequenceWithId(sequenceId);
    if (!sequence) {
        // Stopping everything without a sequence to time the end by would
        // leave the nodes half-way and the delegate never told.
        CCConsoleLog("CCBAnimationManager: no sequence with id %d", sequenceId);
        return;
    }
    // Keep the manager alive while the actions it stops may hold the last
    // reference to it (the previous end call).
    retain();
    // Counted before any action is touched, so onSequenceCompleted can detect a sequence started
    // inside its delegate call, even when it is the same sequence again.
    ++m_nPlayCount;
    // This also removes the pending end call of a sequence still under way, so an interrupted
    // sequence is never reported as complete.
    if (m_pRootNode)
        m_pRootNode->stopAllActions();

    CCDictionaryEntry* entry = nullptr;
    CCDICT_FOREACH(m_pNodeSequences, entry)
    {
        CCNode* node = reinterpret_cast<CCNode*>(entry->getIntKey());
        node->stopAllActions();
        CCDictionary* sequences = static_cast<CCDictionary*>(entry->getObject());
        // Null when this sequence does not animate the node; the loop over layout values further
        // down then restores all of them.
        CCDictionary* properties =
            static_cast<CCDictionary*>(sequences->objectForKey(static_cast<intptr_t>(sequenceId)));
        if (properties) {
            CCDictionaryEntry* propertyEntry = nullptr;
            CCDICT_FOREACH(properties, propertyEntry)
            {
                CCBSequenceProperty* property = static_cast<CCBSequenceProperty*>(propertyEntry->getObject());
                applyFirstFrame(node, property, tween);
                runPropertyActions(node, property, tween);
            }
        }
        // What this sequence does not animate goes back to its layout value.
        CCDictionary* values = static_cast<CCDictionary*>(m_pBaseValues->objectForKey(keyOf(node)));
        CCDictionaryEntry* valueEntry = nullptr;
        CCDICT_FOREACH(values, valueEntry)
        {
            const char* name = valueEntry->getStrKey();
            if (properties && properties->objectForKey(std::string(name)))
                continue;
            if (valueEntry->getObject())
                applyPropertyValue(name, node, valueEntry->getObject(), tween);
        }
    }

    if (m_pRootNode) {
        // Must follow the loop above: if the root is itself an animated node, its stopAllActions
        // there would remove the end call. With a duration of 2 and a tween of 0.5 the call comes
        // after 2.5 seconds. Without a root node no end is scheduled.
        CCFiniteTimeAction* end =
            CCSequence::createWithTwoActions(CCDelayTime::create(sequence->duration() + tween),
                CCCallFunc::create(
                    this, static_cast<CCCallFuncHandler>(&CCBAnimationManager::onSequenceCompleted)));
        m_pRootNode->runAction(end);
    }
    // A borrowed pointer; the sequence is kept alive by the m_pSequences array.
    m_pRunningSequence = sequence;
    release();
}

// A property listed without keyframes falls back to its layout value. It needs this, because
// playSequenceById skips the listed properties when it restores layout values.
void CCBAnimationManager::applyFirstFrame(CCNode* node, CCBSequenceProperty* property, float tween)
{
    CCArray* keyframes = property->keyframes();
    if (keyframes->count() > 0) {
        CCBKeyframe* first = static_cast<CCBKeyframe*>(keyframes->objectAtIndex(0));
        applyPropertyValue(property->name(), node, first->value(), tween);
    } else {
        applyPropertyValue(property->name(), node, baseValueOf(node, property->name()), tween);
    }
}

// Keyframe values supply just the two numbers, so the type is read from the third item of the
// layout value. A layout value of [10, 20, 1] gives type 1; a missing or shorter array gives 0.
int CCBAnimationManager::layoutTypeOf(CCNode* node, const char* propertyName) const
{
    CCArray* items = dynamic_cast<CCArray*>(baseValueOf(node, propertyName));
    CCBValue* type = items && items->count() > 2 ? dynamic_cast<CCBValue*>(items->objectAtIndex(2)) : nullptr;
    return type ? type->intValue() : 0;
}

void CCBAnimationManager::applyPropertyValue(
    const char* propertyName, CCNode* node, CCObject* value, float tween)
{
    if (!node || !propertyName)
        return;
    // A single keyframe at time tween, with no predecessor, makes actionForKeyframes produce an
    // action lasting exactly tween seconds from the node's present state.
    if (tween > 0) {
        CCBKeyframe* keyframe = CCBKeyframe::create();
        keyframe->setValue(value);
        keyframe->setTime(tween);
        keyframe->setEasingType(1);
        CCActionInterval* action = actionForKeyframes(nullptr, keyframe, propertyName, node);
        if (action)
            node->runAction(action);
        return;
    }

    const std::string name = propertyName;
    // Null for nodes without color support, for which opacity and color are silently skipped.
    CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(node);
    // Values of the wrong type are read as 0 for position, scale and rotation, but leave opacity,
    // color and display frame unchanged.
    if (name == "position") {
        const CCPoint point(floatItem(value, 0), floatItem(value, 1));
        node->setPosition(
            resolveLayoutPosition(point, layoutTypeOf(node, "position"), containerSizeOf(node->getParent())));
    } else if (name == "scale") {
        applyLayoutScale(node, floatItem(value, 0), floatItem(value, 1), layoutTypeOf(node, "scale"));
    } else if (name == "rotation") {
        node->setRotation(floatOf(value));
    } else if (name == "opacity") {
        CCBValue* opacity = dynamic_cast<CCBValue*>(value);
        if (rgba && opacity)
            rgba->setOpacity(opacity->byteValue());
    } else if (name == "displayFrame") {
        CCSprite* sprite = dynamic_cast<CCSprite*>(node);
        CCSpriteFrame* frame = dynamic_cast<CCSpriteFrame*>(value);
        if (sprite && frame)
            sprite->setDisplayFrame(frame);
    } else if (name == "color") {
        ccColor3BWapper* color = dynamic_cast<ccColor3BWapper*>(value);
        if (rgba && color)
            rgba->setColor(color->color());
    } else {
        CCConsoleLog("unsupported property name is %s", propertyName);
    }
}

void CCBAnimationManager::runPropertyActions(CCNode* node, CCBSequenceProperty* property, float tween)
{
    CCArray* keyframes = property->keyframes();
    const unsigned int count = keyframes->count();
    // A single keyframe has no segment to animate; applyFirstFrame has already applied it.
    if (count < 2)
        return;
    CCArray* actions = CCArray::createWithCapacity(count);
    CCBKeyframe* first = static_cast<CCBKeyframe*>(keyframes->objectAtIndex(0));
    // Keyframe times count from the start of the sequence, after the tween. With a tween of 0.5
    // and keyframes at 1, 3 and 4, the node waits 1.5 seconds and then runs segments of 2 and 1
    // seconds, finishing at 4.5, which is the tween plus the last time.
    const float delay = tween + first->time();
    if (delay > 0)
        actions->addObject(CCDelayTime::create(delay));
    for (unsigned int i = 0; i + 1 < count; ++i) {
        CCBKeyframe* k0 = static_cast<CCBKeyframe*>(keyframes->objectAtIndex(i));
        CCBKeyframe* k1 = static_cast<CCBKeyframe*>(keyframes->objectAtIndex(i + 1));
        CCActionInterval* action = actionForKeyframes(k0, k1, property->name(), node);
        // A segment takes its easing from the keyframe it starts at, so the easing of the last
        // keyframe has no effect.
        if (action)
            actions->addObject(wrapWithEasing(action, k0->easingType(), k0->easingOption()));
    }
    if (actions->count() > 0)
        node->runAction(CCSequence::create(actions));
}

CCActionInterval* CCBAnimationManager::actionForKeyframes(
    CCBKeyframe* k0, CCBKeyframe* k1, const char* propertyName, CCNode* node)
{
    if (!k1 || !propertyName || !node)
        return nullptr;
    // Keyframes at 0.5 and 2 give 1.5 seconds. Without k0 the time of k1 is itself the duration,
    // which the tween path relies on.
    const float duration = k1->time() - (k0 ? k0->time() : 0.0f);
    CCObject* value = k1->value();
    const std::string name = propertyName;
    if (name == "rotation")
        return CCBRotateTo::create(duration, floatOf(value));
    if (name == "opacity") {
        // Unlike the immediate path, a value of the wrong type still animates here: opacity fades
        // to 0 and color tints to white.
        CCBValue* opacity = dynamic_cast<CCBValue*>(value);
        return CCFadeTo::create(duration, opacity ? opacity->byteValue() : 0);
    }
    if (name == "color") {
        ccColor3BWapper* wrapper = dynamic_cast<ccColor3BWapper*>(value);
        const ccColor3B color = wrapper ? wrapper->color() : ccColor3B {255, 255, 255};
        return CCTintTo::create(duration, color.r, color.g, color.b);
    }
    // Visibility cannot be blended, so the old state holds for the whole segment and switches when
    // k1 is reached. The display frame below works the same way.
    if (name == "visible") {
        CCBValue* visible = dynamic_cast<CCBValue*>(value);
        CCFiniteTimeAction* change = visible && visible->boolValue()
            ? static_cast<CCFiniteTimeAction*>(CCShow::create())
            : CCHide::create();
        return CCSequence::createWithTwoActions(CCDelayTime::create(duration), change);
    }
    if (name == "displayFrame") {
        return CCSequence::createWithTwoActions(
            CCDelayTime::create(duration), CCBSetSpriteFrame::create(dynamic_cast<CCSpriteFrame*>(value)));
    }
    if (name == "position") {
        const CCPoint point(floatItem(value, 0), floatItem(value, 1));
        // The target is resolved when the action is created, so a parent resized while the action
        // runs does not alter where the node ends up.
        return CCMoveTo::create(duration,
            resolveLayoutPosition(point, layoutTypeOf(node, "position"), containerSizeOf(node->getParent())));
    }
    if (name == "scale") {
        float x = floatItem(value, 0), y = floatItem(value, 1);
        // Only this scale type multiplies by the layout scale: with a layout scale of 2, a
        // keyframe of (1, 0.5) animates to (2, 1). Other types use the keyframe numbers unchanged.
        if (layoutTypeOf(node, "scale") == kCCBScaleTypeMultiplyResolution) {
            x *= CCBReader::layoutScale();
            y *= CCBReader::layoutScale();
        }
        return CCScaleTo::create(duration, x, y);
    }
    CCConsoleLog("CCBReader: Failed to create animation for property: %s", propertyName);
    return nullptr;
}

// Types 0 and 1 stay linear and return the action itself. Types 2 to 7 use easingOption, while 8
// to 13 ignore it. An unknown type is logged and plays without easing, so the segment keeps its
// place and length in the sequence.
CCActionInterval* CCBAnimationManager::wrapWithEasing(
    CCActionInterval* action, int easingType, float easingOption)
{
    if (!action)
        return nullptr;
    switch (easingType) {
    case 0:
    case 1:
        return action;
    case 2:
        return CCEaseIn::create(action, easingOption);
    case 3:
        return CCEaseOut::create(action, easingOption);
    case 4:
        return CCEaseInOut::create(action, easingOption);
    case 5:
        return CCEaseElasticIn::create(action, easingOption);
    case 6:
        return CCEaseElasticOut::create(action, easingOption);
    case 7:
        return CCEaseElasticInOut::create(action, easingOption);
    case 8:
        return CCEaseBounceIn::create(action);
    case 9:
        return CCEaseBounceOut::create(action);
    case 10:
        return CCEaseBounceInOut::create(action);
    case 11:
        return CCEaseBackIn::create(action);
    case 12:
        return CCEaseBackOut::create(action);
    case 13:
        return CCEaseBackInOut::create(action);
    default:
        CCConsoleLog("CCBReader: Unkown easing type %d", easingType);
        return action;
    }
}

void CCBAnimationManager::onSequenceCompleted()
{
    CCBSequence* finished = m_pRunningSequence;
    if (!finished)
        return;
    // The delegate may let go of the panel that holds this manager.
    retain();
    // Both values are taken before the delegate runs, since it may start another sequence and
    // thereby change the running sequence and the counter.
    const int next = finished->chainedSequenceId();
    const unsigned int playCount = m_nPlayCount;
    if (m_pDelegate)
        m_pDelegate->sequenceDidComplete(finished->name());
    // A delegate that started a sequence of its own keeps that one running.
    if (m_nPlayCount == playCount) {
        // Cleared before chaining, so with no successor runningSequence() returns null. A sequence
        // whose chained id is its own starts again here and so repeats.
        m_pRunningSequence = nullptr;
        if (next != -1)
            playSequenceById(next, 0);
    }
    release();
}

void CCBAnimationManager::attachDelegate(CCBAnimationManagerDelegate* delegate)
{
    CCObject* newObject = dynamic_cast<CCObject*>(delegate);
    CCObject* oldObject = dynamic_cast<CCObject*>(m_pDelegate);
    // Retaining before releasing lets the current delegate be attached again without being
    // destroyed. The destructor passes null to drop the last one.
    if (newObject)
        newObject->retain();
    if (oldObject)
        oldObject->release();
    m_pDelegate = delegate;
}

}  // namespace extension
}  // namespace engine
