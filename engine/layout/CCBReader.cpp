#include "engine/layout/CCBReader.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCBFile.h"
#include "engine/layout/CCBKeyframe.h"
#include "engine/layout/CCBSequence.h"
#include "engine/layout/CCBSequenceProperty.h"
#include "engine/layout/CCBValue.h"
#include "engine/layout/CCData.h"
#include "engine/layout/CCNodeLoader.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/platform/desktop/CCDevice.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "engine/sprites/CCSpriteFrameCache.h"

namespace engine {
namespace extension {

namespace {

const uint32_t kMagic = 0x63636269;  // "ibcc" read little-endian
const int kVersion = 3;
// Deeper trees come only from broken files; the depth counts across nested
// files.
const int kMaxNodeDepth = 256;

CCBBindingObserver* g_defaultBindingObserver = nullptr;

}  // namespace

CCBReader::CCBReader(CCNodeLoaderLibrary* library, CCBMemberVariableAssigner* assigner,
    CCBSelectorResolver* resolver, CCNodeLoaderListener* listener)
    : m_pNodeLoaderLibrary(library),
      m_pNodeLoaderListener(listener),
      m_pMemberVariableAssigner(assigner),
      m_pSelectorResolver(resolver),
      m_pBindingObserver(g_defaultBindingObserver)
{
    if (m_pNodeLoaderLibrary)
        m_pNodeLoaderLibrary->retain();
}

CCBReader::CCBReader(CCBReader* parentReader)
{
    if (!parentReader)
        return;
    m_loadedSheetNames = parentReader->m_loadedSheetNames;
    m_pRootReader = parentReader->m_pRootReader;
    m_pNodeLoaderLibrary = parentReader->m_pNodeLoaderLibrary;
    if (m_pNodeLoaderLibrary)
        m_pNodeLoaderLibrary->retain();
    m_pMemberVariableAssigner = parentReader->m_pMemberVariableAssigner;
    m_pSelectorResolver = parentReader->m_pSelectorResolver;
    m_pNodeLoaderListener = parentReader->m_pNodeLoaderListener;
    m_pBindingObserver = parentReader->m_pBindingObserver;
}

CCBReader::~CCBReader()
{
    for (CCNode* node : m_madeNodes)
        node->release();
    for (CCString* text : m_stringCache)
        text->release();
    for (auto& entry : m_nestedFiles)
        entry.second->release();
    if (m_pData)
        m_pData->release();
    if (m_pOwner)
        m_pOwner->release();
    if (m_pAnimationManager)
        m_pAnimationManager->release();
    if (m_pNodeLoaderLibrary)
        m_pNodeLoaderLibrary->release();
}

CCNode* CCBReader::loadCcbiFile(const char* fileName, CCObject* owner, const CCSize& parentSize)
{
    return loadCcbiFile(fileName, owner, parentSize, nullptr);
}

CCNode* CCBReader::loadCcbiFile(const char* fileName, CCObject* owner, const CCSize& parentSize,
    CCBAnimationManager** outAnimationManager)
{
    if (outAnimationManager)
        *outAnimationManager = nullptr;
    const std::string path = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(fileName);
    unsigned long size = 0;
    unsigned char* bytes = CCFileUtils::sharedFileUtils()->loadFileData(path.c_str(), "rb", &size);
    CCData* data = new CCData(bytes, size);
    // A nested file naming this one again is a cycle.
    m_filesBeingRead.assign(1, path);
    CCNode* root = loadFromData(data, owner, parentSize, outAnimationManager);
    m_filesBeingRead.clear();
    data->release();
    return root;
}

std::vector<std::string> CCBReader::namesEndingIn(
    const char* fileName, const std::vector<std::string>& endings)
{
    std::vector<std::string> names;
    if (!fileName)
        return names;
    const std::string path = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(fileName);
    unsigned long size = 0;
    unsigned char* bytes = CCFileUtils::sharedFileUtils()->loadFileData(path.c_str(), "rb", &size);
    if (!bytes)
        return names;
    CCData* data = new CCData(bytes, size);
    CCBReader* reader = new CCBReader(static_cast<CCNodeLoaderLibrary*>(nullptr));
    reader->bindData(data, nullptr);
    std::vector<std::string> lowerEndings;
    for (std::string ending : endings) {
        std::transform(ending.begin(), ending.end(), ending.begin(),
            [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        lowerEndings.push_back(ending);
    }
    // Each name is looked at where the file holds it: a panel's table names
    // every property and class too, and none of those is copied.
    auto endsIn = [](const char* text, std::size_t length, const std::string& end) {
        if (length <= end.size())
            return false;
        const char* tail = text + length - end.size();
        for (std::size_t i = 0; i < end.size(); ++i)
            if (static_cast<char>(std::tolower(static_cast<unsigned char>(tail[i]))) != end[i])
                return false;
        return true;
    };
    const bool read =
        reader->checkHeader() && reader->readStringTable([&](const char* text, unsigned long length) {
            // A name is the text before a zero byte, as a loaded string gives it.
            const std::size_t shown = strnlen(text, length);
            for (const std::string& end : lowerEndings) {
                if (endsIn(text, shown, end)) {
                    names.emplace_back(text, shown);
                    break;
                }
            }
        });
    if (!read)
        names.clear();
    reader->release();
    data->release();
    return names;
}

CCNode* CCBReader::loadFromData(
    CCData* data, CCObject* owner, const CCSize& parentSize, CCBAnimationManager** outAnimationManager)
{
    if (outAnimationManager)
        *outAnimationManager = nullptr;
    bindData(data, owner);
    m_pAnimationManager->assignRootContainerSize(parentSize);
    CCNode* root = loadDocument(true);
    if (!root)
        return nullptr;
    if (m_pAnimationManager->autoPlaySequence() != -1)
        m_pAnimationManager->playSequenceById(m_pAnimationManager->autoPlaySequence(), 0);
    if (outAnimationManager)
        *outAnimationManager = m_pAnimationManager;
    return root;
}

void CCBReader::bindData(CCData* data, CCObject* owner)
{
    if (m_pAnimationManager)
        m_pAnimationManager->release();
    m_pAnimationManager = new CCBAnimationManager();

    if (data)
        data->retain();
    if (m_pData)
        m_pData->release();
    m_pData = data;
    m_pBytes = data ? data->getBytes() : nullptr;
    m_nSize = data ? data->getSize() : 0;
    m_nCurrentByte = 0;
    m_nCurrentBit = 0;
    m_bFailed = false;
    // String indices count from this file's own table.
    for (CCString* text : m_stringCache)
        text->release();
    m_stringCache.clear();

    if (owner)
        owner->retain();
    if (m_pOwner)
        m_pOwner->release();
    m_pOwner = owner;

    m_pAnimationManager->assignRootContainerSize(CCDirector::sharedDirector()->getWinSize());
}

CCNode* CCBReader::loadDocument(bool clearUserObjects)
{
    const bool outermost = m_pRootReader == this;
    if (outermost) {
        m_nNestedLoads = 0;
        m_nKeyframes = 0;
        m_nTimelineEntries = 0;
    }
    CCNode* root = nullptr;
    if (checkHeader() && loadStringTable() && loadSequences())
        root = loadNodeTree(nullptr, m_nNestingDepth);
    if (m_bFailed)
        root = nullptr;
    if (root && clearUserObjects)
        CCBReader::clearUserObjects(root);
    if (outermost)
        endLoad(root != nullptr);
    return root;
}

bool CCBReader::takeNode()
{
    if (m_bFailed)
        return false;
    if (m_pRootReader->m_madeNodes.size() >= kMaxNodesPerLoad) {
        fail("CCBReader: more than %u nodes in one load", kMaxNodesPerLoad);
        return false;
    }
    return true;
}

bool CCBReader::takeKeyframes(unsigned int count, CCString* propertyName)
{
    if (count > kMaxKeyframesPerProperty) {
        fail("CCBReader: %u keyframes for %s, more than %u", count, propertyName->getCString(),
            kMaxKeyframesPerProperty);
        return false;
    }
    CCBReader* root = m_pRootReader;
    if (root->m_nKeyframes + count > kMaxKeyframesPerLoad) {
        fail("CCBReader: more than %u keyframes in one load", kMaxKeyframesPerLoad);
        return false;
    }
    root->m_nKeyframes += count;
    return true;
}

bool CCBReader::takeTimelineEntry()
{
    if (m_bFailed)
        return false;
    if (++m_pRootReader->m_nTimelineEntries > kMaxTimelineEntriesPerLoad) {
        fail("CCBReader: more than %u timeline entries in one load", kMaxTimelineEntriesPerLoad);
        return false;
    }
    return true;
}

void CCBReader::endLoad(bool succeeded)
{
    std::vector<CCNode*> made;
    made.swap(m_madeNodes);
    if (!succeeded) {
        // A timeline a nested file started, or a timer a node set itself,
        // would keep the node (and what it holds) for ever: nothing else
        // will ever remove it.
        for (CCNode* node : made) {
            node->stopAllActions();
            node->unscheduleAllTimers();
            // What a node made for itself (a control's label, say) hangs below it.
            if (!node->getParent())
                node->cleanup();
        }
        // The timelines of the failed file hold the nodes they animate.
        m_pAnimationManager->release();
        m_pAnimationManager = new CCBAnimationManager();
    }
    for (CCNode* node : made)
        node->release();
}

// --- primitives ---------------------------------------------------------------

void CCBReader::fail(const char* format, ...)
{
    if (m_bFailed)
        return;
    m_bFailed = true;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    CCConsoleLog("%s", text);
}

bool CCBReader::checkRange(const char* what, CCString* propertyName, float value, float low, float high)
{
    if (m_bFailed)
        return false;
    // Written so that a NaN fails too.
    if (value >= low && value <= high)
        return true;
    fail("CCBReader: %s %g of %s is outside %g to %g", what, static_cast<double>(value),
        propertyName ? propertyName->getCString() : "", static_cast<double>(low), static_cast<double>(high));
    return false;
}

bool CCBReader::need(unsigned long bytes)
{
    if (m_bFailed)
        return false;
    if (m_nCurrentByte > m_nSize || bytes > m_nSize - m_nCurrentByte) {
        fail("CCBReader: the file ends at byte %lu, inside an item of %lu bytes at byte %lu", m_nSize, bytes,
            m_nCurrentByte);
        return false;
    }
    return true;
}

bool CCBReader::readNextBit()
{
    if (!need(1))
        return false;
    const bool bit = (m_pBytes[m_nCurrentByte] >> m_nCurrentBit) & 1;
    if (++m_nCurrentBit >= 8) {
        m_nCurrentBit = 0;
        ++m_nCurrentByte;
    }
    return bit;
}

namespace {

// Elias gamma code: n zero bits, a one bit, then n more bits as b (most
// significant first); the result is 2^n + b. Zero on a fault.
uint64_t readGamma(
    CCBReader* reader, const unsigned char* bytes, unsigned long size, unsigned long& byte, int& bit)
{
    int zeros = 0;
    for (;;) {
        if (byte >= size) {
            reader->fail("CCBReader: the file ends at byte %lu inside a packed number", size);
            return 0;
        }
        if ((bytes[byte] >> bit) & 1)
            break;
        if (++zeros > 63) {
            reader->fail("CCBReader: packed number longer than 64 bits at byte %lu", byte);
            return 0;
        }
        if (++bit == 8) {
            bit = 0;
            ++byte;
        }
    }
    if (++bit == 8) {
        bit = 0;
        ++byte;
    }
    uint64_t value = 1;
    for (int i = 0; i < zeros; ++i) {
        if (byte >= size) {
            reader->fail("CCBReader: the file ends at byte %lu inside a packed number", size);
            return 0;
        }
        value = (value << 1) | ((bytes[byte] >> bit) & 1);
        if (++bit == 8) {
            bit = 0;
            ++byte;
        }
    }
    // Every packed number ends on a byte boundary.
    if (bit != 0) {
        bit = 0;
        ++byte;
    }
    return value;
}

}  // namespace

int CCBReader::readPackedInt(bool isSigned)
{
    if (m_bFailed)
        return 0;
    const uint64_t value = readGamma(this, m_pBytes, m_nSize, m_nCurrentByte, m_nCurrentBit);
    if (value == 0)
        return 0;
    if (!isSigned)
        return static_cast<int>(static_cast<uint32_t>(value - 1));
    const uint64_t half = value / 2;
    const uint64_t result = (value & 1) ? half : (0 - half);
    return static_cast<int>(static_cast<uint32_t>(result));
}

float CCBReader::readPackedFloat()
{
    switch (readUInt8()) {
    case 0:
        return 0.0f;
    case 1:
        return 1.0f;
    case 2:
        return -1.0f;
    case 3:
        return 0.5f;
    case 4:
        return static_cast<float>(readPackedInt(true));
    default: {
        if (!need(4))
            return 0.0f;
        const unsigned char* p = m_pBytes + m_nCurrentByte;
        const uint32_t word =
            uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        m_nCurrentByte += 4;
        float value = 0;
        std::memcpy(&value, &word, sizeof(value));
        return value;
    }
    }
}

unsigned char CCBReader::readUInt8()
{
    if (!need(1))
        return 0;
    return m_pBytes[m_nCurrentByte++];
}

bool CCBReader::readFlag()
{
    return readUInt8() != 0;
}

CCString* CCBReader::readStringRef()
{
    if (m_bFailed)
        return nullptr;
    const uint64_t value = readGamma(this, m_pBytes, m_nSize, m_nCurrentByte, m_nCurrentBit);
    if (value == 0)
        return nullptr;
    if (value - 1 >= m_stringCache.size()) {
        fail("CCBReader: string index %llu beyond the table of %zu strings",
            static_cast<unsigned long long>(value - 1), m_stringCache.size());
        return nullptr;
    }
    return m_stringCache[value - 1];
}

// --- document -----------------------------------------------------------------

bool CCBReader::checkHeader()
{
    if (!m_pBytes || m_nSize < 4)
        return false;
    const uint32_t magic = uint32_t(m_pBytes[0]) | uint32_t(m_pBytes[1]) << 8 | uint32_t(m_pBytes[2]) << 16 |
        uint32_t(m_pBytes[3]) << 24;
    if (magic != kMagic)
        return false;
    m_nCurrentByte = 4;
    const int version = readPackedInt(false);
    if (m_bFailed)
        return false;
    if (version != kVersion) {
        fail("WARNING! Incompatible ccbi file version (file: %d reader: %d)", version, kVersion);
        return false;
    }
    return true;
}

bool CCBReader::readStringTable(const std::function<void(const char*, unsigned long)>& take)
{
    const unsigned int count = readPackedUInt();
    for (unsigned int i = 0; i < count && !m_bFailed; ++i) {
        if (!need(2))
            return false;
        const unsigned long length =
            (unsigned long)m_pBytes[m_nCurrentByte] * 256 + m_pBytes[m_nCurrentByte + 1];
        m_nCurrentByte += 2;
        if (!need(length))
            return false;
        take(reinterpret_cast<const char*>(m_pBytes + m_nCurrentByte), length);
        m_nCurrentByte += length;
    }
    return !m_bFailed;
}

bool CCBReader::loadStringTable()
{
    return readStringTable([this](const char* text, unsigned long length) {
        m_stringCache.push_back(new CCString(std::string(text, length)));
    });
}

bool CCBReader::loadSequences()
{
    CCArray* sequences = m_pAnimationManager->sequences();
    const unsigned int count = readPackedUInt();
    for (unsigned int i = 0; i < count && takeTimelineEntry(); ++i) {
        const float duration = readPackedFloat();
        CCString* name = readStringRef();
        const int sequenceId = readPackedInt(false);
        const int chainedId = readPackedInt(true);
        if (m_bFailed)
            return false;
        CCBSequence* sequence = CCBSequence::create();
        sequence->setDuration(duration);
        sequence->setName(name->getCString());
        sequence->setSequenceId(sequenceId);
        sequence->setChainedSequenceId(chainedId);
        sequences->addObject(sequence);
    }
    const int autoPlay = readPackedInt(true);
    if (m_bFailed)
        return false;
    m_pAnimationManager->setAutoPlaySequence(autoPlay);
    return true;
}

CCNode* CCBReader::loadNodeTree(CCNode* parent, int depth)
{
    if (depth > kMaxNodeDepth) {
        fail("CCBReader: nodes nested deeper than %d levels", kMaxNodeDepth);
        return nullptr;
    }
    m_nNodeDepth = depth;
    CCString* className = readStringRef();
    const int memberKind = readPackedInt(false);
    CCString* memberName = memberKind != kCCBTargetTypeNone ? readStringRef() : nullptr;
    if (m_bFailed)
        return nullptr;

    CCNodeLoader* loader =
        m_pNodeLoaderLibrary ? m_pNodeLoaderLibrary->findLoader(className->getCString()) : nullptr;
    if (!loader) {
        fail("no corresponding node loader for %s", className->getCString());
        return nullptr;
    }
    if (!takeNode())
        return nullptr;
    CCNode* node = loader->loadNode(parent, this);
    if (!node) {
        fail("CCBReader: the loader of %s made no node", className->getCString());
        return nullptr;
    }
    node->retain();
    m_pRootReader->m_madeNodes.push_back(node);
    if (!m_pAnimationManager->rootNode())
        m_pAnimationManager->assignRootNode(node);

    // The node's timelines: sequence id -> (property name -> keyframes).
    std::set<std::string> animatedProps;
    // Most nodes have no timelines: no dictionary for them.
    CCDictionary* nodeSequences = nullptr;
    const unsigned int sequenceCount = readPackedUInt();
    for (unsigned int i = 0; i < sequenceCount && takeTimelineEntry(); ++i) {
        const int sequenceId = readPackedInt(false);
        const unsigned int propertyCount = readPackedUInt();
        CCDictionary* properties = CCDictionary::create();
        for (unsigned int j = 0; j < propertyCount && takeTimelineEntry(); ++j) {
            CCString* name = readStringRef();
            const int type = readPackedInt(false);
            const unsigned int keyframeCount = readPackedUInt();
            if (m_bFailed || !takeKeyframes(keyframeCount, name))
                break;
            CCBSequenceProperty* property = CCBSequenceProperty::create();
            property->setName(name->getCString());
            property->setType(type);
            animatedProps.insert(name->getString());
            for (unsigned int k = 0; k < keyframeCount && !m_bFailed; ++k) {
                CCBKeyframe* keyframe = loadKeyframe(type, name);
                if (keyframe)
                    property->keyframes()->addObject(keyframe);
            }
            properties->setObject(property, name->getString());
        }
        if (!nodeSequences)
            nodeSequences = CCDictionary::create();
        nodeSequences->setObject(properties, static_cast<intptr_t>(sequenceId));
    }
    if (m_bFailed)
        return nullptr;

    m_pAnimatedProps = &animatedProps;
    loader->readProperties(node, parent, this);
    m_pAnimatedProps = nullptr;
    if (m_bFailed)
        return nullptr;

    if (CCBFile* file = dynamic_cast<CCBFile*>(node)) {
        CCNode* embedded = file->getEmbeddedNode();
        if (!embedded) {
            fail("CCBReader: a nested file record of %s names no file", className->getCString());
            return nullptr;
        }
        embedded->setPosition(file->getPosition());
        embedded->setRotation(file->getRotation());
        embedded->setScale(file->getScale());
        embedded->setTag(file->getTag());
        embedded->ignoreAnchorPointForPosition(file->isIgnoreAnchorPointForPosition());
        embedded->setVisible(true);
        // Keep the embedded node alive past the file node's release.
        embedded->retain();
        embedded->autorelease();
        file->setEmbeddedNode(nullptr);
        // The record's timelines and layout values follow the node that stays in the tree.
        m_pAnimationManager->moveNode(file, embedded);
        if (m_pAnimationManager->rootNode() == file)
            m_pAnimationManager->assignRootNode(embedded);
        node = embedded;
    }
    if (nodeSequences)
        m_pAnimationManager->addNodeSequences(node, nodeSequences);

    if (memberKind != kCCBTargetTypeNone && memberName) {
        CCObject* target = nullptr;
        if (memberKind == kCCBTargetTypeDocumentRoot)
            target = m_pAnimationManager->rootNode();
        else if (memberKind == kCCBTargetTypeOwner)
            target = m_pOwner;
        bool taken = false;
        if (target) {
            if (CCBMemberVariableAssigner* assigner = dynamic_cast<CCBMemberVariableAssigner*>(target))
                taken = assigner->assignMemberVariable(target, memberName->getCString(), node);
            if (!taken && m_pMemberVariableAssigner)
                taken =
                    m_pMemberVariableAssigner->assignMemberVariable(target, memberName->getCString(), node);
        }
        if (!taken && (memberKind == kCCBTargetTypeDocumentRoot || memberKind == kCCBTargetTypeOwner))
            reportUnbound(CCBUnboundName::kMember, memberName->getCString(), target, memberKind);
    }

    const unsigned int childCount = readPackedUInt();
    for (unsigned int i = 0; i < childCount && !m_bFailed; ++i) {
        CCNode* child = loadNodeTree(node, depth + 1);
        if (!child)
            return nullptr;
        node->addChild(child);
    }
    if (m_bFailed)
        return nullptr;

    if (CCNodeLoaderListener* listener = dynamic_cast<CCNodeLoaderListener*>(node))
        listener->nodeDidLoad(node, loader);
    else if (m_pNodeLoaderListener)
        m_pNodeLoaderListener->nodeDidLoad(node, loader);
    return node;
}

CCBKeyframe* CCBReader::loadKeyframe(int propertyType, CCString* propertyName)
{
    const float time = readPackedFloat();
    const int easingType = readPackedInt(false);
    const float easingOption = (easingType >= 2 && easingType <= 7) ? readPackedFloat() : 0.0f;

    CCObject* value = nullptr;
    switch (propertyType) {
    case kCCBPropTypePosition:
    case kCCBPropTypeScaleLock: {
        const float x = readPackedFloat();
        const float y = readPackedFloat();
        const bool isScale = propertyType == kCCBPropTypeScaleLock;
        const float bound = isScale ? kCCBMaxScale : kCCBMaxLength;
        const char* what = isScale ? "keyframe scale" : "keyframe position";
        if (!checkRange(what, propertyName, x, -bound, bound) ||
            !checkRange(what, propertyName, y, -bound, bound))
            break;
        value = CCArray::createWithObjects(CCBValue::create(x), CCBValue::create(y), nullptr);
        break;
    }
    case kCCBPropTypeDegrees:
        value = CCBValue::create(readPackedFloat());
        break;
    case kCCBPropTypeCheck:
        value = CCBValue::create(readFlag());
        break;
    case kCCBPropTypeByte:
        value = CCBValue::create(readUInt8());
        break;
    case kCCBPropTypeColor3: {
        ccColor3B color;
        color.r = readUInt8();
        color.g = readUInt8();
        color.b = readUInt8();
        value = ccColor3BWapper::create(color);
        break;
    }
    case kCCBPropTypeSpriteFrame: {
        CCString* sheet = readStringRef();
        CCString* image = readStringRef();
        if (!m_bFailed)
            value = spriteFrameOf(sheet, image);
        break;
    }
    default:
        break;
    }
    if (m_bFailed)
        return nullptr;
    CCBKeyframe* keyframe = CCBKeyframe::create();
    keyframe->setTime(time);
    keyframe->setEasingType(easingType);
    keyframe->setEasingOption(easingOption);
    keyframe->setValue(value);
    return keyframe;
}

void CCBReader::clearUserObjects(CCNode* node)
{
    node->setUserObject(nullptr);
    CCObject* child = nullptr;
    CCARRAY_FOREACH(node->getChildren(), child)
    {
        clearUserObjects(static_cast<CCNode*>(child));
    }
}

// --- services of the loaders --------------------------------------------------

bool CCBReader::isAnimatedProperty(const char* name) const
{
    return m_pAnimatedProps && name && m_pAnimatedProps->count(name) > 0;
}

float CCBReader::layoutScale()
{
    CCApplication* application = CCApplication::sharedApplication();
    const int platform = application
        ? application->getTargetPlatform()
        : (CCDevice::getInterfaceIdiom() == kCCDeviceIdiomPad ? kTargetIpad : kTargetIphone);
    return platform == kTargetIpad ? 2.0f : 1.0f;
}

CCString* CCBReader::fileNameOfPath(CCString* path)
{
    const std::string text = path ? path->getString() : std::string();
    const size_t slash = text.rfind('/');
    return CCString::create(slash == std::string::npos ? text : text.substr(slash + 1));
}

CCString* CCBReader::stripExtension(CCString* path)
{
    const std::string text = path ? path->getString() : std::string();
    const size_t dot = text.rfind('.');
    return CCString::create(dot == std::string::npos ? text : text.substr(0, dot));
}

CCString* CCBReader::joinStrings(CCString* first, CCString* second)
{
    return CCString::create(
        (first ? first->getString() : std::string()) + (second ? second->getString() : ""));
}

CCSpriteFrame* CCBReader::spriteFrameOf(CCString* sheet, CCString* image)
{
    if (!image || image->length() == 0)
        return nullptr;
    if (!sheet || sheet->length() == 0) {
        CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(image->getCString());
        if (!texture)
            return nullptr;
        const CCSize size = texture->getContentSize();
        return CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, size.width, size.height));
    }
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    if (m_loadedSheetNames.insert(sheet->getString()).second)
        cache->addSpriteFramesWithFile(sheet->getCString());
    return cache->spriteFrameByName(image->getCString());
}

void CCBReader::setDefaultBindingObserver(CCBBindingObserver* observer)
{
    g_defaultBindingObserver = observer;
}

CCBBindingObserver* CCBReader::defaultBindingObserver()
{
    return g_defaultBindingObserver;
}

void CCBReader::reportUnbound(CCBUnboundName::Kind kind, const char* name, CCObject* target, int targetType)
{
    if (!m_pBindingObserver || !name || !*name)
        return;
    m_pBindingObserver->nameNotBound({kind, name, target, targetType, fileBeingRead()});
}

const char* CCBReader::fileBeingRead() const
{
    const std::vector<std::string>& reading = m_pRootReader->m_filesBeingRead;
    return reading.empty() ? "" : reading.back().c_str();
}

CCNode* CCBReader::loadNestedFile(CCString* fileName, const CCSize& containerSize)
{
    if (m_bFailed)
        return nullptr;
    CCBReader* outermost = m_pRootReader;
    if (++outermost->m_nNestedLoads > kMaxNestedLoadsPerLoad) {
        fail("CCBReader: more than %u nested files in one load", kMaxNestedLoadsPerLoad);
        return nullptr;
    }
    CCString* path = joinStrings(stripExtension(fileName), CCString::create(std::string(".ccbi")));
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string fullPath = files->fullPathFromRelativePath(path->getCString());
    std::vector<std::string>& reading = outermost->m_filesBeingRead;
    if (std::find(reading.begin(), reading.end(), fullPath) != reading.end()) {
        fail("CCBReader: the nested file %s is already being read", path->getCString());
        return nullptr;
    }
    CCData*& data = outermost->m_nestedFiles[path->getString()];
    if (!data) {
        unsigned long size = 0;
        unsigned char* bytes = files->loadFileData(fullPath.c_str(), "rb", &size);
        data = new CCData(bytes, size);
    }

    CCBReader* nested = new CCBReader(this);
    nested->autorelease();
    nested->m_nNestingDepth = m_nNodeDepth + 1;
    nested->bindData(data, m_pOwner);
    nested->m_pAnimationManager->assignRootContainerSize(containerSize);
    reading.push_back(fullPath);
    CCNode* root = nested->loadDocument(false);
    reading.pop_back();
    if (!root) {
        // The nested reader has told why when it could; a file that cannot be
        // read or is no layout file is reported here.
        if (nested->hasFailed())
            m_bFailed = true;
        else
            fail("CCBReader: cannot load the nested file %s", path->getCString());
        return nullptr;
    }
    CCBAnimationManager* manager = nested->m_pAnimationManager;
    if (manager->autoPlaySequence() != -1)
        manager->playSequenceById(manager->autoPlaySequence(), 0);
    return root;
}

}  // namespace extension
}  // namespace engine
