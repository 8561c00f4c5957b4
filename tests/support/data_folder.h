#pragma once
// Resource and writable folders in a temporary folder for the data module's
// tests, and a fresh data module for each test.

#include "engine/base/CCAutoreleasePool.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "game/foundation/data/DatModule.h"
#include "tools/fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace vmtest {

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine::CCFileUtilsDesktop::setResourceRoot(resources());
        engine::CCFileUtilsDesktop::setWritablePath(writable());
        DatModule::purgeSharedDatModule();
    }
    void TearDown() override
    {
        DatModule::purgeSharedDatModule();
        engine::CCAutoreleasePoolStack::sharedPoolStack()->popPool();
        engine::CCFileUtils::purgeSharedFileUtils();
        engine::CCFileUtilsDesktop::setResourceRoot("");
        engine::CCFileUtilsDesktop::setWritablePath("");
    }

    std::string resources() const { return dir.path() + "/res"; }
    std::string writable() const { return dir.path() + "/writable"; }
    // A bundle file and a downloaded file by their relative path.
    std::string bundled(const std::string& path) const { return resources() + "/" + path; }
    std::string downloaded(const std::string& path) const { return writable() + "/download/" + path; }

    // The string table with these rows (key, "_sc" text).
    void writeStrings(const std::vector<std::pair<std::string, std::string>>& rows)
    {
        std::vector<fixtures::Json> list;
        for (const auto& row : rows)
            list.push_back(fixtures::Json::object({{"ID", row.first}, {"string_sc", row.second}}));
        ASSERT_TRUE(fixtures::writeJson(
            bundled("json/stringlist.json"), fixtures::dataTable("StringList", "String", std::move(list))));
    }

    DatModule* data() { return DatModule::sharedDatModule(); }

    fixtures::TempDir dir;
};

}  // namespace vmtest
