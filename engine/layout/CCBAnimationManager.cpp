#include "engine/layout/CCBAnimationManager.h"

#include <cstdint>
#include <cstring>

#include "engine/base/CCArray.h"
#include "engine/base/CCDictionary.h"
#include "engine/layout/CCBSequence.h"
#include "engine/scene/CCNode.h"

namespace engine {
namespace extension {

namespace {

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

}  // namespace

CCBAnimationManager::CCBAnimationManager()
{
    init();
}

CCBAnimationManager::~CCBAnimationManager()
{
    releaseKeyNodes(m_pNodeSequences);
    releaseKeyNodes(m_pBaseValues);
    m_pNodeSequences->release();
    m_pBaseValues->release();
    m_pSequences->release();
    if (m_pRootNode)
        m_pRootNode->release();
    attachDelegate(nullptr);
}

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
    if (!values) {
        values = CCDictionary::create();
        m_pBaseValues->setObject(values, keyOf(node));
        node->retain();
    }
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
    if (!from || !to || from == to)
        return;
    CCDictionary* sequences = nodeSequencesOf(from);
    if (sequences) {
        sequences->retain();
        m_pNodeSequences->removeObjectForKey(keyOf(from));
        from->release();
        addNodeSequences(to, sequences);
        sequences->release();
    }
    CCDictionary* values = static_cast<CCDictionary*>(m_pBaseValues->objectForKey(keyOf(from)));
    if (values) {
        CCDictionaryEntry* entry = nullptr;
        CCDICT_FOREACH(values, entry)
        {
            storeBaseValue(entry->getObject(), to, entry->getStrKey());
        }
        m_pBaseValues->removeObjectForKey(keyOf(from));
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
        if (name && std::strcmp(sequence->name(), name) == 0)
            return sequence->sequenceId();
    }
    return -1;
}

void CCBAnimationManager::playSequenceById(int sequenceId, float tween)
{
    (void)tween;
    CCBSequence* sequence = sequenceWithId(sequenceId);
    if (sequence)
        m_pRunningSequence = sequence;
}

void CCBAnimationManager::attachDelegate(CCBAnimationManagerDelegate* delegate)
{
    CCObject* newObject = dynamic_cast<CCObject*>(delegate);
    CCObject* oldObject = dynamic_cast<CCObject*>(m_pDelegate);
    if (newObject)
        newObject->retain();
    if (oldObject)
        oldObject->release();
    m_pDelegate = delegate;
}

}  // namespace extension
}  // namespace engine
