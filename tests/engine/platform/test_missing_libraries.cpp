// When libxml2 or libtiff cannot be opened, what needs them fails as it does
// for unreadable input, with a log line, and nothing else is affected. In a
// process of its own: each library is opened once per process.
#include "engine/base/CCCommon.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCSharedLibrary.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCImage.h"
#include "engine/platform/CCSAXParser.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "support/child_processes.h"
#include "tools/fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Filled by the observer that the test sets. The observer is a lambda without captures, so the
// list has to be reachable from namespace scope. It is not cleared between cases; positions in it
// mark where a case began.
std::vector<std::string> g_logged;

// Counts the messages that contain the part, each message once however often the part occurs in
// it. Messages before from are skipped, so passing the list's earlier size counts what was logged
// since; with nothing new the result is 0.
size_t countLogged(const std::string& part, size_t from = 0)
{
    size_t count = 0;
    for (size_t i = from; i < g_logged.size(); ++i)
        count += g_logged[i].find(part) != std::string::npos;
    return count;
}

TEST(MissingLibraries, XmlAndTiffReadsFailWithALogLine)
{
    if (!vmtest::inProcessOfItsOwn())
        return;
    // Refused before anything below reads a list, XML or an image: a library opened earlier in the
    // process would stay open and the cases would succeed.
    ccRefuseSharedLibrary("libxml2.so.2");
    ccRefuseSharedLibrary("libtiff.so.6");
    fixtures::TempDir dir;
    CCFileUtilsDesktop::setWritablePath(dir.path());
    fixtures::PlistValue root = fixtures::PlistValue::dict();
    root.set("name", fixtures::PlistValue::string("value"));
    const std::string plist = fixtures::plistXml(root);
    ASSERT_TRUE(fixtures::writePlist(dir.file("list.plist"), root));
    ASSERT_TRUE(
        fixtures::writeTiff(dir.file("image.tiff"), fixtures::Image::solid(4, 4, {1, 2, 3, 255}), true));
    const fixtures::Bytes tiff = fixtures::readFile(dir.file("image.tiff"));
    CCSetLogObserver([](const char* text) { g_logged.push_back(text); });

    const struct {
        const char* feature;
        std::function<bool()> failed;
        const char* logged;
    } cases[] = {
        {"property list in memory",
            [&] {
                return !CCFileUtils::parsePlistData(
                    reinterpret_cast<const unsigned char*>(plist.data()), plist.size());
            },
            "Property list in memory cannot be read without libxml2"},
        {"property list file",
            [&] {
                CCDictionary* dictionary =
                    CCFileUtils::sharedFileUtils()->loadPlistDictionary(dir.file("list.plist").c_str());
                // A list file that cannot be read gives an empty dictionary, not null. The file
                // holds one entry, "name", so a count of 0 means that nothing was read; a null
                // result would fail the case.
                const bool empty = dictionary && dictionary->count() == 0;
                if (dictionary)
                    dictionary->release();
                return empty;
            },
            "list.plist cannot be read without libxml2"},
        {"XML events",
            [] {
                CCSAXReader reader;
                // The four bytes of "<a/>" are the length that the expected message names.
                return !reader.parseBuffer("<a/>", 4);
            },
            "XML text of 4 bytes cannot be read without libxml2"},
        {"settings", [] { return CCUserDefault::sharedUserDefault() == nullptr; },
            "Settings cannot be read or saved without libxml2"},
        {"TIFF image",
            [&] {
                CCImage* image = new CCImage();
                const bool decoded =
                    image->initWithEncodedData(tiff.data(), int(tiff.size()), CCImage::kFormatTIFF);
                image->release();
                return !decoded;
            },
            "TIFF image not decodable without libtiff"},
    };
    // The second round shows that a failure is reported on each attempt, not just the first: every
    // case has to add exactly one matching line per round. The loaders' own lines, counted over
    // the whole list after the rounds, must still appear once.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.feature) + (round ? ", again" : ""));
            // Taken before the call, so the same message from the first round is not counted again
            // in the second.
            const size_t from = g_logged.size();
            EXPECT_TRUE(c.failed());
            EXPECT_EQ(1u, countLogged(c.logged, from));
        }
    }
    CCSetLogObserver(nullptr);
    // The loaders say once which library is missing and for what.
    EXPECT_EQ(1u, countLogged("XML (libxml2): cannot open libxml2.so.2"));
    EXPECT_EQ(1u, countLogged("TIFF (libtiff): cannot open libtiff.so.6"));

    CCFileUtils::purgeSharedFileUtils();
    CCFileUtilsDesktop::setWritablePath("");
}

}  // namespace
