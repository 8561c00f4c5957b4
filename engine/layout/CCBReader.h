#ifndef ENGINE_LAYOUT_CCBREADER_H
#define ENGINE_LAYOUT_CCBREADER_H

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/base/CCGeometry.h"
#include "engine/base/CCObject.h"
#include "engine/layout/CCBAnimationManager.h"
#include "engine/layout/CCBBindingObserver.h"
#include "engine/layout/CCBMemberVariableAssigner.h"
#include "engine/layout/CCBSelectorResolver.h"
#include "engine/layout/CCNodeLoaderListener.h"

namespace engine {

class CCNode;
class CCSpriteFrame;
class CCString;

namespace extension {

class CCBKeyframe;
class CCData;
class CCNodeLoaderLibrary;

// Reads one binary layout file into a tree of nodes: the file's strings,
// its timelines and its node records, each node built by the loader its
// class name is registered under. Every read is checked against the data:
// an overrun, a string index beyond the table, a class without a loader or an
// unknown property type stops the whole load with one log line and yields null.
//
// One top-level load (the file and every file nested in it, however often)
// makes at most kMaxNodesPerLoad nodes, reads at most kMaxNestedLoadsPerLoad
// nested files, kMaxTimelineEntriesPerLoad timeline entries (sequences, a
// node's timeline of a sequence, an animated property) and
// kMaxKeyframesPerLoad keyframes, and no animated property holds more than
// kMaxKeyframesPerProperty keyframes; a nested file that is still being read
// (a cycle of files naming each other) is refused. A load that fails stops
// every action and timer of the nodes it made and lets go of them, so none
// outlives the load.
class CCBReader : public CCObject {
public:
    // Far beyond any panel: only broken files, or small files that name each
    // other many times over, reach them.
    static const unsigned int kMaxNodesPerLoad = 16384;
    static const unsigned int kMaxNestedLoadsPerLoad = 2048;
    static const unsigned int kMaxKeyframesPerProperty = 4096;
    static const unsigned int kMaxKeyframesPerLoad = 65536;
    static const unsigned int kMaxTimelineEntriesPerLoad = 65536;

    CCBReader(CCNodeLoaderLibrary* library, CCBMemberVariableAssigner* assigner = nullptr,
        CCBSelectorResolver* resolver = nullptr, CCNodeLoaderListener* listener = nullptr);
    // For a file nested in the parent's: the same library and fall-backs and
    // the parent's loaded sheet names.
    explicit CCBReader(CCBReader* parentReader);
    ~CCBReader() override;

    // The file's root node (autoreleased), or null.
    CCNode* loadCcbiFile(const char* fileName, CCObject* owner, const CCSize& parentSize);
    // Also hands out the file's animation manager (not retained) when asked.
    CCNode* loadCcbiFile(const char* fileName, CCObject* owner, const CCSize& parentSize,
        CCBAnimationManager** outAnimationManager);
    CCNode* loadFromData(CCData* data, CCObject* owner, const CCSize& parentSize,
        CCBAnimationManager** outAnimationManager = nullptr);
    // The names in the file's string table that end with one of `endings`
    // (".png", ".plist", ...; compared without regard to case), as the file
    // writes them and in its order; none when it cannot be read. What nested
    // files name is not among them.
    static std::vector<std::string> namesEndingIn(
        const char* fileName, const std::vector<std::string>& endings);

    // Starts reading data with a fresh animation manager.
    void bindData(CCData* data, CCObject* owner);
    // Reads the whole document after bindData; clearUserObjects is false only
    // for nested files, whose root's extra property names the outer file needs.
    // On the outermost reader this is one top-level load, with its own budget.
    CCNode* loadDocument(bool clearUserObjects);

    // Primitives. On a fault of the file they mark the load failed and return 0.
    int readPackedInt(bool isSigned);
    unsigned int readPackedUInt() { return static_cast<unsigned int>(readPackedInt(false)); }
    float readPackedFloat();
    unsigned char readUInt8();
    bool readFlag();
    // The string table's own object; null on a bad index.
    CCString* readStringRef();
    bool readNextBit();

    // The first fault of the file ends the load: this logs it (formatted)
    // and marks the reader failed; later faults are not logged again.
    void fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool hasFailed() const { return m_bFailed; }
    // True when value is a number from low to high; otherwise the load fails
    // with one line naming what the value is and the property.
    bool checkRange(const char* what, CCString* propertyName, float value, float low, float high);

    CCBAnimationManager* currentAnimationManager() const { return m_pAnimationManager; }
    CCObject* owner() const { return m_pOwner; }
    CCBSelectorResolver* selectorResolver() const { return m_pSelectorResolver; }
    CCBMemberVariableAssigner* memberVariableAssigner() const { return m_pMemberVariableAssigner; }
    CCNodeLoaderListener* nodeLoaderListener() const { return m_pNodeLoaderListener; }
    CCNodeLoaderLibrary* nodeLoaderLibrary() const { return m_pNodeLoaderLibrary; }

    // Strict mode: the observer told of every name of the file that nobody
    // binds (not owned; null turns it off). A reader starts with the default
    // observer, a nested reader with its parent's.
    void setBindingObserver(CCBBindingObserver* observer) { m_pBindingObserver = observer; }
    CCBBindingObserver* bindingObserver() const { return m_pBindingObserver; }
    // The observer every new reader starts with; null (off) unless set. The
    // game makes its readers itself, so a check that loads its panels turns
    // strict mode on here.
    static void setDefaultBindingObserver(CCBBindingObserver* observer);
    static CCBBindingObserver* defaultBindingObserver();
    // Tells the observer, if there is one, that `name` bound to `target`
    // (of type targetType) was taken by nobody.
    void reportUnbound(CCBUnboundName::Kind kind, const char* name, CCObject* target, int targetType);
    // The full path of the file this reader is reading; "" for data.
    const char* fileBeingRead() const;
    // Names animated by the node being read; null between nodes.
    const std::set<std::string>* animatedPropertyNames() const { return m_pAnimatedProps; }
    bool isAnimatedProperty(const char* name) const;
    std::set<std::string>& loadedSheetNames() { return m_loadedSheetNames; }
    // Depth of this file's root in the whole tree, nested files included
    // (0 for the outermost file).
    int nestingDepth() const { return m_nNestingDepth; }

    // 2 on a pad, else 1: what positions, sizes and scales of the
    // multiply-resolution kinds are multiplied by.
    static float layoutScale();

    // The text after the last "/" (or all of it), the text before the last "."
    // (or all of it), and a concatenation; each a new autoreleased string.
    static CCString* fileNameOfPath(CCString* path);
    static CCString* stripExtension(CCString* path);
    static CCString* joinStrings(CCString* first, CCString* second);

    // A sprite frame by sheet and image name (a whole-texture frame without
    // a sheet), adding the sheet to the frame cache once per reader; null for
    // an empty image name.
    CCSpriteFrame* spriteFrameOf(CCString* sheet, CCString* image);

    // Nested files: the root of the named file read with a nested reader,
    // resolved against the container size, or null.
    CCNode* loadNestedFile(CCString* fileName, const CCSize& containerSize);

private:
    bool checkHeader();
    // Hands each string of the table to `take` (its bytes, as the file
    // writes them, and their count) as it is read; false when the table
    // ends early.
    bool readStringTable(const std::function<void(const char*, unsigned long)>& take);
    bool loadStringTable();
    bool loadSequences();
    CCNode* loadNodeTree(CCNode* parent, int depth);
    CCBKeyframe* loadKeyframe(int propertyType, CCString* propertyName);
    static void clearUserObjects(CCNode* node);
    bool need(unsigned long bytes);
    // The outermost reader's count of what the load made so far; false (the
    // load failed) when this would pass the budget.
    bool takeNode();
    bool takeKeyframes(unsigned int count, CCString* propertyName);
    bool takeTimelineEntry();
    // Ends a top-level load: on failure the nodes it made are stopped and let go.
    void endLoad(bool succeeded);

    CCData* m_pData = nullptr;
    const unsigned char* m_pBytes = nullptr;
    unsigned long m_nSize = 0;
    unsigned long m_nCurrentByte = 0;
    int m_nCurrentBit = 0;
    std::vector<CCString*> m_stringCache;
    std::set<std::string> m_loadedSheetNames;
    CCObject* m_pOwner = nullptr;
    CCBAnimationManager* m_pAnimationManager = nullptr;
    const std::set<std::string>* m_pAnimatedProps = nullptr;
    CCNodeLoaderLibrary* m_pNodeLoaderLibrary = nullptr;
    CCNodeLoaderListener* m_pNodeLoaderListener = nullptr;
    CCBMemberVariableAssigner* m_pMemberVariableAssigner = nullptr;
    CCBSelectorResolver* m_pSelectorResolver = nullptr;
    CCBBindingObserver* m_pBindingObserver = nullptr;
    int m_nNestingDepth = 0;
    // The reader of the outermost file, which keeps the bytes of every
    // nested file read during its load (by name), so a file nested many
    // times is looked up and read once.
    CCBReader* m_pRootReader = this;
    std::map<std::string, CCData*> m_nestedFiles;
    // Kept by the outermost reader for the load in progress: what it made
    // (every node retained until the load ends) and the full paths of the
    // nested files being read, outermost first.
    std::vector<CCNode*> m_madeNodes;
    std::vector<std::string> m_filesBeingRead;
    unsigned int m_nNestedLoads = 0;
    unsigned long m_nKeyframes = 0;
    unsigned int m_nTimelineEntries = 0;
    int m_nNodeDepth = 0;
    bool m_bFailed = false;
};

}  // namespace extension
}  // namespace engine

#endif
