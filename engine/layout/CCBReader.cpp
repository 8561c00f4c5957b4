/*
 * Runs a layout load from raw bytes to a node tree and keeps its limits and ownership. A load
 * binds the data, then reads the header, string table, sequences and nodes in that order, and last
 * starts the auto-play sequence. A nested file gets its own reader with its own cursor, string
 * cache and animation manager, while the budgets, made nodes, cached file bytes and the list of
 * paths being read live on the outermost reader, reached through m_pRootReader. bindData must come
 * before loadDocument, and the first fault turns the whole load into a null root.
 */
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

// Readers copy this pointer when constructed, so a change leaves existing readers as they were.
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
    // Only the library is retained; the assigner, resolver, listener and observer are plain
    // pointers that must stay alive as long as the reader uses them.
    if (m_pNodeLoaderLibrary)
        m_pNodeLoaderLibrary->retain();
}

CCBReader::CCBReader(CCBReader* parentReader)
{
    // Without a parent the reader stays its own root and has no library.
    if (!parentReader)
        return;
    // This is a copy, so a sheet first added by the nested reader is not recorded in the parent's
    // set.
    m_loadedSheetNames = parentReader->m_loadedSheetNames;
    // Taking the parent's root, not the parent itself, keeps all counts on the outermost reader
    // however deep the nesting goes.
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
    // Cleared so that a later load from data reports "" and not this path.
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
    // The cast chooses the library constructor; a bare nullptr would fit the parent-reader
    // constructor equally well.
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
        // A name must be longer than the ending, so a bare ".png" is passed over. For "a.PNG" (5
        // characters) and ".png" (4) the compared tail starts at index 1, and lowering its case
        // makes it match.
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
                    // One match is enough, so a name that fits two endings is listed once.
                    break;
                }
            }
        });
    // A table that ends early may already have yielded names; a partial list is not returned.
    if (!read)
        names.clear();
    reader->release();
    data->release();
    return names;
}

CCNode* CCBReader::loadFromData(
    CCData* data, CCObject* owner, const CCSize& parentSize, CCBAnimationManager** outAnimationManager)
{
    // Set before anything can fail, so a failed load leaves the caller with null and not an old
    // pointer.
    if (outAnimationManager)
        *outAnimationManager = nullptr;
    bindData(data, owner);
    // This has to follow bindData, which makes a new manager and gives it the window size.
    m_pAnimationManager->assignRootContainerSize(parentSize);
    CCNode* root = loadDocument(true);
    if (!root)
        return nullptr;
    // An id of -1 means that no sequence starts by itself.
    if (m_pAnimationManager->autoPlaySequence() != -1)
        m_pAnimationManager->playSequenceById(m_pAnimationManager->autoPlaySequence(), 0);
    // The reader drops its reference at the next bindData or in its destructor, so a caller that
    // needs the manager longer must retain it.
    if (outAnimationManager)
        *outAnimationManager = m_pAnimationManager;
    return root;
}

// Resets what belongs to one file: manager, cursor, failure flag, strings and owner. Loaded sheet
// names and the bytes of nested files are kept, so a reader used again still finds them.
void CCBReader::bindData(CCData* data, CCObject* owner)
{
    if (m_pAnimationManager)
        m_pAnimationManager->release();
    m_pAnimationManager = new CCBAnimationManager();

    // The new data is retained before the old is released, since a rebind may pass the same
    // object; the owner is treated likewise below.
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
    // The counts in use are those of the outermost reader, so they restart once per top-level load
    // and nested files add to the same totals.
    if (outermost) {
        m_nNestedLoads = 0;
        m_nKeyframes = 0;
        m_nTimelineEntries = 0;
    }
    CCNode* root = nullptr;
    // The first step that returns false skips the rest. The string table comes before the
    // sequences and nodes because those name their strings by index into it.
    if (checkHeader() && loadStringTable() && loadSequences())
        root = loadNodeTree(nullptr, m_nNestingDepth);
    // A fault can be met after the root was made, so a non-null root alone does not prove success.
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
    // The list of made nodes is itself the count: with 16384 in it the next node is refused.
    if (m_pRootReader->m_madeNodes.size() >= kMaxNodesPerLoad) {
        fail("CCBReader: more than %u nodes in one load", kMaxNodesPerLoad);
        return false;
    }
    return true;
}

bool CCBReader::takeKeyframes(unsigned int count, CCString* propertyName)
{
    // Checked first, which also keeps the sum below small whatever count the file gives.
    if (count > kMaxKeyframesPerProperty) {
        fail("CCBReader: %u keyframes for %s, more than %u", count, propertyName->getCString(),
            kMaxKeyframesPerProperty);
        return false;
    }
    CCBReader* root = m_pRootReader;
    // With 65000 keyframes already taken, 600 more would make 65600, above 65536, so the load
    // fails and the total stays unchanged.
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
    // Counted before the test, so entry 65536 still passes and entry 65537 fails the load.
    if (++m_pRootReader->m_nTimelineEntries > kMaxTimelineEntriesPerLoad) {
        fail("CCBReader: more than %u timeline entries in one load", kMaxTimelineEntriesPerLoad);
        return false;
    }
    return true;
}

void CCBReader::endLoad(bool succeeded)
{
    std::vector<CCNode*> made;
    // Emptying the member list at once means the destructor cannot release these nodes a second
    // time.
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
        // An empty manager takes the old one's place, so currentAnimationManager does not return a
        // released object.
        m_pAnimationManager = new CCBAnimationManager();
    }
    // This drops only the load's own references, so it must come after the stopping above, which
    // still uses the nodes.
    for (CCNode* node : made)
        node->release();
}

// --- services of the loaders --------------------------------------------------

bool CCBReader::isAnimatedProperty(const char* name) const
{
    // Between nodes the set is null, and then no property counts as animated.
    return m_pAnimatedProps && name && m_pAnimatedProps->count(name) > 0;
}

float CCBReader::layoutScale()
{
    CCApplication* application = CCApplication::sharedApplication();
    // Without an application object the device idiom decides: a pad gives 2, everything else 1.
    const int platform = application
        ? application->getTargetPlatform()
        : (CCDevice::getInterfaceIdiom() == kCCDeviceIdiomPad ? kTargetIpad : kTargetIphone);
    return platform == kTargetIpad ? 2.0f : 1.0f;
}

CCString* CCBReader::fileNameOfPath(CCString* path)
{
    const std::string text = path ? path->getString() : std::string();
    // For "ui/btn.png" the slash is at index 2, so the result starts at index 3: "btn.png".
    const size_t slash = text.rfind('/');
    return CCString::create(slash == std::string::npos ? text : text.substr(slash + 1));
}

CCString* CCBReader::stripExtension(CCString* path)
{
    const std::string text = path ? path->getString() : std::string();
    // Only the last dot counts: "a.b.ccb" becomes "a.b".
    const size_t dot = text.rfind('.');
    return CCString::create(dot == std::string::npos ? text : text.substr(0, dot));
}

CCString* CCBReader::joinStrings(CCString* first, CCString* second)
{
    // A null part counts as empty text, so the result is a string even when both are null.
    return CCString::create(
        (first ? first->getString() : std::string()) + (second ? second->getString() : ""));
}

CCSpriteFrame* CCBReader::spriteFrameOf(CCString* sheet, CCString* image)
{
    if (!image || image->length() == 0)
        return nullptr;
    // Without a sheet the image name is loaded as a texture of its own, and the frame covers all
    // of it from (0, 0).
    if (!sheet || sheet->length() == 0) {
        CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(image->getCString());
        if (!texture)
            return nullptr;
        const CCSize size = texture->getContentSize();
        return CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, size.width, size.height));
    }
    CCSpriteFrameCache* cache = CCSpriteFrameCache::sharedSpriteFrameCache();
    // insert yields true only for a name not yet in the set. The name is recorded before the sheet
    // is added, so a sheet that could not be loaded is not tried again by this reader.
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
    // An empty name binds nothing, so it is not reported.
    if (!m_pBindingObserver || !name || !*name)
        return;
    m_pBindingObserver->nameNotBound({kind, name, target, targetType, fileBeingRead()});
}

const char* CCBReader::fileBeingRead() const
{
    const std::vector<std::string>& reading = m_pRootReader->m_filesBeingRead;
    // The last entry is the innermost file being read. The pointer leads into the list's own
    // string, so an observer that wants to keep the path must copy it.
    return reading.empty() ? "" : reading.back().c_str();
}

CCNode* CCBReader::loadNestedFile(CCString* fileName, const CCSize& containerSize)
{
    if (m_bFailed)
        return nullptr;
    CCBReader* outermost = m_pRootReader;
    // Counted before the byte cache is consulted, so a file nested 100 times uses 100 of the
    // budget although it is read from disk once.
    if (++outermost->m_nNestedLoads > kMaxNestedLoadsPerLoad) {
        fail("CCBReader: more than %u nested files in one load", kMaxNestedLoadsPerLoad);
        return nullptr;
    }
    // The record's extension is replaced: "ui/item.ccb" is looked up as "ui/item.ccbi".
    CCString* path = joinStrings(stripExtension(fileName), CCString::create(std::string(".ccbi")));
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string fullPath = files->fullPathFromRelativePath(path->getCString());
    std::vector<std::string>& reading = outermost->m_filesBeingRead;
    // Only files still open are refused; one that was finished has left the list and may be nested
    // again. If A nests B and B nests A, A's path is still listed when it comes up the second
    // time.
    if (std::find(reading.begin(), reading.end(), fullPath) != reading.end()) {
        fail("CCBReader: the nested file %s is already being read", path->getCString());
        return nullptr;
    }
    // A reference into the map, so the assignment below stores the data there; the outermost
    // reader's destructor releases it.
    CCData*& data = outermost->m_nestedFiles[path->getString()];
    if (!data) {
        unsigned long size = 0;
        unsigned char* bytes = files->loadFileData(fullPath.c_str(), "rb", &size);
        data = new CCData(bytes, size);
    }

    CCBReader* nested = new CCBReader(this);
    nested->autorelease();
    // With m_nNodeDepth at 3 the nested file starts at 4, so depth runs on across files.
    nested->m_nNestingDepth = m_nNodeDepth + 1;
    nested->bindData(data, m_pOwner);
    nested->m_pAnimationManager->assignRootContainerSize(containerSize);
    reading.push_back(fullPath);
    // The nested reader is not outermost, so endLoad does not run here and its nodes stay on the
    // outermost reader's list until the whole load ends.
    CCNode* root = nested->loadDocument(false);
    // Popped on failure too, so the list holds only files still open.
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
    // The nested timeline starts before the outer file is fully read; if that fails later, endLoad
    // stops it.
    if (manager->autoPlaySequence() != -1)
        manager->playSequenceById(manager->autoPlaySequence(), 0);
    return root;
}

}  // namespace extension
}  // namespace engine
