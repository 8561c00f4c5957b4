/*
 * Runs the settings store against a real UserDefault.xml in a temporary folder, then checks the
 * SAX reader beneath it on its own. The store tests set values or plant a file, purge the shared
 * store so that the next access has to read the file again, and check values or the raw text.
 * Purging also writes pending values, so a test that plants a file does so while no store is open.
 * The reader tests turn parse events into one string and compare that.
 */
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCSAXParser.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "tools/fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Points the writable path at a fresh folder for each test, so no test sees another's settings.
// The store is opened by the first call of store(), not by SetUp, which lets a test plant a file
// or change the path beforehand.
class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override { CCFileUtilsDesktop::setWritablePath(dir.path()); }
    void TearDown() override
    {
        // The store goes first: purging it writes pending values, and for that the writable path
        // must still name the temporary folder.
        CCUserDefault::purgeSharedUserDefault();
        CCFileUtils::purgeSharedFileUtils();
        CCFileUtilsDesktop::setWritablePath("");
    }

    CCUserDefault* store() { return CCUserDefault::sharedUserDefault(); }
    std::string path() const { return dir.file("UserDefault.xml"); }
    std::string fileText() const
    {
        fixtures::Bytes bytes = fixtures::readFile(path());
        return std::string(bytes.begin(), bytes.end());
    }
    // What a new process would see: drop the store without writing anything.
    void restartWithoutFlush(const std::function<void()>& work)
    {
        // The child gets its own copy of the process, so its store vanishes with it and the
        // parent's stays unopened. Call this before the parent first uses store(), or the parent
        // would answer from memory instead of from the file. Checks belong in the parent, since
        // the child exits with 0 whatever work found.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            work();
            std::_Exit(0);  // no destructors, no flush
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A child killed by a signal fails here. As with other fatal assertions, this leaves only
        // the helper; the calling test goes on.
        ASSERT_TRUE(WIFEXITED(status));
    }

    fixtures::TempDir dir;
};

TEST_F(UserDefaultTest, FirstUseCreatesAnEmptyRoot)
{
    ASSERT_NE(store(), nullptr);
    // Asked after the first store() call, the path must be the file inside the temporary folder.
    EXPECT_EQ(CCUserDefault::getXMLFilePath(), path());
    EXPECT_NE(fileText().find("<userDefaultRoot/>"), std::string::npos) << fileText();
    EXPECT_EQ(store()->getIntegerForKey("missing", 7), 7);
    EXPECT_EQ(store()->getStringForKey("missing", "d"), "d");
    EXPECT_TRUE(store()->getBoolForKey("missing", true));
}

TEST_F(UserDefaultTest, ValuesSurviveAPurgeAndAReloadAsTheirTexts)
{
    store()->setIntegerForKey("count", -5);
    store()->setFloatForKey("volume", 0.5f);
    store()->setDoubleForKey("ratio", 2.25);
    store()->setBoolForKey("on", true);
    store()->setBoolForKey("off", false);
    store()->setStringForKey("name", "a & <b>");
    // The second value replaces the first under the same key. Both hold characters that must be
    // escaped in XML, so the read below also covers the unescaping.
    store()->setStringForKey("name", "x && y < z");
    // The key shows that digits, an underscore and a dot are allowed after the first letter; the
    // value is one three-byte UTF-8 character.
    store()->setStringForKey("level_1.posx", "\xe6\x97\xa5");
    CCUserDefault::purgeSharedUserDefault();

    // Read before store() is called again, so this is the text the purge left behind.
    // Floating-point values are stored with six decimals.
    const std::string text = fileText();
    for (const char* stored : {"<count>-5</count>", "<volume>0.500000</volume>", "<ratio>2.250000</ratio>",
             "<on>true</on>", "<off>false</off>"})
        EXPECT_NE(text.find(stored), std::string::npos) << stored << " in " << text;
    // Elements keep the order in which their keys were first stored.
    EXPECT_LT(text.find("<count>"), text.find("<name>"));

    EXPECT_EQ(store()->getIntegerForKey("count"), -5);
    EXPECT_FLOAT_EQ(store()->getFloatForKey("volume"), 0.5f);
    EXPECT_DOUBLE_EQ(store()->getDoubleForKey("ratio"), 2.25);
    // The defaults here are the opposite of the stored values, so falling back to the default
    // cannot pass for a successful read.
    EXPECT_TRUE(store()->getBoolForKey("on", false));
    EXPECT_FALSE(store()->getBoolForKey("off", true));
    EXPECT_EQ(store()->getStringForKey("name"), "x && y < z");
    EXPECT_EQ(store()->getStringForKey("level_1.posx"), "\xe6\x97\xa5");
}

TEST_F(UserDefaultTest, StoredTextsAreReadLiterally)
{
    fixtures::writeFile(path(),
        std::string("<?xml version=\"1.0\"?>\n<userDefaultRoot>"
                    "<flag>True</flag><empty></empty><n>12abc</n>"
                    "</userDefaultRoot>\n"));
    EXPECT_FALSE(store()->getBoolForKey("flag", true));  // only "true" is true
    // An element that is present but empty counts as a stored value: it reads as 0, false or an
    // empty string, and the default 9 is not used.
    EXPECT_EQ(store()->getIntegerForKey("empty", 9), 0);
    EXPECT_FALSE(store()->getBoolForKey("empty", true));
    EXPECT_EQ(store()->getStringForKey("empty", "d"), "");
    // Number reading takes the leading digits and stops at the first other character.
    EXPECT_EQ(store()->getIntegerForKey("n", 0), 12);
}

TEST_F(UserDefaultTest, NothingReachesTheFileBeforeFlush)
{
    restartWithoutFlush([this] {
        store()->setIntegerForKey("kept", 1);
        store()->flush();
        store()->setIntegerForKey("lost", 2);
        store()->setIntegerForKey("kept", 3);
    });
    // The flush wrote kept = 1. The later 3 and the key lost were only in the child's memory, so
    // the file still gives 1 and the default.
    EXPECT_EQ(store()->getIntegerForKey("kept", -1), 1);
    EXPECT_EQ(store()->getIntegerForKey("lost", -1), -1);
}

TEST_F(UserDefaultTest, FlushReplacesTheFileWhole)
{
    store()->setStringForKey("big", std::string(200000, 'x'));
    ASSERT_TRUE(store()->flush());
    store()->setStringForKey("big", "small");
    ASSERT_TRUE(store()->flush());
    // The first file held 200000 characters. A size under 200 shows that nothing of the longer
    // text is left after the shorter one.
    EXPECT_LT(fileText().size(), 200u);
    // Only the settings file is in the folder: no temporary file stays behind.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string> {"UserDefault.xml"});
}

TEST_F(UserDefaultTest, FileDeletedWhileRunningIsWrittenAgainByFlush)
{
    store()->setIntegerForKey("a", 1);
    std::filesystem::remove(path());
    ASSERT_NE(store(), nullptr);  // re-creates an empty file
    ASSERT_TRUE(store()->flush());
    // The value was set before the file was deleted, so finding it shows that re-creating the file
    // did not clear the values in memory.
    EXPECT_NE(fileText().find("<a>1</a>"), std::string::npos);
}

TEST_F(UserDefaultTest, DamagedFileKeepsWhatCanBeReadOrStartsOver)
{
    fixtures::writeFile(path(), std::string("<?xml version=\"1.0\"?>\n<userDefaultRoot><a>4</a><b>5"));
    // The file breaks off inside b, but a was already closed and keeps its value.
    EXPECT_EQ(store()->getIntegerForKey("a", 0), 4);

    // Purge before planting the next file: an open store would keep answering from memory, and a
    // later purge could write its values over the new text.
    CCUserDefault::purgeSharedUserDefault();
    fixtures::writeFile(path(), std::string("\x01\x02 not xml at all"));
    ASSERT_NE(store(), nullptr);
    EXPECT_EQ(store()->getIntegerForKey("a", 8), 8);
    // Nothing was readable: the store starts over and the next flush repairs the file.
    store()->setIntegerForKey("a", 1);
    ASSERT_TRUE(store()->flush());
    CCUserDefault::purgeSharedUserDefault();
    EXPECT_EQ(store()->getIntegerForKey("a", 8), 1);
}

TEST_F(UserDefaultTest, ValuesPastTheParsersTextLimitReadBackWhole)
{
    // libxml2 cuts a text past 10 MB unless told otherwise.
    std::string large(10 * 1000 * 1000 + 4096, 'v');
    // The different last character tells a whole value from one cut short. The total is 10,004,096
    // bytes, just past the limit.
    large.back() = 'e';
    store()->setStringForKey("early", "1");
    store()->setStringForKey("large", large);
    store()->setStringForKey("later", "2");
    CCUserDefault::purgeSharedUserDefault();  // flushes
    EXPECT_EQ(store()->getStringForKey("large", "d").size(), large.size());
    // Comparing first and checking the bool keeps a failure from printing both ten-megabyte
    // strings.
    EXPECT_EQ(store()->getStringForKey("large", "d") == large, true);
    EXPECT_EQ(store()->getStringForKey("early", "d"), "1");
    // This key is stored after the large one, so it also shows that parsing went on past the long
    // text.
    EXPECT_EQ(store()->getStringForKey("later", "d"), "2");
    // A second round trip keeps it too.
    CCUserDefault::purgeSharedUserDefault();
    EXPECT_EQ(store()->getStringForKey("later", "d"), "2");
    EXPECT_EQ(store()->getStringForKey("large", "d").size(), large.size());
}

TEST_F(UserDefaultTest, ValuesXmlCannotCarryAreRefusedAndLaterKeysSurvive)
{
    store()->setStringForKey("kept", "old");
    const struct {
        const char* name;
        const char* value;
    } cases[] = {{"control character", "a\x01b"}, {"escape", "\x1b[0m"}, {"not UTF-8", "caf\xe9"}};
    // XML 1.0 cannot hold most control characters, even as character references, and a lone 0xe9
    // byte is not UTF-8. Written to the file, such a value would break the parse for the keys
    // after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store()->setStringForKey("kept", c.value);
        store()->setStringForKey("fresh", c.value);
        store()->setIntegerForKey("after", 7);
        CCUserDefault::purgeSharedUserDefault();
        // A refused value changes nothing: an existing key keeps its old text, a new key is not
        // created, and the key set afterwards is stored as usual.
        EXPECT_EQ(store()->getStringForKey("kept", "d"), "old");
        EXPECT_EQ(store()->getStringForKey("fresh", "d"), "d");
        EXPECT_EQ(store()->getIntegerForKey("after", 0), 7);
    }
    // Tab and newline are control characters that XML does allow, so they must not be refused with
    // the others.
    store()->setStringForKey("lines", "tab\tnew\nline");
    CCUserDefault::purgeSharedUserDefault();
    EXPECT_EQ(store()->getStringForKey("lines", "d"), "tab\tnew\nline");
}

TEST_F(UserDefaultTest, FileWithAnotherRootStartsOverAndIsRepairedByFlush)
{
    fixtures::writeFile(path(), std::string("<?xml version=\"1.0\"?>\n<settings><a>4</a></settings>"));
    ASSERT_NE(store(), nullptr);
    // The file is well-formed and has an element a, but under the wrong root, so its 4 must not be
    // read.
    EXPECT_EQ(store()->getIntegerForKey("a", 8), 8);
    store()->setIntegerForKey("b", 2);
    ASSERT_TRUE(store()->flush());
    EXPECT_NE(fileText().find("<userDefaultRoot>"), std::string::npos) << fileText();
    EXPECT_EQ(fileText().find("<settings>"), std::string::npos) << fileText();
    CCUserDefault::purgeSharedUserDefault();
    EXPECT_EQ(store()->getIntegerForKey("b", 8), 2);
}

TEST_F(UserDefaultTest, FilesDeclaringADtdStartEmptyAndAreRepairedByFlush)
{
    // Each level of entities multiplies the text by ten: three levels make
    // 1000 characters here, nine would make a gigabyte of a 500-byte file.
    const std::string nested = "<!DOCTYPE userDefaultRoot [<!ENTITY a \"aaaaaaaaaa\">"
                               "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                               "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"nested entities in a value",
            nested + "<userDefaultRoot><name>&c;</name><kept>1</kept></userDefaultRoot>"},
        {"nested entities in an attribute",
            nested + "<userDefaultRoot n=\"&c;\"><kept>1</kept></userDefaultRoot>"},
        {"an external entity",
            "<?xml version=\"1.0\"?><!DOCTYPE userDefaultRoot [<!ENTITY e SYSTEM \"/etc/hostname\">]>"
            "<userDefaultRoot><name>&e;</name><kept>1</kept></userDefaultRoot>"},
        {"an external DTD only",
            "<!DOCTYPE userDefaultRoot SYSTEM "
            "\"settings.dtd\"><userDefaultRoot><kept>1</kept></userDefaultRoot>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The check at the end of the previous round opened the store again. It has to be closed
        // before the next file is written.
        CCUserDefault::purgeSharedUserDefault();
        ASSERT_TRUE(fixtures::writeFile(path(), c.text));
        ASSERT_NE(store(), nullptr);
        EXPECT_EQ(store()->getStringForKey("name", "d"), "d");
        // kept is a plain value that uses no entity. Reading 0 shows that the whole file is passed
        // over, not just the values that refer to the DTD.
        EXPECT_EQ(store()->getIntegerForKey("kept", 0), 0);
        store()->setIntegerForKey("fresh", 2);
        ASSERT_TRUE(store()->flush());
        // The rewritten file must have no DOCTYPE or entity declaration left, or the next start
        // would find it empty again.
        EXPECT_EQ(fileText().find("<!"), std::string::npos) << fileText();
        CCUserDefault::purgeSharedUserDefault();
        EXPECT_EQ(store()->getIntegerForKey("fresh", 0), 2);
    }
}

TEST_F(UserDefaultTest, ValuesAreTheElementsOwnText)
{
    fixtures::writeFile(path(),
        std::string("<?xml version=\"1.0\"?>\n<userDefaultRoot>"
                    "<a>x<inner>nested</inner>y</a><b>&amp;&#65;<![CDATA[<raw>]]></b><c>&undeclared;z</c>"
                    "<d><inner>only</inner></d></userDefaultRoot>\n"));
    // Text on both sides of a child element is joined and the child's own text is left out: x and
    // y give xy.
    EXPECT_EQ(store()->getStringForKey("a", "d"), "xy");
    // Three kinds of content join into one value: &amp; gives &, &#65; gives A, and the CDATA
    // section gives <raw> unparsed.
    EXPECT_EQ(store()->getStringForKey("b", "d"), "&A<raw>");
    EXPECT_EQ(store()->getStringForKey("c", "d"), "z");
    // d has only a child element and no text of its own. It still exists, so the result is an
    // empty string and not the default.
    EXPECT_EQ(store()->getStringForKey("d", "d"), "");
}

TEST_F(UserDefaultTest, TemporaryFilesOfKilledFlushesAreRemovedAtStart)
{
    // Process 1 is always alive (and never ours); a pid past the kernel's
    // largest never runs.
    const std::string dead = "UserDefault.xml.tmp99999999-0";
    // This store has not flushed yet, so a file with our own pid must come from an earlier process
    // that had the same number.
    const std::string ownEarlier = "UserDefault.xml.tmp" + std::to_string(getpid()) + "-7";
    const std::string living = "UserDefault.xml.tmp1-0";
    const std::string unrelated = "UserDefault.xml.tmpfile";
    for (const std::string& name : {dead, ownEarlier, living, unrelated})
        fixtures::writeFile(dir.file(name), std::string("<userDefaultRoot><a>"));
    // Opening the store does the cleanup. A file goes only if its name has the form pid-number
    // after .tmp and that pid is not another running process.
    ASSERT_NE(store(), nullptr);
    // The name is a reference, so the strings above must outlive the table.
    struct Case {
        const std::string& name;
        bool stays;
    } cases[] = {{dead, false}, {ownEarlier, false}, {living, true}, {unrelated, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::filesystem::exists(dir.file(c.name)), c.stays);
    }
}

TEST_F(UserDefaultTest, KeysThatCannotBeElementNamesAreRefused)
{
    // An XML name cannot contain a space or begin with a digit. Each refusal is silent, and the
    // store must still accept the valid key that follows.
    store()->setIntegerForKey("two words", 1);
    store()->setIntegerForKey("1st", 1);
    store()->setStringForKey(nullptr, "x");
    // The key is valid here, so it is the null value that gets refused.
    store()->setStringForKey("nothing", static_cast<const char*>(nullptr));
    store()->setIntegerForKey("fine", 2);
    CCUserDefault::purgeSharedUserDefault();
    EXPECT_EQ(store()->getIntegerForKey("two words", -1), -1);
    EXPECT_EQ(store()->getIntegerForKey("1st", -1), -1);
    EXPECT_EQ(store()->getStringForKey("nothing", "d"), "d");
    EXPECT_EQ(store()->getIntegerForKey("fine", -1), 2);
    EXPECT_EQ(store()->getIntegerForKey(nullptr, -1), -1);
}

TEST_F(UserDefaultTest, MissingFolderMeansNoStore)
{
    // dir.file only builds the path; the folders do not exist. The path must change before the
    // first access, and TearDown then purges with no store open.
    CCFileUtilsDesktop::setWritablePath(dir.file("no/such/folder"));
    EXPECT_EQ(CCUserDefault::sharedUserDefault(), nullptr);
}

// Records the events of a parse as text.
class Recorder : public CCSAXDelegator {
public:
    void startElement(void*, const char* name, const char** attributes) override
    {
        log += "<" + std::string(name);
        // The attributes come as name, value, name, value and end with a null. The array itself
        // may be null too.
        for (int i = 0; attributes && attributes[i]; i += 2)
            log += " " + std::string(attributes[i]) + "=" + attributes[i + 1];
        log += ">";
    }
    void endElement(void*, const char* name) override { log += "</" + std::string(name) + ">"; }
    // The length is passed along because the text need not end with a zero byte. Appending also
    // joins a text that arrives in several calls, such as one split by a comment.
    void textHandler(void*, const char* text, int length) override { log += std::string(text, length); }

    std::string log;
};

TEST(SaxReader, DeliversElementsAttributesAndText)
{
    Recorder recorder;
    CCSAXReader reader;
    ASSERT_TRUE(reader.init("UTF-8"));
    reader.attachDelegator(&recorder);
    std::string xml = "<map w=\"2\" h=\"3\"><layer name=\"a&amp;b\">x<!-- no -->y</layer></map>";
    EXPECT_TRUE(reader.parseBuffer(xml.data(), (int)xml.size()));
    EXPECT_EQ(recorder.log, "<map w=2 h=3><layer name=a&b>xy</layer></map>");
}

// Unlike the test above, this one never calls init, so parsing must work without it. The same
// reader is also used again after failed parses.
TEST(SaxReader, MalformedTextFailsAfterTheEventsBeforeTheError)
{
    Recorder recorder;
    CCSAXReader reader;
    reader.attachDelegator(&recorder);
    std::string xml = "<a><b>t</b><c></a>";
    EXPECT_FALSE(reader.parseBuffer(xml.data(), (int)xml.size()));
    // rfind at position 0 tests for a prefix. Events after the mismatched </a> are left open.
    EXPECT_EQ(recorder.log.rfind("<a><b>t</b><c>", 0), 0u) << recorder.log;
    EXPECT_FALSE(reader.parseBuffer("", 0));

    fixtures::TempDir dir;
    fixtures::writeFile(dir.file("m.tmx"), std::string("<m><n/></m>"));
    recorder.log.clear();
    EXPECT_TRUE(reader.parseFile(dir.file("m.tmx").c_str()));
    // A self-closing element gives both a start and an end event.
    EXPECT_EQ(recorder.log, "<m><n></n></m>");
    CCFileUtils::setFailureAlertEnabled(false);
    EXPECT_FALSE(reader.parseFile(dir.file("none.tmx").c_str()));
    CCFileUtils::setFailureAlertEnabled(true);
    // There is no fixture here to do the purge, so the test does it itself.
    CCFileUtils::purgeSharedFileUtils();
}

}  // namespace
