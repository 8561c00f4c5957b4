/*
 * Checks how property lists, from files and from memory, turn into CCDictionary, CCArray and
 * CCString objects. The file tests write a list below a temporary directory, which the fixture
 * makes the resource root, and load it by its relative name through the shared file utilities; the
 * in-memory tests hand XML text straight to parsePlistData. Scalars are compared as text. What the
 * loaders and the parser return belongs to the test, which releases it, while the containers
 * inside belong to their parent and are valid only until then.
 */
#include "engine/base/CCArray.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCString.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "tools/fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;
using fixtures::PlistValue;

namespace {

class PlistTest : public ::testing::Test {
protected:
    void SetUp() override { CCFileUtilsDesktop::setResourceRoot(dir.path()); }
    // The pool is popped for objects that a test leaves to it, such as the dictionary from
    // createWithContentsOfFile. The shared file utilities are dropped because some tests set a
    // resource directory on them, which must not reach the next test.
    void TearDown() override
    {
        CCAutoreleasePoolStack::sharedPoolStack()->popPool();
        CCFileUtils::purgeSharedFileUtils();
        CCFileUtilsDesktop::setResourceRoot("");
    }

    // Writes the list under the resource root, so that the bare name is enough to find it again.
    // The caller releases the result.
    CCDictionary* loadDictionary(const std::string& name, const PlistValue& root)
    {
        fixtures::writePlist(dir.file(name), root);
        return CCFileUtils::sharedFileUtils()->loadPlistDictionary(name.c_str());
    }

    fixtures::TempDir dir;
};

// A missing key and an object of another type both give the marker text, since dynamic_cast turns
// either into null. A failed lookup therefore shows up as a readable mismatch instead of a crash.
std::string text(CCObject* object)
{
    CCString* string = dynamic_cast<CCString*>(object);
    return string ? string->getCString() : "<not a string>";
}

TEST_F(PlistTest, ScalarsBecomeTextsAndDatesAndDataAreLeftOut)
{
    PlistValue root = PlistValue::dict();
    root.set("int", PlistValue::integer(3))
        .set("negative", PlistValue::integer(-42))
        .set("real", PlistValue::real(2.5))
        .set("third", PlistValue::real(1.0 / 3.0))
        .set("yes", PlistValue::boolean(true))
        .set("no", PlistValue::boolean(false))
        .set("name", PlistValue::string("a & <b> \xe6\x97\xa5"))
        .set("empty", PlistValue::string(""))
        .set("when", PlistValue::date("2012-01-01T00:00:00Z"))
        .set("blob", PlistValue::data({1, 2, 3}));

    CCDictionary* dict = loadDictionary("scalars.plist", root);
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->retainCount(), 1u);
    // Ten keys were set; the date and the data are dropped, which leaves 8.
    EXPECT_EQ(dict->count(), 8u);
    EXPECT_EQ(text(dict->objectForKey("int")), "3");
    EXPECT_EQ(text(dict->objectForKey("negative")), "-42");
    EXPECT_EQ(text(dict->objectForKey("real")), "2.5");
    // One third has no finite decimal form, so the text is turned back into a number and compared
    // as such. It must carry enough digits to restore the double to within a few units in the last
    // place; six digits would fail.
    EXPECT_DOUBLE_EQ(std::atof(text(dict->objectForKey("third")).c_str()), 1.0 / 3.0);
    EXPECT_EQ(text(dict->objectForKey("yes")), "1");
    EXPECT_EQ(text(dict->objectForKey("no")), "0");
    EXPECT_EQ(text(dict->objectForKey("name")), "a & <b> \xe6\x97\xa5");
    EXPECT_EQ(text(dict->objectForKey("empty")), "");
    // A value that is left out takes its key with it, unlike the empty string above, which stays
    // as an object with empty text.
    EXPECT_EQ(dict->objectForKey("when"), nullptr);
    EXPECT_EQ(dict->objectForKey("blob"), nullptr);
    dict->release();
}

TEST_F(PlistTest, NestedContainersKeepTheirShapeAndOrder)
{
    PlistValue inner = PlistValue::dict();
    inner.set("leaf", PlistValue::string("x"));
    PlistValue list = PlistValue::array();
    // Four items go in. The date in third place is dropped without leaving a gap, so the empty
    // array moves from index 3 to index 2.
    list.add(PlistValue::integer(1))
        .add(inner)
        .add(PlistValue::date("2012-01-01T00:00:00Z"))
        .add(PlistValue::array());
    PlistValue root = PlistValue::dict();
    root.set("list", list);

    CCDictionary* dict = loadDictionary("nested.plist", root);
    CCArray* array = dynamic_cast<CCArray*>(dict->objectForKey("list"));
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->count(), 3u);  // the date is left out
    EXPECT_EQ(text(array->objectAtIndex(0)), "1");
    CCDictionary* nested = dynamic_cast<CCDictionary*>(array->objectAtIndex(1));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(text(nested->objectForKey("leaf")), "x");
    CCArray* emptyArray = dynamic_cast<CCArray*>(array->objectAtIndex(2));
    ASSERT_NE(emptyArray, nullptr);
    EXPECT_EQ(emptyArray->count(), 0u);
    // The containers hold the only references.
    EXPECT_EQ(array->retainCount(), 1u);
    EXPECT_EQ(nested->retainCount(), 1u);
    // Frees the nested containers as well, so array, nested and emptyArray must not be used after
    // this.
    dict->release();
}

TEST_F(PlistTest, MissingOrBrokenFilesGiveEmptyContainers)
{
    // Each content breaks one rule: the document is cut off, is not XML or is empty, the root is
    // an array, a value has no key, a number has a stray letter, an element is unknown, or a key
    // has no value. In the truncated list the key and part of its text were already read, yet the
    // result must hold nothing of them.
    const struct {
        const char* name;
        const char* content;
    } cases[] = {
        {"truncated.plist", "<?xml version=\"1.0\"?><plist><dict><key>a</key><string>b"},
        {"notxml.plist", "\x89PNG garbage"},
        {"rootarray.plist", "<plist><array><string>a</string></array></plist>"},
        {"keyless.plist", "<plist><dict><string>a</string><string>b</string></dict></plist>"},
        {"badint.plist", "<plist><dict><key>a</key><integer>12x</integer></dict></plist>"},
        {"unknown.plist", "<plist><dict><key>a</key><color>red</color></dict></plist>"},
        {"dangling.plist", "<plist><dict><key>a</key></dict></plist>"},
        {"empty.plist", ""},
    };
    for (const auto& c : cases) {
        fixtures::writeFile(dir.file(c.name), std::string(c.content));
        CCDictionary* dict = CCFileUtils::sharedFileUtils()->loadPlistDictionary(c.name);
        // Failure gives an empty dictionary rather than null, so a caller can query and release
        // the result without a check.
        ASSERT_NE(dict, nullptr) << c.name;
        EXPECT_EQ(dict->count(), 0u) << c.name;
        dict->release();
    }
    CCDictionary* missing = CCFileUtils::sharedFileUtils()->loadPlistDictionary("nothing.plist");
    EXPECT_EQ(missing->count(), 0u);
    missing->release();
}

// Unlike the file loaders, parsePlistData accepts either kind of root and returns it as a plain
// CCObject, and it reports broken input with null instead of an empty container.
TEST_F(PlistTest, PropertyListsInMemoryGiveTheirRootContainer)
{
    PlistValue list = PlistValue::array();
    list.add(PlistValue::real(-0.25));
    std::string xml = fixtures::plistXml(list);
    CCObject* root =
        CCFileUtils::parsePlistData(reinterpret_cast<const unsigned char*>(xml.data()), xml.size());
    // The same object as root under another type, not a second reference: the single release
    // through root covers both.
    CCArray* array = dynamic_cast<CCArray*>(root);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(text(array->objectAtIndex(0)), "-0.25");
    root->release();

    // Cut anywhere inside the document: no container at all.
    for (size_t cut : {size_t(0), size_t(10), xml.size() / 2, xml.size() - 9})
        EXPECT_EQ(
            CCFileUtils::parsePlistData(reinterpret_cast<const unsigned char*>(xml.data()), cut), nullptr)
            << cut;
}

TEST_F(PlistTest, IntegersOfAnySizeKeepTheirDecimalText)
{
    // Surrounding spaces and a plus sign go, a minus sign stays. The third value is the largest
    // that 64 unsigned bits hold and the fourth is beyond any 64-bit integer, so a conversion
    // through such a type would change the digits.
    const struct {
        const char* element;
        const char* text;
    } cases[] = {
        {" 42 ", "42"},
        {"+7", "7"},
        {"18446744073709551615", "18446744073709551615"},
        {"-99999999999999999999", "-99999999999999999999"},
    };
    for (const auto& c : cases) {
        std::string xml = std::string("<plist><array><integer>") + c.element +
            "</integer><string>after</string></array></plist>";
        CCObject* root =
            CCFileUtils::parsePlistData(reinterpret_cast<const unsigned char*>(xml.data()), xml.size());
        CCArray* array = dynamic_cast<CCArray*>(root);
        ASSERT_NE(array, nullptr) << c.element;
        // The string after the integer must arrive too, which shows that an unusual number does
        // not end the reading or swallow its neighbour.
        ASSERT_EQ(array->count(), 2u) << c.element;
        EXPECT_EQ(text(array->objectAtIndex(0)), c.text);
        root->release();
    }
}

TEST_F(PlistTest, ArrayFilesAreFoundInTheResourcesByNameAndType)
{
    PlistValue list = PlistValue::array();
    list.add(PlistValue::string("a")).add(PlistValue::boolean(true));
    fixtures::writePlist(dir.file("data/list.plist"), list);
    // The resource directory plays no part for arrays.
    CCFileUtils::sharedFileUtils()->setResourceDirectory("elsewhere");

    // Had "elsewhere" been put in front of the name, the file would not be found and the count
    // would be 0 instead of 2.
    CCArray* array = CCFileUtils::sharedFileUtils()->loadPlistArray("data/list.plist");
    ASSERT_EQ(array->count(), 2u);
    EXPECT_EQ(text(array->objectAtIndex(0)), "a");
    EXPECT_EQ(text(array->objectAtIndex(1)), "1");
    array->release();

    CCArray* missing = CCFileUtils::sharedFileUtils()->loadPlistArray("data/none.plist");
    // As with dictionaries, a missing file gives an empty array, which still has to be released.
    EXPECT_EQ(missing->count(), 0u);
    missing->release();
}

TEST_F(PlistTest, ContainerFactoriesReadThroughTheResourceDirectory)
{
    PlistValue root = PlistValue::dict();
    root.set("k", PlistValue::string("v"));
    fixtures::writePlist(dir.file("res_hd/ui/a.plist"), root);
    CCFileUtils::sharedFileUtils()->setResourceDirectory("res_hd");

    // The file lies in res_hd/ui/a.plist but is asked for as ui/a.plist, so it is found only if
    // the resource directory is added. The result is not released here; it is left to the pool
    // that TearDown pops.
    CCDictionary* dict = CCDictionary::createWithContentsOfFile("ui/a.plist");
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(text(dict->objectForKey("k")), "v");
}

TEST_F(PlistTest, SpriteSheetsOfEveryFormatReadBack)
{
    fixtures::SheetFrame frame;
    frame.name = "hero.png";
    frame.x = 2;
    frame.y = 4;
    frame.width = 16;
    frame.height = 8;
    frame.offsetX = 1;
    frame.sourceWidth = 20;
    frame.sourceHeight = -10;
    frame.rotated = true;
    frame.aliases = {"alias"};

    // The same frame is spelled differently by format: format 0 has separate numbers such as x =
    // 2, while format 1 packs position and size into {{2,4},{16,8}}. The negative source height
    // must keep its sign, and the rotation flag reads back as "1".
    const struct {
        int format;
        const char* key;
        const char* value;
    } cases[] = {
        {0, "x", "2"},
        {0, "originalHeight", "-10"},
        {1, "frame", "{{2,4},{16,8}}"},
        {2, "rotated", "1"},
        {3, "spriteSize", "{16,8}"},
        {3, "textureRotated", "1"},
    };
    for (const auto& c : cases) {
        std::string name = "sheet" + std::to_string(c.format) + ".plist";
        CCDictionary* sheet = loadDictionary(name, fixtures::spriteSheet(c.format, {frame}, "sheet.png"));
        CCDictionary* frames = dynamic_cast<CCDictionary*>(sheet->objectForKey("frames"));
        ASSERT_NE(frames, nullptr) << name;
        CCDictionary* entry = dynamic_cast<CCDictionary*>(frames->objectForKey("hero.png"));
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(text(entry->objectForKey(c.key)), c.value) << name << " " << c.key;
        CCDictionary* metadata = dynamic_cast<CCDictionary*>(sheet->objectForKey("metadata"));
        ASSERT_NE(metadata, nullptr);
        EXPECT_EQ(text(metadata->objectForKey("format")), std::to_string(c.format));
        EXPECT_EQ(text(metadata->objectForKey("textureFileName")), "sheet.png");
        // Released last, because frames, entry and metadata are held by the sheet.
        sheet->release();
    }
}

}  // namespace
