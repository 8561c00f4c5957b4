// The layout reader: primitives against the format's own bytes, the header,
// string table and sequences, the node tree with its callbacks in order,
// extra property names on user objects, nested files, broken files
// (truncated at every byte, corrupted, bad indices, unknown types and classes),
// the budget of one load, and what a failed load leaves behind.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCBBindingObserver.h"
#include "engine/layout/CCBFile.h"
#include "engine/layout/CCBKeyframe.h"
#include "engine/layout/CCBSequence.h"
#include "engine/layout/CCBSequenceProperty.h"
#include "engine/layout/CCBValue.h"
#include "engine/layout/CCNodeLoader.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCActionManager.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCNode.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControl.h"
#include "tests/engine/layout/layout_test.h"

using namespace engine;
using namespace engine::extension;
using layouttest::LayoutTest;
using layouttest::logLines;
using layoutwriter::Bytes;

namespace {

// Callback record shared by the probes, the owner and the fall-backs, which append one line per
// call they accept. The tree-order test compares it as a whole, so a missing, extra or moved
// callback shows up. Being global it outlives a single test, which is why SetUp empties it.
std::vector<std::string> g_events;

// Records when it is assigned to and when its subtree is complete, with what
// it held at that moment.
class ProbeNode : public CCNode, public CCNodeLoaderListener, public CCBMemberVariableAssigner {
public:
    // Hands back an autoreleased node: whoever wants it past the next pool pop has to retain it,
    // as a parent does when it adds the node as a child.
    static ProbeNode* create()
    {
        ProbeNode* node = new ProbeNode();
        node->autorelease();
        return node;
    }
    // Returning true ends the search for a taker, so a member bound to a probe is not offered to
    // the fall-back as well. The child count is taken at this moment and not later: 0 proves that
    // the children have not been added yet.
    bool assignMemberVariable(CCObject* target, const char* memberName, CCNode* node) override
    {
        // The suffix is empty when the target is this very node. Otherwise it changes the line,
        // and the comparison with the expected events fails without a separate check.
        g_events.push_back(std::string("root takes ") + memberName + " tag " +
            std::to_string(node->getTag()) + " children " + std::to_string(node->getChildrenCount()) +
            (target == this ? "" : " (other target)"));
        return true;
    }
    // Lists the names found on the user object at the moment of the call. They have to be read
    // here, because the reader takes the array away again once the root has been loaded.
    void nodeDidLoad(CCNode* node, CCNodeLoader*) override
    {
        std::string names;
        CCObject* name = nullptr;
        // A node without extra names has no array here: the cast gives null, the loop runs zero
        // times and the line is just "loaded 3". With two names it becomes "loaded 1 visible tag".
        CCARRAY_FOREACH(dynamic_cast<CCArray*>(node->getUserObject()), name)
        {
            names += " " + static_cast<CCString*>(name)->getString();
        }
        g_events.push_back("loaded " + std::to_string(node->getTag()) + names);
    }
};

// Replaces only the step that makes the node. The properties are still applied by CCNodeLoader, so
// a probe takes "tag" or "visible" from a layout just as a plain CCNode does.
class ProbeLoader : public CCNodeLoader {
public:
    static ProbeLoader* create()
    {
        ProbeLoader* loader = new ProbeLoader();
        loader->autorelease();
        return loader;
    }

protected:
    CCNode* createNode(CCNode*, CCBReader*) override { return ProbeNode::create(); }
};

// The owner keeps the members it knows and turns the rest down.
class Owner : public CCObject, public CCBMemberVariableAssigner {
public:
    // A member is accepted by returning true and turned down by returning false. Only the second
    // answer lets the reader go on to its fall-back assigner.
    bool assignMemberVariable(CCObject* target, const char* memberName, CCNode* node) override
    {
        const std::string name = memberName;
        // The refusal comes before the event is written, so a refused member leaves no "owner
        // takes" line, only the line of the fall-back that is asked next.
        if (name == "m_unknown")
            return false;
        g_events.push_back("owner takes " + name + " tag " + std::to_string(node->getTag()) + " children " +
            std::to_string(node->getChildrenCount()) + (target == this ? "" : " (other target)"));
        // The pointer is kept without a retain. It is good only while the loaded tree is alive, so
        // a test must look at the members before the pool is popped.
        members.push_back(node);
        return true;
    }
    std::vector<CCNode*> members;
};

// The reader-level fall-backs.
class Fallbacks : public CCBMemberVariableAssigner, public CCNodeLoaderListener {
public:
    // Accepts whatever name it is offered. The event therefore shows which names got this far,
    // namely those that the named target did not take.
    bool assignMemberVariable(CCObject*, const char* memberName, CCNode*) override
    {
        g_events.push_back(std::string("fallback offered ") + memberName);
        return true;
    }
    // Reached for nodes that are no listeners themselves. Probe nodes hear of their own loading,
    // so in the tree-order test only the plain CCNode with tag 4 is reported here.
    void nodeDidLoad(CCNode* node, CCNodeLoader*) override
    {
        g_events.push_back("fallback loaded " + std::to_string(node->getTag()));
    }
};

// Base of the reader tests. Tests of the primitives bind raw bytes through bound() and call the
// read functions directly; the others describe a layout as JSON, which the inherited helpers
// encode and load. Both kinds end by looking at the log lines.
class LayoutReaderTest : public LayoutTest {
protected:
    // The base class goes first, since the tests rely on the directory, the director and the log
    // that it sets up.
    void SetUp() override
    {
        LayoutTest::SetUp();
        g_events.clear();
    }

    // Gives a reader placed at the first of the given bytes, with no header, string table or node
    // tree read. This lets the primitives be tested on a handful of bytes, and it also means that
    // the string table is still empty.
    CCBReader* bound(const Bytes& bytes)
    {
        CCBReader* reader = newReader();
        // The block is exactly as long as the input, with no slack behind it, so that a read past
        // the end is not hidden by spare bytes. Empty input gets a block of one byte, but the size
        // handed over below is still 0.
        unsigned char* copy = new unsigned char[bytes.empty() ? 1 : bytes.size()];
        std::copy(bytes.begin(), bytes.end(), copy);
        CCData* data = new CCData(copy, bytes.size());
        reader->bindData(data, nullptr);
        // Gives up the reference that came from new. The reads happen after this function has
        // returned, so they depend on the reference the reader holds.
        data->release();
        return reader;
    }

    // Makes a new library on each call, so registering "Probe" cannot change the loaders of
    // another test.
    CCNodeLoaderLibrary* probeLibrary()
    {
        CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::createDefaultLibrary();
        library->registerLoader("Probe", ProbeLoader::create());
        return library;
    }
};

// Feeds short byte strings to the primitives and checks the values. A packed number is a run of
// zero bits, a one as marker, then as many value bits as there were zeros, highest first. Bits are
// taken from the lowest of each byte upwards, and the rest of the last byte is skipped.
TEST_F(LayoutReaderTest, PrimitivesDecodeTheFormatsExampleBytes)
{
    struct Case {
        const char* what;
        Bytes bytes;
        std::function<void(CCBReader*)> check;
    };
    const std::vector<Case> cases = {
        {"unsigned", {0x01, 0x02, 0x06, 0x04, 0x0C},
            [](CCBReader* r) {
                // Unsigned numbers are stored plus one. 0x0C gives the bits 0, 0, 1, 1, 0: two
                // zeros, the marker, then the value bits 1 and 0. That is binary 110, or 6, and
                // the result is 5. 0x01 is the marker alone, hence 0.
                for (int expected : {0, 1, 2, 3, 5})
                    EXPECT_EQ(r->readPackedInt(false), expected);
            }},
        {"signed", {0x01, 0x02, 0x06, 0x04, 0x0C},
            [](CCBReader* r) {
                // The same bytes read as signed: the lowest bit of the stored number carries the
                // sign. An odd number n gives n / 2 rounded down, an even one gives -n / 2. So
                // 0x06 holds 3 and yields 1, while 0x0C holds 6 and yields -3.
                for (int expected : {0, -1, 1, -2, -3})
                    EXPECT_EQ(r->readPackedInt(true), expected);
            }},
        {"floats",
            {0x04, 0x0C, 0x05, 0x00, 0x00, 0x80, 0x3F, 0x09, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x01, 0x02, 0x03},
            [](CCBReader* r) {
                // The first byte picks the form. 0 to 3 stand for 0, 1, -1 and 0.5 with nothing
                // following; 4 is followed by a signed packed number, here 0x0C for -3. 5 is
                // followed by the four bytes of a float, lowest first, and so is 9, a kind outside
                // that list.
                for (float expected : {-3.0f, 1.0f, 1.0f, 0.0f, 1.0f, -1.0f, 0.5f})
                    EXPECT_EQ(r->readPackedFloat(), expected);
            }},
        {"bits from the lowest", {0x05},
            [](CCBReader* r) {
                // 0x05 is binary 101. Its bits come out as 1, 0, 1 from either end, so it is the
                // zero in the second place and the one in the third that pin the position of each
                // read.
                EXPECT_TRUE(r->readNextBit());
                EXPECT_FALSE(r->readNextBit());
                EXPECT_TRUE(r->readNextBit());
            }},
        {"a packed number ends on a byte boundary", {0x02, 0x07, 0x00},
            [](CCBReader* r) {
                // The number takes only three bits of 0x02. The five left over must be dropped, or
                // the next read would start inside that byte and not return the whole 0x07.
                EXPECT_EQ(r->readPackedInt(false), 1);
                EXPECT_EQ(r->readUInt8(), 7);
                EXPECT_FALSE(r->readFlag());
            }},
        // 63 zero bits, the marker and 63 one bits: 2^64 - 1, the longest number there is.
        {"the longest packed number",
            {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
            [](CCBReader* r) {
                // The result is narrowed to an int: 2^64 - 2 ends in the bits FFFFFFFE, which is
                // -2. Such a length is still legal, so the reader must not count it as a failure.
                EXPECT_EQ(r->readPackedInt(false), -2);  // the low 32 bits of 2^64 - 2
                EXPECT_FALSE(r->hasFailed());
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCBReader* reader = bound(c.bytes);
        c.check(reader);
        // Checked after the reads, so a reader that returns the right values but marks itself
        // failed or writes a log line does not pass.
        EXPECT_FALSE(reader->hasFailed());
        EXPECT_TRUE(logLines().empty()) << allLines();
    }
}

// Each case makes one read fail and then goes on reading. The first failure has to stick: it is
// logged once, and whatever is read afterwards gives 0 without touching the data.
TEST_F(LayoutReaderTest, PrimitivesStopAtTheEndOfTheData)
{
    struct Case {
        const char* what;
        Bytes bytes;
        std::function<void(CCBReader*)> read;
        const char* message;
    };
    // How the inputs run out: 0x01 is used up by the first number, so the second has no byte. 0x00
    // is eight zeros with no marker. 0x05 announces four float bytes where two follow. Eight zero
    // bytes make 64 zeros, refused for their length although a byte is left. In the last case 0x01
    // decodes to index 0, and a reader that is only bound has no strings.
    const std::vector<Case> cases = {
        {"past the last byte", {0x01}, [](CCBReader* r) { r->readPackedInt(false), r->readPackedInt(false); },
            "file ends"},
        {"a number's value bits cut off", {0x00}, [](CCBReader* r) { r->readPackedInt(true); }, "file ends"},
        {"a raw float cut off", {0x05, 0x00, 0x00}, [](CCBReader* r) { r->readPackedFloat(); }, "file ends"},
        {"64 zero bits", {0, 0, 0, 0, 0, 0, 0, 0, 0x01}, [](CCBReader* r) { r->readPackedInt(false); },
            "longer than 64 bits"},
        {"a string index with no table", {0x01}, [](CCBReader* r) { EXPECT_EQ(r->readStringRef(), nullptr); },
            "string index 0 beyond the table of 0 strings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is shared by the cases, and the count below expects exactly one line for this
        // one.
        logLines().clear();
        CCBReader* reader = bound(c.bytes);
        c.read(reader);
        EXPECT_TRUE(reader->hasFailed());
        // Later reads give 0 and nothing more is logged.
        EXPECT_EQ(reader->readPackedInt(false), 0);
        EXPECT_EQ(reader->readUInt8(), 0);
        // Comes after the two extra reads on purpose, so it also proves that they logged nothing.
        // It is an ASSERT because the next line indexes the first entry.
        ASSERT_EQ(logLines().size(), 1u) << allLines();
        EXPECT_NE(logLines()[0].find(c.message), std::string::npos) << logLines()[0];
    }
}

// The path helpers work on text alone, so none of these files has to exist.
TEST_F(LayoutReaderTest, PathTexts)
{
    struct Case {
        const char* path;
        const char* fileName;
        const char* stripped;
    };
    // Both helpers leave a text without a slash or a dot as it is, and an empty path stays empty.
    // The extension is searched for in the whole path: "dir.v2/file" has its only dot in the
    // directory name and is cut there.
    const Case cases[] = {
        {"a/b/c.ccb", "c.ccb", "a/b/c"},
        {"c.ccbi", "c.ccbi", "c"},
        {"noext", "noext", "noext"},
        {"dir.v2/file", "file", "dir"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CCString* path = CCString::create(std::string(c.path));
        EXPECT_EQ(CCBReader::fileNameOfPath(path)->getString(), c.fileName);
        EXPECT_EQ(CCBReader::stripExtension(path)->getString(), c.stripped);
    }
    // Plain concatenation: the slash in the result comes from the first argument, and none is
    // added.
    EXPECT_EQ(CCBReader::joinStrings(CCString::create(std::string("a/")), CCString::create(std::string("b")))
                  ->getString(),
        "a/b");
}

// Loads a good file first, then the same root behind a broken header, so that a null result can
// only come from the header.
TEST_F(LayoutReaderTest, HeaderMagicAndVersion)
{
    // A fragment without the outer braces, so that a case can put "version" or "magic" in front of
    // the same root.
    const std::string root =
        R"("root": {"class": "CCNode", "properties": [{"type": "Integer", "name": "tag", "value": 5}]})";
    const Bytes good = encode("{" + root + "}");
    // Four bytes of magic, then the version as a packed number: 0x04 is two zeros, the marker and
    // two zero value bits, so 4 is stored and 3 is read. That is the reader version named in the
    // warning below.
    EXPECT_EQ(Bytes(good.begin(), good.begin() + 5), (Bytes {0x69, 0x62, 0x63, 0x63, 0x04}));
    CCNode* node = loadBytes(good);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getTag(), 5);
    EXPECT_TRUE(logLines().empty()) << allLines();

    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<std::string> log;
    };
    // Only a wrong version is worth a log line. Data that does not start with the magic, or is too
    // short to hold it, is refused in silence, and the empty lists pin that.
    const std::vector<Case> cases = {
        {"version 2", encode("{\"version\": 2, " + root + "}"),
            {"WARNING! Incompatible ccbi file version (file: 2 reader: 3)"}},
        {"wrong magic", encode("{\"magic\": \"ccbi\", " + root + "}"), {}},
        {"no bytes", {}, {}},
        {"shorter than the magic", {0x69, 0x62}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logLines().clear();
        // A marker that is neither null nor a real object, and it must not be dereferenced. It
        // shows that a failed load writes null through the out parameter instead of leaving the
        // caller's old pointer there.
        CCBAnimationManager* manager = reinterpret_cast<CCBAnimationManager*>(1);
        EXPECT_EQ(loadBytes(c.bytes, nullptr, nullptr, &manager), nullptr);
        EXPECT_EQ(manager, nullptr);
        EXPECT_EQ(logLines(), c.log);
    }

    logLines().clear();
    // A file that is absent at the top level gives null without a log line. A missing nested file
    // does log, because there the outer file is at fault.
    EXPECT_EQ(load("absent.ccbi"), nullptr);
    EXPECT_TRUE(logLines().empty()) << allLines();
}

TEST_F(LayoutReaderTest, LongStringsSequencesAndAutoPlay)
{
    // 256 is the first length that does not fit one byte. Read with its two bytes swapped, 01 00
    // would mean 1, and the label's text below would come out wrong.
    const std::string text(256, 'x');
    // The second sequence has id 4 but stands at index 1, so a reader that confuses ids with
    // positions cannot pass the checks on auto-play and chaining.
    const Bytes bytes = encode(R"({
        "sequences": [{"name": "open", "id": 0, "duration": 1.5, "chained": -1},
                      {"name": "close", "id": 4, "duration": 0.25, "chained": 0}],
        "autoPlay": 4,
        "root": {"class": "CCLabelTTF", "properties": [{"type": "Text", "name": "string", "value": ")" +
        text + R"("}]}})");
    // The 256-byte entry's length is written 01 00.
    const Bytes entry = {0x01, 0x00, 'x', 'x'};
    // Looks at the encoded bytes and not only at the loaded text. Otherwise a writer and a reader
    // that both used the wrong byte order would agree with each other and hide it.
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), entry.begin(), entry.end()), bytes.end());

    CCBAnimationManager* manager = nullptr;
    CCNode* root = loadBytes(bytes, nullptr, nullptr, &manager);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(std::string(static_cast<CCLabelTTF*>(root)->getString()), text);

    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->rootNode(), root);
    EXPECT_EQ(manager->rootContainerSize().width, 480);
    // The two lookups that follow depend on this count, so the test stops here if it is wrong.
    ASSERT_EQ(manager->sequences()->count(), 2u);
    CCBSequence* open = static_cast<CCBSequence*>(manager->sequences()->objectAtIndex(0));
    CCBSequence* close = static_cast<CCBSequence*>(manager->sequences()->objectAtIndex(1));
    EXPECT_STREQ(open->name(), "open");
    EXPECT_EQ(open->duration(), 1.5f);
    EXPECT_EQ(open->chainedSequenceId(), -1);
    EXPECT_EQ(close->sequenceId(), 4);
    // The chained id refers to a sequence id, here 0 for "open", and not to an index or a count.
    EXPECT_EQ(close->chainedSequenceId(), 0);
    EXPECT_EQ(manager->autoPlaySequence(), 4);
    // The auto-play sequence is started as soon as the file is loaded.
    EXPECT_EQ(manager->runningSequence(), close);
}

// Follows one animated child from the file into the manager: first its keyframes, found by node,
// sequence id and property name, then the layout values that are kept next to them for the
// animated properties.
TEST_F(LayoutReaderTest, NodeTimelinesAreKeptForTheAnimationManager)
{
    const Bytes bytes = encode(R"({"sequences": [{"name": "s", "id": 3, "duration": 2}],
        "root": {"class": "CCNode", "children": [{"class": "CCSprite",
          "timelines": [{"sequence": 3, "properties": [
            {"name": "position", "type": "Position", "keyframes": [
              {"time": 0, "easing": "linear", "value": [1, 2]},
              {"time": 0.5, "easing": "elasticOut", "option": 0.3, "value": [3.5, -4]}]},
            {"name": "opacity", "type": "Byte", "keyframes": [{"time": 1, "easing": 0, "value": 128}]},
            {"name": "color", "type": "Color3", "keyframes": [{"time": 1, "value": [1, 2, 3]}]},
            {"name": "visible", "type": "Check", "keyframes": [{"time": 1, "value": true}]},
            {"name": "rotation", "type": "Degrees", "keyframes": [{"time": 1, "easing": "backInOut", "value": 350}]},
            {"name": "custom", "type": "Float", "keyframes": [{"time": 2}]}]}],
          "properties": [
            {"type": "Position", "name": "position", "value": [10, 20], "positionType": 1},
            {"type": "Degrees", "name": "rotation", "value": 45},
            {"type": "Check", "name": "visible", "value": false},
            {"type": "Byte", "name": "opacity", "value": 9},
            {"type": "Color3", "name": "color", "value": [7, 8, 9]},
            {"type": "ScaleLock", "name": "scale", "value": [2, 3], "scaleType": 0}]}]}})");
    CCBAnimationManager* manager = nullptr;
    CCNode* root = loadBytes(bytes, nullptr, nullptr, &manager);
    ASSERT_NE(root, nullptr);
    CCNode* sprite = static_cast<CCNode*>(root->getChildren()->objectAtIndex(0));

    // The root has no timelines and gets no entry at all, which the null check two lines further
    // down relies on.
    CCDictionary* sequences = manager->nodeSequencesOf(sprite);
    ASSERT_NE(sequences, nullptr);
    EXPECT_EQ(manager->nodeSequencesOf(root), nullptr);
    // The outer dictionary is keyed by the sequence id from the file, 3, and not by the position
    // of the sequence, which is 0. The cast to intptr_t selects the integer key and keeps the call
    // clear of the string overload.
    CCDictionary* properties = static_cast<CCDictionary*>(sequences->objectForKey(intptr_t(3)));
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->count(), 6u);

    // Within a sequence the key is the property name. Passing a std::string selects the string
    // key.
    CCBSequenceProperty* position =
        static_cast<CCBSequenceProperty*>(properties->objectForKey(std::string("position")));
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->type(), kCCBPropTypePosition);
    ASSERT_EQ(position->keyframes()->count(), 2u);
    CCBKeyframe* second = static_cast<CCBKeyframe*>(position->keyframes()->objectAtIndex(1));
    EXPECT_EQ(second->time(), 0.5f);
    // The easing names in the JSON are stored as numbers: "elasticOut" reads back as 6 and
    // "backInOut", further down, as 13. The option belongs to the elastic easing of this keyframe.
    EXPECT_EQ(second->easingType(), 6);
    // 0.3 has no exact binary form, so this comparison allows rounding. Values such as 3.5 or -4
    // are exact and are compared with plain equality.
    EXPECT_FLOAT_EQ(second->easingOption(), 0.3f);
    CCArray* point = static_cast<CCArray*>(second->value());
    EXPECT_EQ(static_cast<CCBValue*>(point->objectAtIndex(0))->floatValue(), 3.5f);
    EXPECT_EQ(static_cast<CCBValue*>(point->objectAtIndex(1))->floatValue(), -4.0f);

    // Returns the first keyframe of the named property; callers take value() from it. There is no
    // null check, so it may only be asked for properties the file animates. The count of six
    // asserted above guards that.
    const auto firstValue = [&](const char* name) {
        CCBSequenceProperty* p =
            static_cast<CCBSequenceProperty*>(properties->objectForKey(std::string(name)));
        return static_cast<CCBKeyframe*>(p->keyframes()->objectAtIndex(0));
    };
    EXPECT_EQ(static_cast<CCBValue*>(firstValue("opacity")->value())->byteValue(), 128);
    EXPECT_EQ(static_cast<ccColor3BWapper*>(firstValue("color")->value())->color().b, 3);
    EXPECT_TRUE(static_cast<CCBValue*>(firstValue("visible")->value())->boolValue());
    EXPECT_EQ(static_cast<CCBValue*>(firstValue("rotation")->value())->floatValue(), 350.0f);
    EXPECT_EQ(firstValue("rotation")->easingType(), 13);
    // A keyframe whose type the reader has no value form for under this name still keeps its time;
    // only its value stays null.
    EXPECT_EQ(firstValue("custom")->value(), nullptr);

    // Layout values of the animated properties, as stored; "scale" is not animated.
    CCArray* basePosition = static_cast<CCArray*>(manager->baseValueOf(sprite, "position"));
    ASSERT_NE(basePosition, nullptr);
    EXPECT_EQ(static_cast<CCBValue*>(basePosition->objectAtIndex(0))->floatValue(), 10.0f);
    EXPECT_EQ(static_cast<CCBValue*>(basePosition->objectAtIndex(1))->floatValue(), 20.0f);
    EXPECT_EQ(static_cast<CCBValue*>(basePosition->objectAtIndex(2))->intValue(), 1);
    EXPECT_EQ(static_cast<CCBValue*>(manager->baseValueOf(sprite, "rotation"))->floatValue(), 45.0f);
    // Checks the stored kind as well. The file's value is the whole number 45, and it has to be
    // kept as a float like the rotation keyframes.
    EXPECT_EQ(
        static_cast<CCBValue*>(manager->baseValueOf(sprite, "rotation"))->getType(), CCBValue::kFloatValue);
    EXPECT_FALSE(static_cast<CCBValue*>(manager->baseValueOf(sprite, "visible"))->boolValue());
    EXPECT_EQ(static_cast<CCBValue*>(manager->baseValueOf(sprite, "opacity"))->byteValue(), 9);
    EXPECT_EQ(static_cast<ccColor3BWapper*>(manager->baseValueOf(sprite, "color"))->color().g, 8);
    // "scale" is set by the layout but has no keyframes, so nothing is stored for it. The same
    // holds for the root, which has no timelines.
    EXPECT_EQ(manager->baseValueOf(sprite, "scale"), nullptr);
    EXPECT_EQ(manager->baseValueOf(root, "position"), nullptr);
}

// Runs a tree of four nodes and checks the exact order in which members are handed out and nodes
// are reported as loaded.
TEST_F(LayoutReaderTest, MembersAndLoadNotificationsComeInTreeOrder)
{
    // The root names itself as the target of "m_root", so it must already count as the document
    // root when its own member is handed out. The node with tag 2 gives no "assign" and ends up
    // with the owner. "m_unknown" is there to be turned down.
    write("tree.ccbi", R"({"root": {"class": "Probe", "assign": "root", "member": "m_root",
        "properties": [{"type": "Integer", "name": "tag", "value": 1}],
        "extraProperties": [{"type": "Check", "name": "visible", "value": true},
                            {"type": "Integer", "name": "tag", "value": 1}],
        "children": [
          {"class": "Probe", "member": "m_a", "properties": [{"type": "Integer", "name": "tag", "value": 2}],
           "children": [{"class": "Probe", "assign": "root", "member": "m_b",
                         "properties": [{"type": "Integer", "name": "tag", "value": 3}],
                         "extraProperties": [{"type": "Integer", "name": "tag", "value": 3}]}]},
          {"class": "CCNode", "assign": "owner", "member": "m_unknown",
           "properties": [{"type": "Integer", "name": "tag", "value": 4}]}]}})");
    Owner* owner = new Owner();
    Fallbacks fallbacks;
    // One object fills two places, as the assigner and as the listener of last resort. It is no
    // CCObject and cannot be retained, so it has to stay alive for the whole load.
    CCBReader* reader = new CCBReader(probeLibrary(), &fallbacks, nullptr, &fallbacks);
    reader->autorelease();
    CCNode* root = reader->loadCcbiFile("tree.ccbi", owner, CCSize(480, 320));
    ASSERT_NE(root, nullptr);

    // Each node is handed over after its own properties and before its
    // children; a subtree is complete before its parent. The root's extra
    // names are on its user object while it loads; a child's extras are not.
    const std::vector<std::string> expected = {
        "root takes m_root tag 1 children 0",
        "owner takes m_a tag 2 children 0",
        "root takes m_b tag 3 children 0",
        "loaded 3",
        "loaded 2",
        "fallback offered m_unknown",
        "fallback loaded 4",
        "loaded 1 visible tag",
    };
    // Compared as one sequence. For the node with tag 4 this shows the full path of a member: the
    // owner refuses it, the fall-back is offered it, and only then is the node reported as loaded.
    EXPECT_EQ(g_events, expected);
    // The array of extra names was lent to the root for the time of the load. Afterwards the user
    // object is free for the program's own use.
    EXPECT_EQ(root->getUserObject(), nullptr);
    // Only "m_a" reached the owner for good: "m_root" and "m_b" name the root as their target, and
    // "m_unknown" was refused.
    ASSERT_EQ(owner->members.size(), 1u);
    EXPECT_EQ(owner->members[0]->getTag(), 2);
    owner->release();
}

// Two files set some of the same properties to different values, so that each check tells which
// file wins. The nested root replaces the CCBFile node that the record made.
TEST_F(LayoutReaderTest, NestedFilesTakeTheRecordsPlace)
{
    // The nested name is a resource path of its own, not relative to the
    // outer file, and its extension becomes ".ccbi".
    write("sub/inner.ccbi", R"({"sequences": [{"name": "idle", "id": 0, "duration": 1}], "autoPlay": 0,
        "root": {"class": "Probe",
        "properties": [{"type": "Check", "name": "visible", "value": false},
                       {"type": "Size", "name": "contentSize", "value": [50, 25], "sizeType": 1},
                       {"type": "Integer", "name": "tag", "value": 5}],
        "extraProperties": [{"type": "Point", "name": "anchorPoint", "value": [0, 0]}],
        "children": [{"class": "CCNode", "properties": [{"type": "Integer", "name": "tag", "value": 77}]}]}})");
    // This record overrides the inner tag 5 with 9 and gives a name ending in ".ccb", though the
    // file on disk ends in ".ccbi".
    write("panels/outer.ccbi", R"({"root": {"class": "CCNode",
        "properties": [{"type": "Size", "name": "contentSize", "value": [200, 100]}],
        "children": [{"class": "CCBFile", "member": "m_nested",
          "properties": [
            {"type": "Position", "name": "position", "value": [10, 20]},
            {"type": "Degrees", "name": "rotation", "value": 30},
            {"type": "ScaleLock", "name": "scale", "value": [2, 3]},
            {"type": "Integer", "name": "tag", "value": 9},
            {"type": "Check", "name": "ignoreAnchorPointForPosition", "value": true},
            {"type": "CCBFile", "name": "ccbFile", "value": "sub/inner.ccb"}],
          "extraProperties": [
            {"type": "Size", "name": "contentSize", "value": [5, 5]},
            {"type": "Point", "name": "anchorPoint", "value": [1, 0.5]}]}]}})");
    // A decoy at the path that a lookup relative to the outer file would find. Its root is a
    // CCLayer, so choosing it would fail the cast to ProbeNode below.
    write("panels/sub/inner.ccbi", R"({"root": {"class": "CCLayer"}})");

    Owner* owner = new Owner();
    CCNode* root = load("panels/outer.ccbi", owner, CCSize(480, 320), nullptr, probeLibrary());
    ASSERT_NE(root, nullptr) << allLines();
    ASSERT_EQ(root->getChildrenCount(), 1u);
    CCNode* nested = static_cast<CCNode*>(root->getChildren()->objectAtIndex(0));
    ASSERT_NE(dynamic_cast<ProbeNode*>(nested), nullptr);
    EXPECT_EQ(nested->getParent(), root);
    EXPECT_EQ(nested->getTag(), 9);
    EXPECT_EQ(nested->getPosition().x, 10);
    EXPECT_EQ(nested->getPosition().y, 20);
    EXPECT_EQ(nested->getRotation(), 30);
    EXPECT_EQ(nested->getScaleX(), 2);
    // The record says [2, 3], and the nested root ends up with the first number on both axes.
    EXPECT_EQ(nested->getScaleY(), 2);
    // The nested file hides its own root and the record does not mention visibility, yet the node
    // is shown: taking the record's place makes it visible.
    EXPECT_TRUE(nested->isVisible());
    EXPECT_TRUE(nested->isIgnoreAnchorPointForPosition());
    // Its own relative size was measured against the record's parent.
    EXPECT_EQ(nested->getContentSize().width, 100);
    EXPECT_EQ(nested->getContentSize().height, 25);
    // Of the record's extra properties only the one the nested root declares reaches it.
    EXPECT_EQ(nested->getAnchorPoint().x, 1);
    EXPECT_EQ(nested->getAnchorPoint().y, 0.5f);
    ASSERT_EQ(nested->getChildrenCount(), 1u);
    EXPECT_EQ(static_cast<CCNode*>(nested->getChildren()->objectAtIndex(0))->getTag(), 77);

    ASSERT_EQ(owner->members.size(), 1u);
    // The member must be the nested root. The CCBFile node made for the record does not stay in
    // the tree, and the owner would be left holding a node of no use.
    EXPECT_EQ(owner->members[0], nested);
    EXPECT_EQ(nested->getUserObject(), nullptr);
    EXPECT_TRUE(logLines().empty()) << allLines();
    owner->release();
}

// Timelines are read with the record, before the nested file's root has taken its place. The
// manager's entries therefore have to move from one node to the other.
TEST_F(LayoutReaderTest, ANestedFilesRecordPassesItsTimelinesToTheNodeThatTakesItsPlace)
{
    write("part.ccbi", R"({"root": {"class": "CCNode"}})");
    const Bytes bytes = encode(R"({"sequences": [{"name": "s", "id": 0, "duration": 1}],
        "root": {"class": "CCNode", "children": [{"class": "CCBFile",
          "timelines": [{"sequence": 0, "properties": [{"name": "position", "type": "Position",
            "keyframes": [{"time": 0, "value": [0, 0]}, {"time": 1, "value": [5, 5]}]}]}],
          "properties": [{"type": "Position", "name": "position", "value": [3, 4]},
                         {"type": "CCBFile", "name": "ccbFile", "value": "part.ccbi"}]}]}})");
    CCBAnimationManager* manager = nullptr;
    CCNode* root = loadBytes(bytes, nullptr, nullptr, &manager);
    ASSERT_NE(root, nullptr) << allLines();
    CCNode* nested = static_cast<CCNode*>(root->getChildren()->objectAtIndex(0));
    // Makes sure that the child is the root of part.ccbi and no longer the node made for the
    // record.
    EXPECT_EQ(dynamic_cast<CCBFile*>(nested), nullptr);
    // The record's keyframes and layout position animate the node in the tree.
    ASSERT_NE(manager->nodeSequencesOf(nested), nullptr);
    // One entry means that it was moved and not copied. A second one would still be keyed by the
    // replaced node. The count of the base values below makes the same point.
    EXPECT_EQ(manager->nodeSequences()->count(), 1u);
    CCArray* base = static_cast<CCArray*>(manager->baseValueOf(nested, "position"));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(static_cast<CCBValue*>(base->objectAtIndex(1))->floatValue(), 4.0f);
    EXPECT_EQ(manager->baseValues()->count(), 1u);
}

// Looks up names in a layout by their ending without building its nodes, and without following the
// nested files it mentions.
TEST_F(LayoutReaderTest, NamesEndingInListsTheFilesOwnNamesOfThoseKinds)
{
    // "land/Field.JPG" is searched for with ".jpg", and "ui/sheet.plist" later with ".PLIST":
    // letter case is ignored on both sides, and the name comes back as it is spelled in the file.
    write("panels/pictures.ccbi", R"({"root": {"class": "CCNode", "children": [
        {"class": "CCSprite", "properties": [
            {"type": "SpriteFrame", "name": "displayFrame", "value": ["", "land/Field.JPG"]}]},
        {"class": "CCSprite", "properties": [
            {"type": "SpriteFrame", "name": "displayFrame", "value": ["ui/sheet.plist", "frame.png"]}]},
        {"class": "CCBFile", "properties": [{"type": "CCBFile", "name": "ccbFile", "value": "sub/inner.ccb"}]}]}})");
    write("panels/sub/inner.ccbi", R"({"root": {"class": "CCSprite", "properties": [
        {"type": "SpriteFrame", "name": "displayFrame", "value": ["", "inner.png"]}]}})");
    // The order of the result follows the file's table, which is not what is tested here, so both
    // sides are compared sorted. The list is taken by value and can be sorted in place.
    auto sorted = [](std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(sorted(CCBReader::namesEndingIn("panels/pictures.ccbi", {".png", ".jpg"})),
        (std::vector<std::string> {"frame.png", "land/Field.JPG"}))
        << "the nested file's names are its own";
    EXPECT_EQ(CCBReader::namesEndingIn("panels/pictures.ccbi", {".PLIST"}),
        (std::vector<std::string> {"ui/sheet.plist"}));
    EXPECT_TRUE(CCBReader::namesEndingIn("panels/pictures.ccbi", {".tiff"}).empty());
    // Nothing to read, or nothing the reader takes for a layout.
    EXPECT_TRUE(CCBReader::namesEndingIn("panels/absent.ccbi", {".png"}).empty());
    // The text contains a matching name but does not start with the magic, so it must not be
    // searched at all.
    ASSERT_TRUE(fixtures::writeFile(dir.file("panels/text.ccbi"), std::string("frame.png is named here")));
    EXPECT_TRUE(CCBReader::namesEndingIn("panels/text.ccbi", {".png"}).empty());
}

// Cuts a good file at each length that ends inside its string table and expects an empty answer,
// even where a matching name was already complete before the cut.
TEST_F(LayoutReaderTest, NamesEndingInNamesNothingOfAFileCutInsideItsTable)
{
    const Bytes bytes = encode(R"({"root": {"class": "CCSprite", "properties": [
        {"type": "SpriteFrame", "name": "displayFrame", "value": ["ui/sheet.plist", "frame.png"]}]}})");
    const std::string whole(bytes.begin(), bytes.end());
    // The table holds these; before the last of them ends, it goes on.
    std::size_t tableEnd = 0;
    // Finds where the last of the known strings ends without assuming the order in which they are
    // stored. A cut before that point is certain to lose part of the table.
    for (const std::string text : {"ui/sheet.plist", "frame.png", "displayFrame", "CCSprite"}) {
        const std::size_t at = whole.find(text);
        ASSERT_NE(at, std::string::npos) << text;
        tableEnd = std::max(tableEnd, at + text.size());
    }
    ASSERT_TRUE(fixtures::writeFile(dir.file("panels/whole.ccbi"), whole));
    // Shows that the whole file does yield names, so the empty answers below come from the cut.
    EXPECT_EQ(CCBReader::namesEndingIn("panels/whole.ccbi", {".png", ".plist"}).size(), 2u);
    // Names read before the table ends early are not handed out either.
    for (std::size_t cut = 4; cut < tableEnd; ++cut) {
        // A name of its own for each cut, so no answer can stem from a file that was read earlier.
        const std::string name = "panels/cut" + std::to_string(cut) + ".ccbi";
        ASSERT_TRUE(fixtures::writeFile(dir.file(name), whole.substr(0, cut)));
        EXPECT_TRUE(CCBReader::namesEndingIn(name.c_str(), {".png", ".plist"}).empty()) << "cut at " << cut;
    }
}

// Gives the reader layouts that are well formed as bytes but wrong in what they say. Whatever the
// depth at which reading stops, the caller gets null and the log gets one line that names the
// cause.
TEST_F(LayoutReaderTest, BrokenFilesYieldNullWithOneLogLine)
{
    write("loop.ccbi", R"({"root": {"class": "CCBFile",
        "properties": [{"type": "CCBFile", "name": "ccbFile", "value": "loop.ccbi"}]}})");
    struct Case {
        const char* what;
        const char* json;
        const char* message;
    };
    // The "index" form writes a raw string index, which lets a case point beyond the table. Two
    // cases place valid data after the broken record, which must not be read as if nothing had
    // happened. "loop" lacks its extension, and the message shows the name after ".ccbi" was
    // added.
    const Case cases[] = {
        {"class name beyond the string table", R"({"root": {"class": {"index": 50}}})",
            "string index 50 beyond the table"},
        {"property name beyond the string table",
            R"({"root": {"class": "CCNode", "properties": [{"type": "Integer", "name": {"index": 9}, "value": 1}]}})",
            "string index 9 beyond the table"},
        {"unknown property type",
            R"({"root": {"class": "CCNode", "properties": [{"type": 40, "name": "x", "raw": "00"},
                {"type": "Integer", "name": "tag", "value": 1}]}})",
            "Unexpected property type: '40'!"},
        {"root class without a loader", R"({"root": {"class": "CMBag"}})",
            "no corresponding node loader for CMBag"},
        {"child class without a loader", R"({"root": {"class": "CCNode", "children": [{"class": "CCNode"},
            {"class": "CMBag", "properties": [{"type": "Integer", "name": "tag", "value": 1}]}]}})",
            "no corresponding node loader for CMBag"},
        {"missing nested file", R"({"root": {"class": "CCNode", "children": [{"class": "CCBFile",
            "properties": [{"type": "CCBFile", "name": "ccbFile", "value": "missing.ccbi"}]}]}})",
            "cannot load the nested file missing.ccbi"},
        {"nested record without a file",
            R"({"root": {"class": "CCNode", "children": [{"class": "CCBFile"}]}})", "names no file"},
        {"a file that nests itself",
            R"({"root": {"class": "CCBFile", "properties": [{"type": "CCBFile", "name": "ccbFile", "value": "loop"}]}})",
            "the nested file loop.ccbi is already being read"},
        {"sequence name beyond the table",
            R"({"sequences": [{"name": {"index": 3}}], "root": {"class": "CCNode"}})", "string index 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logLines().clear();
        EXPECT_EQ(loadBytes(encode(c.json)), nullptr);
        // Exactly one line: the files and records around the broken one must not add messages of
        // their own while the failure travels outwards.
        ASSERT_EQ(logLines().size(), 1u) << allLines();
        EXPECT_NE(logLines()[0].find(c.message), std::string::npos) << logLines()[0];
    }
}

// n records of the nested file `name`, as a list of children.
std::string records(const std::string& name, unsigned int n)
{
    // The comma goes in front of each record but the first, so n = 0 gives an empty text and the
    // result can be joined with other children.
    std::string json;
    for (unsigned int i = 0; i < n; ++i)
        json += std::string(i ? "," : "") +
            R"({"class": "CCBFile", "properties": [{"type": "CCBFile", "name": "ccbFile", "value": ")" +
            name + R"("}]})";
    return json;
}

// A list of n childless nodes for a "children" array. The plain string pieces keep it cheap for
// the large counts of the budget test.
std::string plainNodes(unsigned int n)
{
    std::string json;
    for (unsigned int i = 0; i < n; ++i)
        json += i ? R"(,{"class": "CCNode"})" : R"({"class": "CCNode"})";
    return json;
}

// Wraps a ready list of children in a root. An empty list is fine and makes a file of one node.
std::string nodeWithChildren(const std::string& children)
{
    return R"({"root": {"class": "CCNode", "children": [)" + children + "]}}";
}

// A file of n timeline entries: n - 2 sequences, and its root's timeline
// of the first naming one property without keyframes.
std::string timelineFile(unsigned int n)
{
    std::string sequences;
    // Written as i + 2 < n because n is unsigned: n - 2 would wrap round to a huge number for n
    // below 2. For n = 5 it makes the sequences 0, 1 and 2; the timeline and its one property
    // bring the entries to 5.
    for (unsigned int i = 0; i + 2 < n; ++i)
        sequences += std::string(i ? "," : "") + R"({"name": "s", "id": )" + std::to_string(i) + "}";
    return R"({"sequences": [)" + sequences + R"(], "root": {"class": "CCNode", "timelines": [
        {"sequence": 0, "properties": [{"name": "p", "type": "Float", "keyframes": []}]}]}})";
}

// A file whose root animates one property through n keyframes.
std::string keyframeFile(unsigned int n)
{
    std::string keys;
    // The keyframes carry a time only. "custom" has no value form, so n alone decides the size,
    // and the name appears in the message for too many keyframes.
    for (unsigned int i = 0; i < n; ++i)
        keys += i ? R"(,{"time": 0})" : R"({"time": 0})";
    return R"({"sequences": [{"name": "s", "id": 0, "duration": 1}], "root": {"class": "CCNode",
        "timelines": [{"sequence": 0, "properties": [{"name": "custom", "type": "Float", "keyframes": [)" +
        keys + "]}]}]}}";
}

// Fills each budget exactly, which must load, and then goes over it, which must fail with the
// message of that budget. The limits come from the reader's constants, so the test follows when
// they change.
TEST_F(LayoutReaderTest, ALoadStopsAtItsBudgetOfNodesNestedFilesTimelinesAndKeyframes)
{
    const unsigned int nodes = CCBReader::kMaxNodesPerLoad;
    const unsigned int loads = CCBReader::kMaxNestedLoadsPerLoad;
    const unsigned int entries = CCBReader::kMaxTimelineEntriesPerLoad;
    const unsigned int perProperty = CCBReader::kMaxKeyframesPerProperty;
    const unsigned int keyframes = CCBReader::kMaxKeyframesPerLoad;
    // The budgets are reached by repeating files of equal size. If these divisions left a
    // remainder, "up to the budget" would fall short of it and the next case would no longer be
    // the first one over.
    ASSERT_EQ(keyframes % perProperty, 0u);
    ASSERT_EQ(entries % 16, 0u);

    // A record of row.ccbi makes its stand-in, the row's root and 126
    // children: 128 nodes. The outer root and plain children fill the rest.
    write("row.ccbi", nodeWithChildren(plainNodes(126)));
    // With a budget of 1000 this would give 999 / 128 = 7 rows, or 896 nodes, and fill = 103.
    // Together with the outer root that makes exactly 1000.
    const unsigned int rows = (nodes - 1) / 128;
    const unsigned int fill = nodes - 1 - rows * 128;
    // The smallest nested file, so that the number of nested loads runs out and not the number of
    // nodes.
    write("dot.ccbi", R"({"root": {"class": "CCNode"}})");
    write("keys.ccbi", keyframeFile(perProperty));
    // A sixteenth of the budget: sixteen records reach it exactly and the seventeenth goes over.
    // The outer file has no sequences and adds nothing to the count.
    write("timeline.ccbi", timelineFile(entries / 16));
    // Ten small files, each naming the next ten times: 10^9 nested loads
    // and more nodes, without budgets.
    for (int i = 0; i < 10; ++i)
        write("f" + std::to_string(i) + ".ccbi",
            nodeWithChildren(i < 9 ? records("f" + std::to_string(i + 1) + ".ccbi", 10) : ""));
    // a names b, which names a again.
    write("a.ccbi", nodeWithChildren(records("b.ccbi", 1)));
    // dot.ccbi is read to its end before a.ccbi is named again. Only a file that is still being
    // read may be reported as a cycle.
    write("b.ccbi", nodeWithChildren(records("dot.ccbi", 1) + "," + records("a.ccbi", 1)));

    struct Case {
        std::string what;
        std::string json;  // the outer file; empty to load `file` by name
        std::string file;
        std::string message;  // empty when the load succeeds
    };
    const std::vector<Case> cases = {
        {"nodes up to the budget", nodeWithChildren(records("row.ccbi", rows) + "," + plainNodes(fill)), "",
            ""},
        {"one node more", nodeWithChildren(records("row.ccbi", rows) + "," + plainNodes(fill + 1)), "",
            "more than " + std::to_string(nodes) + " nodes in one load"},
        {"nested files up to the budget", nodeWithChildren(records("dot.ccbi", loads)), "", ""},
        {"one nested file more", nodeWithChildren(records("dot.ccbi", loads + 1)), "",
            "more than " + std::to_string(loads) + " nested files in one load"},
        {"ten files naming the next ten times", "", "f0.ccbi",
            "more than " + std::to_string(loads) + " nested files in one load"},
        {"a cycle of nested files", "", "a.ccbi", "the nested file a.ccbi is already being read"},
        {"timeline entries up to the budget", nodeWithChildren(records("timeline.ccbi", 16)), "", ""},
        {"one file of timeline entries more", nodeWithChildren(records("timeline.ccbi", 17)), "",
            "more than " + std::to_string(entries) + " timeline entries in one load"},
        {"keyframes of one property up to the budget", keyframeFile(perProperty), "", ""},
        {"one keyframe more", keyframeFile(perProperty + 1), "",
            std::to_string(perProperty + 1) + " keyframes for custom, more than " +
                std::to_string(perProperty)},
        // The nested file's keyframes count each time it is read.
        {"keyframes of a load up to the budget",
            nodeWithChildren(records("keys.ccbi", keyframes / perProperty)), "", ""},
        {"one property more", nodeWithChildren(records("keys.ccbi", keyframes / perProperty + 1)), "",
            "more than " + std::to_string(keyframes) + " keyframes in one load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logLines().clear();
        // The two cases without JSON start from a file on disk. For the cycle this matters: loaded
        // by name, a.ccbi is itself one of the files being read, so its second mention is refused.
        CCNode* root = c.json.empty() ? load(c.file) : loadBytes(encode(c.json));
        if (c.message.empty()) {
            EXPECT_NE(root, nullptr);
            EXPECT_TRUE(logLines().empty()) << allLines();
        } else {
            EXPECT_EQ(root, nullptr);
            ASSERT_EQ(logLines().size(), 1u) << allLines();
            EXPECT_NE(logLines()[0].find(c.message), std::string::npos) << logLines()[0];
        }
        // Drops the tree of this case, which can hold as many nodes as the budget allows, before
        // the next is built. The root must not be touched after this.
        engine::CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    }
}

// Loads two files with one reader. Nodes refer to their class by an index into the string table,
// so strings left over from the first file would change what the second one means.
TEST_F(LayoutReaderTest, AReaderUsedAgainReadsTheNewFilesStrings)
{
    write("first.ccbi", R"({"root": {"class": "CCLayer"}})");
    // The extra string gives this table a different layout from the first one. With stale strings
    // the class could come out as CCLayer, and with strings added behind the old ones as CCSprite;
    // the two casts at the end rule out both.
    write("second.ccbi", R"({"strings": ["CCSprite"], "root": {"class": "CCNode"}})");
    CCBReader* reader = newReader();
    EXPECT_NE(dynamic_cast<CCLayer*>(reader->loadCcbiFile("first.ccbi", nullptr, CCSize(480, 320))), nullptr);
    CCNode* second = reader->loadCcbiFile("second.ccbi", nullptr, CCSize(480, 320));
    ASSERT_NE(second, nullptr) << allLines();
    EXPECT_EQ(dynamic_cast<CCLayer*>(second), nullptr);
    EXPECT_EQ(dynamic_cast<CCSprite*>(second), nullptr);
}

// Counts its instances and schedules its own update as soon as it is made,
// as a node that animates itself would.
class SelfUpdatingNode : public CCNode {
public:
    static SelfUpdatingNode* create()
    {
        SelfUpdatingNode* node = new SelfUpdatingNode();
        node->autorelease();
        // Scheduling in create() means that the node is known to the scheduler before the reader
        // even sees it. A load that only dropped its tree would leave the update running.
        node->scheduleUpdate();
        return node;
    }
    SelfUpdatingNode() { ++alive; }
    ~SelfUpdatingNode() override { --alive; }
    void update(float) override { }
    // Counts across the whole process, so a test that expects 0 depends on no node of this class
    // being left over from earlier.
    static int alive;
};
int SelfUpdatingNode::alive = 0;

class SelfUpdatingLoader : public CCNodeLoader {
protected:
    CCNode* createNode(CCNode*, CCBReader*) override { return SelfUpdatingNode::create(); }
};

// Keeps every member it is handed.
class Keeper : public CCObject, public CCBMemberVariableAssigner {
public:
    // Gives back the one reference that was taken for each member. In the failed-load test these
    // are the last ones, so the nodes die here.
    ~Keeper() override
    {
        for (CCNode* node : kept)
            node->release();
    }
    bool assignMemberVariable(CCObject*, const char*, CCNode* node) override
    {
        // The retain lets the test inspect a node after its load has failed and the pool has been
        // popped. It also makes the expected count afterwards exactly 1.
        node->retain();
        kept.push_back(node);
        return true;
    }
    std::vector<CCNode*> kept;
};

// Fails a load as late as possible, after nodes have scheduled themselves and a nested timeline is
// running, and checks that nothing but the keeper still holds them. Then it loads the repaired
// file to show that the clean-up does not stop a good load.
TEST_F(LayoutReaderTest, AFailedLoadLeavesNoNodeAliveOrScheduled)
{
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::createDefaultLibrary();
    // The pool is popped in the middle of this test and the library is needed again after that, so
    // it must not hang on its autorelease alone.
    library->retain();
    SelfUpdatingLoader* selfUpdating = new SelfUpdatingLoader();
    library->registerLoader("SelfUpdating", selfUpdating);
    // Gives up the test's own reference. From here on the library keeps the loader alive for both
    // loads.
    selfUpdating->release();
    // The nested file starts its timeline as soon as it is read.
    write("spinner.ccbi", R"({"sequences": [{"name": "spin", "id": 0, "duration": 5}], "autoPlay": 0,
        "root": {"class": "SelfUpdating", "member": "m_spinner",
          "timelines": [{"sequence": 0, "properties": [{"name": "rotation", "type": "Degrees",
            "keyframes": [{"time": 0, "value": 0}, {"time": 5, "value": 360}]}]}]}})");
    // The unknown class is the last child, so three members have been handed out and spinner.ccbi
    // has been read to its end when the load fails.
    const std::string json = R"({"root": {"class": "CCNode", "children": [
        {"class": "SelfUpdating", "member": "m_self"},
        {"class": "CCParticleSystemQuad", "member": "m_particles",
         "properties": [{"type": "Integer", "name": "totalParticles", "value": 500}]},
        {"class": "CCBFile", "properties": [{"type": "CCBFile", "name": "ccbFile", "value": "spinner.ccbi"}]},
        {"class": "NoSuchClass"}]}})";

    Keeper* keeper = new Keeper();
    EXPECT_EQ(loadBytes(encode(json), keeper, library), nullptr);
    ASSERT_EQ(logLines().size(), 1u) << allLines();
    ASSERT_EQ(keeper->kept.size(), 3u);
    // The two are "m_self" and "m_spinner"; the particle system is of another class. They live
    // because the keeper retained them.
    EXPECT_EQ(SelfUpdatingNode::alive, 2);
    // Until the pool is popped, references waiting to be dropped would still show up in the retain
    // counts below.
    engine::CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    // Neither the scheduler, nor the action manager, nor a timeline holds
    // what the load made: only the keeper does.
    for (CCNode* node : keeper->kept)
        EXPECT_EQ(node->retainCount(), 1u);
    // The keeper holds the last references, so deleting it must bring the counter down to 0. A
    // higher number would mean that something else still owns a node.
    keeper->release();
    EXPECT_EQ(SelfUpdatingNode::alive, 0);

    // The same file without its broken record loads, and keeps its timeline running.
    keeper = new Keeper();
    // The last comma stands right before the broken record. Cutting there removes the record
    // together with the closing brackets, so the ends of the children list, the root and the file
    // are put back.
    const std::string good = json.substr(0, json.rfind(",")) + "]}}";
    CCNode* root = loadBytes(encode(good), keeper, library);
    ASSERT_NE(root, nullptr) << allLines();
    ASSERT_EQ(keeper->kept.size(), 3u);
    // Members are kept in the order in which they are handed out, so index 2 is "m_spinner", the
    // node turned by the nested file's auto-play timeline.
    EXPECT_GT(director->getActionManager()->numberOfRunningActionsInTarget(keeper->kept[2]), 0u);
    keeper->release();
    library->release();
}

// One small file that touches many branches of the reader: a sequence with auto-play, keyframes
// with an easing option, extra properties, text, colours, a blend function, a menu callback and a
// nested file. A test that loads it has to write part.ccbi first.
const char* const kRichFile = R"({
    "sequences": [{"name": "open", "id": 0, "duration": 1}], "autoPlay": 0,
    "root": {"class": "CCLayer", "member": "m_root",
      "properties": [{"type": "Size", "name": "contentSize", "value": [100, 50], "sizeType": 1},
                     {"type": "Check", "name": "isTouchEnabled", "value": true}],
      "extraProperties": [{"type": "Integer", "name": "tag", "value": 8}],
      "children": [
        {"class": "CCLayerColor", "timelines": [{"sequence": 0, "properties": [
            {"name": "opacity", "type": "Byte", "keyframes": [{"time": 0, "value": 0}, {"time": 1, "easing": 3, "option": 2, "value": 255}]}]}],
         "properties": [{"type": "Color3", "name": "color", "value": [10, 20, 30]},
                        {"type": "Byte", "name": "opacity", "value": 200},
                        {"type": "BlendFunc", "name": "blendFunc", "value": [1, 771]}]},
        {"class": "CCLabelTTF", "properties": [{"type": "Text", "name": "string", "value": "hello"},
                        {"type": "FloatScale", "name": "fontSize", "value": 12.5, "scaleType": 1},
                        {"type": "IntegerLabeled", "name": "horizontalAlignment", "value": 2}]},
        {"class": "CCMenu", "children": [{"class": "CCMenuItemImage", "properties": [
            {"type": "Block", "name": "block", "value": {"selector": "onOk", "target": "owner"}},
            {"type": "Check", "name": "isEnabled", "value": false}]}]},
        {"class": "CCBFile", "properties": [{"type": "CCBFile", "name": "ccbFile", "value": "part.ccbi"}]}]}})";

TEST_F(LayoutReaderTest, TruncatedAtEveryByteYieldsNullAndOneLine)
{
    write("part.ccbi",
        R"({"root": {"class": "CCNode", "properties": [{"type": "Integer", "name": "tag", "value": 3}]}})");
    const Bytes whole = encode(kRichFile);
    // The complete file must load without a log line. Otherwise a null result in the loop would
    // say nothing about the cut.
    ASSERT_NE(loadBytes(whole), nullptr);
    ASSERT_TRUE(logLines().empty()) << allLines();
    // Stops one short of the full size, since that file is good. A file that lacks even its last
    // byte must be refused.
    for (size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE("first " + std::to_string(n) + " bytes");
        logLines().clear();
        EXPECT_EQ(loadBytes(Bytes(whole.begin(), whole.begin() + static_cast<long>(n))), nullptr);
        // Below four bytes the magic is not complete and the data is refused in silence. From four
        // on the file counts as a layout, and its early end is logged once.
        EXPECT_EQ(logLines().size(), n < 4 ? 0u : 1u) << allLines();
        engine::CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    }
}

TEST_F(LayoutReaderTest, CorruptedBytesNeverCrashOrOverRead)
{
    write("part.ccbi", R"({"root": {"class": "CCNode"}})");
    const Bytes whole = encode(kRichFile);
    // Starts behind the four bytes of magic, because a change there would end the load before the
    // rest of the reader has run.
    for (size_t i = 4; i < whole.size(); ++i) {
        // Three kinds of damage per byte: the lowest bit, the highest bit and the whole byte. 0x05
        // becomes 0x04, 0x85 and 0xFA.
        for (unsigned char flip : {0x01, 0x80, 0xFF}) {
            SCOPED_TRACE("byte " + std::to_string(i) + " xor " + std::to_string(flip));
            Bytes bytes = whole;
            bytes[i] ^= flip;
            // Any answer will do; the sanitizers watch every read.
            loadBytes(bytes);
        }
        engine::CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    }
}

// Strict mode. The root binds "m_known", "onKnown" and "onSlide"; the owner
// binds "m_owned" and "onOwned"; the reader's fall-back takes "m_fallback".
// Everything else the file names is a name nobody binds.
class Binder : public CCNode, public CCBMemberVariableAssigner, public CCBSelectorResolver {
public:
    static Binder* create()
    {
        Binder* node = new Binder();
        node->autorelease();
        return node;
    }
    // Target and name must both fit. The name alone would also accept a member that the file
    // assigns to the owner, and the reader would then have nothing to report.
    bool assignMemberVariable(CCObject* target, const char* name, CCNode*) override
    {
        return target == this && std::string(name) == "m_known";
    }
    // Null means that the name is not known here. The cast in the macro turns the member function
    // into the general handler type.
    CCMenuHandler resolveMenuItemSelector(CCObject* target, const char* name) override
    {
        return target == this && std::string(name) == "onKnown" ? CC_MENU_HANDLER(Binder::onKnown) : nullptr;
    }
    ControlHandler resolveControlSelector(CCObject* target, const char* name) override
    {
        return target == this && std::string(name) == "onSlide" ? CC_CONTROL_HANDLER(Binder::onSlide)
                                                                : nullptr;
    }
    void onKnown(CCObject*) { }
    // Counts its calls, since a control does not show from outside whether a handler was bound.
    // The tests send an event and see whether this number moves.
    void onSlide(CCObject*, unsigned int) { ++slides; }
    int slides = 0;
};

class BinderLoader : public CCNodeLoader {
public:
    static BinderLoader* create()
    {
        BinderLoader* loader = new BinderLoader();
        loader->autorelease();
        return loader;
    }

protected:
    CCNode* createNode(CCNode*, CCBReader*) override { return Binder::create(); }
};

class BindingOwner : public CCObject, public CCBMemberVariableAssigner, public CCBSelectorResolver {
public:
    bool assignMemberVariable(CCObject* target, const char* name, CCNode*) override
    {
        return target == this && std::string(name) == "m_owned";
    }
    CCMenuHandler resolveMenuItemSelector(CCObject* target, const char* name) override
    {
        return target == this && std::string(name) == "onOwned" ? CC_MENU_HANDLER(BindingOwner::onOwned)
                                                                : nullptr;
    }
    // Knows no control callbacks at all. The buttons in the strict file name the root as their
    // target.
    ControlHandler resolveControlSelector(CCObject*, const char*) override { return nullptr; }
    void onOwned(CCObject*) { }
};

// Takes one name whatever the target is. "m_fallback" is turned down by the owner first, which
// proves that a name taken here is not reported as unbound.
class FallbackAssigner : public CCBMemberVariableAssigner {
public:
    bool assignMemberVariable(CCObject*, const char* name, CCNode*) override
    {
        return std::string(name) == "m_fallback";
    }
};

// Each unbound name as "kind name target file": the target as the file
// names it ("root", "owner", with "-none" when there is no such object and
// "-wrong" when the object is not the one named), the file's last part.
class RecordingObserver : public CCBBindingObserver {
public:
    // Copies what it is told into strings of its own, so nothing from the report has to outlive
    // the call.
    void nameNotBound(const CCBUnboundName& unbound) override
    {
        // Indexed by the kind in the report, so the order here has to match the order of that
        // enumeration.
        static const char* const kinds[] = {"member", "menu", "control"};
        const bool root = unbound.targetType == kCCBTargetTypeDocumentRoot;
        std::string target = root ? "root" : "owner";
        if (!unbound.target)
            target += "-none";
        else if (root != (dynamic_cast<Binder*>(unbound.target) != nullptr))
            target += "-wrong";
        const std::string file = unbound.file;
        told.push_back(std::string(kinds[unbound.kind]) + " " + unbound.name + " " + target + " " +
            file.substr(file.rfind('/') + 1));
    }
    std::vector<std::string> told;
};

// The order of the children matters: read() finds the menu at index 6 and the buttons from index 7
// on. A child added before them moves those indices. Next to each name that is bound stands one
// that is not, such as "onKnown" and "onTypo".
const char kStrictFile[] = R"({"root": {"class": "Binder", "children": [
    {"class": "CCNode", "member": "m_known", "assign": "root"},
    {"class": "CCNode", "member": "m_typo", "assign": "root"},
    {"class": "CCNode", "member": "m_owned", "assign": "owner"},
    {"class": "CCNode", "member": "m_fallback", "assign": "owner"},
    {"class": "CCNode", "member": "m_stranger", "assign": "owner"},
    {"class": "CCNode", "member": "m_loose", "assign": "none"},
    {"class": "CCMenu", "children": [
      {"class": "CCMenuItemImage", "properties": [
        {"type": "Block", "name": "block", "value": {"selector": "onKnown", "target": "root"}}]},
      {"class": "CCMenuItemImage", "properties": [
        {"type": "Block", "name": "block", "value": {"selector": "onTypo", "target": "root"}}]},
      {"class": "CCMenuItemImage", "properties": [
        {"type": "Block", "name": "block", "value": {"selector": "onOwned", "target": "owner"}}]},
      {"class": "CCMenuItemImage", "properties": [
        {"type": "Block", "name": "block", "value": {"selector": "onLoose", "target": "none"}}]}]},
    {"class": "CCControlButton", "properties": [
      {"type": "BlockCCControl", "name": "ccControl", "value": {"selector": "onSlide", "target": "root", "events": 32}}]},
    {"class": "CCControlButton", "properties": [
      {"type": "BlockCCControl", "name": "ccControl", "value": {"selector": "onSlid", "target": "root", "events": 32}}]}
  ]}})";

// Loads layouts with names that nobody binds and compares what the observer was told with what was
// actually bound.
class StrictReaderTest : public LayoutReaderTest {
protected:
    void SetUp() override
    {
        LayoutReaderTest::SetUp();
        // A fatal failure in the base class only returns from its own SetUp. Without this check
        // the code would go on with a fixture that is not complete.
        if (HasFatalFailure())
            return;
        library = CCNodeLoaderLibrary::createDefaultLibrary();
        library->registerLoader("Binder", BinderLoader::create());
        write("strict.ccbi", kStrictFile);
    }
    void TearDown() override
    {
        // The default observer is static, while the observers are locals of the tests. Resetting
        // it here also covers a test that is left early by a failed ASSERT, so later readers do
        // not call a dead object.
        CCBReader::setDefaultBindingObserver(nullptr);
        LayoutReaderTest::TearDown();
    }

    // The file read with `observer` (may be null) and `owner`; what the
    // menu items and buttons ended up with, in tree order.
    std::vector<std::string> read(CCBBindingObserver* observer, CCObject* owner)
    {
        CCBReader* reader = new CCBReader(library, &fallback);
        reader->autorelease();
        // Set before the load, because names are reported while the file is being read. Null turns
        // the reports off.
        reader->setBindingObserver(observer);
        CCNode* root = reader->loadCcbiFile("strict.ccbi", owner, CCSize(480, 320));
        EXPECT_NE(root, nullptr) << allLines();
        std::vector<std::string> handlers;
        // Without a tree there is nothing to look at. The failure has been recorded above, and the
        // empty list fails the caller's comparison as well.
        if (!root)
            return handlers;
        CCNode* menu = static_cast<CCNode*>(root->getChildren()->objectAtIndex(6));
        for (unsigned int i = 0; i < menu->getChildrenCount(); ++i) {
            auto* item = static_cast<CCMenuItem*>(menu->getChildren()->objectAtIndex(i));
            // A menu item can be asked for its handler, so nothing has to be activated here.
            handlers.push_back(item->getHandler() ? "handler" : "none");
        }
        Binder* binder = static_cast<Binder*>(root);
        for (unsigned int i = 7; i < root->getChildrenCount(); ++i) {
            // Both buttons report to the same binder and the counter is not reset, so only the
            // change caused by this button counts.
            const int before = binder->slides;
            // 32 is the event mask that the file gives for both buttons. With another bit even the
            // bound one would stay silent.
            static_cast<CCControl*>(root->getChildren()->objectAtIndex(i))->dispatchControlEvents(32);
            handlers.push_back(binder->slides > before ? "handler" : "none");
        }
        return handlers;
    }

    CCNodeLoaderLibrary* library = nullptr;
    FallbackAssigner fallback;
};

// Runs the strict file with and without an owner. The reports must name exactly the unbound names,
// in file order, and watching must not change what gets bound.
TEST_F(StrictReaderTest, EveryNameNobodyBindsIsToldWithItsTargetAndFile)
{
    struct Case {
        bool owner;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        // The fall-back assigner counts as a taker; a record bound to no
        // target binds nothing and is no fault.
        {true,
            {"member m_typo root strict.ccbi", "member m_stranger owner strict.ccbi",
                "menu onTypo root strict.ccbi", "control onSlid root strict.ccbi"}},
        // Without an owner whatever the file gives the owner is bound by nobody.
        {false,
            {"member m_typo root strict.ccbi", "member m_owned owner-none strict.ccbi",
                "member m_fallback owner-none strict.ccbi", "member m_stranger owner-none strict.ccbi",
                "menu onTypo root strict.ccbi", "menu onOwned owner-none strict.ccbi",
                "control onSlid root strict.ccbi"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner ? "with an owner" : "without an owner");
        BindingOwner* owner = c.owner ? new BindingOwner() : nullptr;
        RecordingObserver observer;
        const std::vector<std::string> strict = read(&observer, owner);
        EXPECT_EQ(observer.told, c.told);
        // Strict mode only tells: the load binds exactly what it binds without it.
        EXPECT_EQ(read(nullptr, owner), strict);
        const std::string owned = c.owner ? "handler" : "none";
        // Four menu items, then two buttons: onKnown, onTypo, onOwned, onLoose, onSlide, onSlid.
        // Only onOwned depends on the owner being there.
        EXPECT_EQ(strict, (std::vector<std::string> {"handler", "none", owned, "none", "handler", "none"}));
        if (owner)
            owner->release();
    }
    // Unbound names go to the observer alone and are not written to the log, in strict mode or
    // without it.
    EXPECT_TRUE(logLines().empty()) << allLines();
}

// Goes through load(), where no observer is passed, so the reports can only arrive by way of the
// static default.
TEST_F(StrictReaderTest, TheDefaultObserverReachesNewAndNestedReadersAndNamesTheNestedFile)
{
    write("outer.ccbi", R"({"root": {"class": "Binder", "children": [
        {"class": "CCNode", "member": "m_outer", "assign": "root"},
        {"class": "CCBFile", "properties": [{"type": "CCBFile", "name": "ccbFile", "value": "inner.ccbi"}]}]}})");
    // A nested file has a document root of its own. "m_known" is bound by the inner Binder and not
    // reported, while "m_inner" is reported with the inner file's name.
    write("inner.ccbi", R"({"root": {"class": "Binder", "children": [
        {"class": "CCNode", "member": "m_known", "assign": "root"},
        {"class": "CCNode", "member": "m_inner", "assign": "root"}]}})");
    RecordingObserver observer;
    CCBReader::setDefaultBindingObserver(&observer);
    EXPECT_EQ(CCBReader::defaultBindingObserver(), &observer);
    ASSERT_NE(load("outer.ccbi", nullptr, CCSize(480, 320), nullptr, library), nullptr) << allLines();
    const std::vector<std::string> expected = {
        "member m_outer root outer.ccbi", "member m_inner root inner.ccbi"};
    EXPECT_EQ(observer.told, expected);

    // Off again: a new reader tells nobody.
    CCBReader::setDefaultBindingObserver(nullptr);
    // Forgets the first load, so that a single report from the second one would make the list
    // non-empty.
    observer.told.clear();
    ASSERT_NE(load("outer.ccbi", nullptr, CCSize(480, 320), nullptr, library), nullptr);
    EXPECT_TRUE(observer.told.empty());
}

}  // namespace
