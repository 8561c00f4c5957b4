// The layout reader's reading of a file: its bits and packed numbers, its
// header and string table, its timelines and its node tree with the
// keyframes of each property.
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

}  // namespace

// --- primitives ---------------------------------------------------------------

void CCBReader::fail(const char* format, ...)
{
    // The first fault wins: later calls return before logging, so the log shows the cause and not
    // the errors that follow from it. Nothing in this function unwinds; callers see m_bFailed or a
    // zero result and stop by themselves.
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

// True when the value lies from low to high, both ends included. Otherwise the whole read is
// failed, not just this value, so a caller only has to skip its own use of the number.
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

// Checks that so many bytes are left at m_nCurrentByte without moving the position; the caller
// steps on by itself.
bool CCBReader::need(unsigned long bytes)
{
    if (m_bFailed)
        return false;
    // Comparing with the bytes left, not adding to the position, keeps a huge count from
    // overflowing, and the first test keeps the subtraction from wrapping. With size 10 at byte 8,
    // need(2) passes and need(3) fails.
    if (m_nCurrentByte > m_nSize || bytes > m_nSize - m_nCurrentByte) {
        fail("CCBReader: the file ends at byte %lu, inside an item of %lu bytes at byte %lu", m_nSize, bytes,
            m_nCurrentByte);
        return false;
    }
    return true;
}

// Takes bits from the least significant end of the byte: 0x05 gives 1, 0, 1 and then zeros.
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
    // The byte 0x14 holds, from its lowest bit, 0 0 1 0 1: two zeros, the one, then b = 01, so the
    // result is 4 + 1 = 5. The last three bits are skipped by the step to the next byte.
    int zeros = 0;
    for (;;) {
        if (byte >= size) {
            reader->fail("CCBReader: the file ends at byte %lu inside a packed number", size);
            return 0;
        }
        if ((bytes[byte] >> bit) & 1)
            break;
        // At most 63 zeros may pass, so 2^n + b still fits 64 bits; the 64th zero is a fault.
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
    // Starts as the one bit already read; each of the n shifts below doubles it, which builds 2^n
    // while the bits of b fill in from the right.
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

// Gamma codes start at 1, so an unsigned number is stored as itself plus one. Signed numbers are
// folded by their lowest bit: 1, 2, 3, 4, 5 stand for 0, -1, 1, -2, 2. The code 5 is thus 4
// unsigned and 2 signed, and the caller must know which kind the field has.
int CCBReader::readPackedInt(bool isSigned)
{
    if (m_bFailed)
        return 0;
    const uint64_t value = readGamma(this, m_pBytes, m_nSize, m_nCurrentByte, m_nCurrentBit);
    // The gamma reader gives 0 for a fault alone, so this 0 is told from a real one by m_bFailed.
    if (value == 0)
        return 0;
    if (!isSigned)
        return static_cast<int>(static_cast<uint32_t>(value - 1));
    const uint64_t half = value / 2;
    // The negation wraps in 64 unsigned bits; its low 32 bits are the two's complement of the
    // negative number.
    const uint64_t result = (value & 1) ? half : (0 - half);
    return static_cast<int>(static_cast<uint32_t>(result));
}

// A leading byte picks the form: 0 to 3 are whole constants with nothing after them, 4 is followed
// by a signed packed integer, and any other value by four raw bytes. A missing first byte reads as
// 0 and so gives 0.0f, with m_bFailed set.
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
        // Built by shifts, lowest byte first, so the result does not depend on the byte order or
        // alignment rules of the machine. The copy below then takes the bits over unchanged, so a
        // NaN in the file comes through as a NaN.
        const uint32_t word =
            uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        m_nCurrentByte += 4;
        float value = 0;
        std::memcpy(&value, &word, sizeof(value));
        return value;
    }
    }
}

// Reads the whole byte at m_nCurrentByte and ignores m_nCurrentBit, so the position must be on a
// byte boundary, where the packed numbers leave it.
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

// The file stores the table index plus one as a packed number, so code 1 is the first string. The
// result is borrowed from the table and must not be released; null means a fault.
CCString* CCBReader::readStringRef()
{
    if (m_bFailed)
        return nullptr;
    const uint64_t value = readGamma(this, m_pBytes, m_nSize, m_nCurrentByte, m_nCurrentBit);
    if (value == 0)
        return nullptr;
    // Compared in 64 bits before anything is narrowed, so an oversized index cannot wrap round to
    // a valid one.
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
    // Data that is too short or has another magic is turned down without a call to fail; a damaged
    // or different version number does log.
    if (!m_pBytes || m_nSize < 4)
        return false;
    const uint32_t magic = uint32_t(m_pBytes[0]) | uint32_t(m_pBytes[1]) << 8 | uint32_t(m_pBytes[2]) << 16 |
        uint32_t(m_pBytes[3]) << 24;
    if (magic != kMagic)
        return false;
    // The version is the first packed number after the four magic bytes: version 3 is stored as
    // code 4, the single byte 0x04.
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

// Walks the table and hands over each string as a pointer into the file's bytes. There is no
// terminator after the text, so the callback has to go by the length.
bool CCBReader::readStringTable(const std::function<void(const char*, unsigned long)>& take)
{
    const unsigned int count = readPackedUInt();
    // A false count cannot keep the loop running past the data: the first string that does not fit
    // sets m_bFailed.
    for (unsigned int i = 0; i < count && !m_bFailed; ++i) {
        if (!need(2))
            return false;
        // The length has its high byte first, unlike the raw floats and the magic: bytes 1 and 2
        // mean 258.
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

// Strings are appended in file order because that place is the index readStringRef looks up, so
// the table must be loaded before anything that refers to a string. They are made with new and not
// autoreleased, which leaves their reference with the cache.
bool CCBReader::loadStringTable()
{
    return readStringTable([this](const char* text, unsigned long length) {
        m_stringCache.push_back(new CCString(std::string(text, length)));
    });
}

bool CCBReader::loadSequences()
{
    // Sequences go straight into the manager's own array, so those read before a fault stay there
    // when this returns false.
    CCArray* sequences = m_pAnimationManager->sequences();
    const unsigned int count = readPackedUInt();
    for (unsigned int i = 0; i < count && takeTimelineEntry(); ++i) {
        const float duration = readPackedFloat();
        CCString* name = readStringRef();
        const int sequenceId = readPackedInt(false);
        // Signed, so that -1 can say that nothing follows.
        const int chainedId = readPackedInt(true);
        // One test serves all four reads, since after a fault the readers just return zero or
        // null. It must come before name is used.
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

// Reads one node record and, by recursion, its subtree. The order is fixed by the file: class
// name, member kind and name, timelines, properties, children. Null means that the read has
// failed, and each level above then returns null as well.
CCNode* CCBReader::loadNodeTree(CCNode* parent, int depth)
{
    if (depth > kMaxNodeDepth) {
        fail("CCBReader: nodes nested deeper than %d levels", kMaxNodeDepth);
        return nullptr;
    }
    // Set before the loader runs, since the loader is handed this reader. Children are read after
    // the properties and overwrite it with their own depth.
    m_nNodeDepth = depth;
    CCString* className = readStringRef();
    const int memberKind = readPackedInt(false);
    // The name is in the file only when there is a target kind; reading it regardless would shift
    // everything after it.
    CCString* memberName = memberKind != kCCBTargetTypeNone ? readStringRef() : nullptr;
    if (m_bFailed)
        return nullptr;

    CCNodeLoader* loader =
        m_pNodeLoaderLibrary ? m_pNodeLoaderLibrary->findLoader(className->getCString()) : nullptr;
    // An unknown class ends the whole read; the node is not skipped.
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
    // The node is added to its parent only after its whole subtree has been read, so until then
    // this reference, kept in the root reader's list, holds it.
    node->retain();
    m_pRootReader->m_madeNodes.push_back(node);
    // Parents are made before their children, so the first node to arrive here is the top one. It
    // has to be in place before member names are bound, since they may have the document root as
    // target.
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
            // The fault test comes first, so takeKeyframes and the lines below are not given a
            // name that a fault left null.
            if (m_bFailed || !takeKeyframes(keyframeCount, name))
                break;
            CCBSequenceProperty* property = CCBSequenceProperty::create();
            property->setName(name->getCString());
            property->setType(type);
            // Gathers the names over all sequences of the node, for the property reading below.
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
        // The cast selects the integer key; the inner dictionary is keyed by property name
        // instead.
        nodeSequences->setObject(properties, static_cast<intptr_t>(sequenceId));
    }
    if (m_bFailed)
        return nullptr;

    // Lends the reader a pointer to this call's local set for the time of readProperties and takes
    // it back at once, as the set dies with this call. This is why the timelines have to be read
    // before the properties.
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
        // From here on the timelines, the member binding, the children and the listener all get
        // the embedded root.
        node = embedded;
    }
    if (nodeSequences)
        m_pAnimationManager->addNodeSequences(node, nodeSequences);

    // Binds the node to a named member of the document root or the owner. The target is asked
    // first if it can assign members itself, and the reader's own assigner only if that did not
    // take the name.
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
        // A name that nobody took is reported, but the read goes on. Other target kinds have no
        // target here and are passed over.
        if (!taken && (memberKind == kCCBTargetTypeDocumentRoot || memberKind == kCCBTargetTypeOwner))
            reportUnbound(CCBUnboundName::kMember, memberName->getCString(), target, memberKind);
    }

    const unsigned int childCount = readPackedUInt();
    for (unsigned int i = 0; i < childCount && !m_bFailed; ++i) {
        // The child's loader is given this node as parent, though the child is attached only when
        // its subtree is complete.
        CCNode* child = loadNodeTree(node, depth + 1);
        if (!child)
            return nullptr;
        node->addChild(child);
    }
    if (m_bFailed)
        return nullptr;

    // Comes after the children, so a node hears of its loading when its subtree is in place, and
    // children hear before their parents. A node that listens for itself is told in place of the
    // reader's listener, not in addition to it.
    if (CCNodeLoaderListener* listener = dynamic_cast<CCNodeLoaderListener*>(node))
        listener->nodeDidLoad(node, loader);
    else if (m_pNodeLoaderListener)
        m_pNodeLoaderListener->nodeDidLoad(node, loader);
    return node;
}

// Reads time, easing and then a value whose layout depends on the property type. Returns null on a
// fault, with nothing half read left behind for the caller to add.
CCBKeyframe* CCBReader::loadKeyframe(int propertyType, CCString* propertyName)
{
    const float time = readPackedFloat();
    const int easingType = readPackedInt(false);
    // Only easing types 2 to 7 have an option in the file. Reading one for another type would take
    // bytes of the value that follows.
    const float easingOption = (easingType >= 2 && easingType <= 7) ? readPackedFloat() : 0.0f;

    CCObject* value = nullptr;
    switch (propertyType) {
    case kCCBPropTypePosition:
    case kCCBPropTypeScaleLock: {
        // Two statements and not two arguments of one call: the order of evaluating arguments is
        // not fixed, and x comes first in the file.
        const float x = readPackedFloat();
        const float y = readPackedFloat();
        const bool isScale = propertyType == kCCBPropTypeScaleLock;
        const float bound = isScale ? kCCBMaxScale : kCCBMaxLength;
        const char* what = isScale ? "keyframe scale" : "keyframe position";
        // Breaking out leaves value null, but checkRange has set m_bFailed, so no keyframe is
        // made.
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
        // The static type picks the overload of create and with it the stored kind: bool here,
        // unsigned char for the byte case below.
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
        // After a fault the names may be null, so no frame is looked up.
        if (!m_bFailed)
            value = spriteFrameOf(sheet, image);
        break;
    }
    // Other types read no value bytes, and their keyframe carries a null value.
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

// Drops the user object of the node and then, by recursion, of all its descendants.
void CCBReader::clearUserObjects(CCNode* node)
{
    node->setUserObject(nullptr);
    CCObject* child = nullptr;
    CCARRAY_FOREACH(node->getChildren(), child)
    {
        clearUserObjects(static_cast<CCNode*>(child));
    }
}

}  // namespace extension
}  // namespace engine
