// The codes the development server refuses with: one table, each code once,
// each with the string-table row the game shows for it saying what the
// table says, and no handler file keeping codes of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "game/foundation/json/JsonBox.h"
#include "tools/devserver/ErrorCodes.h"
#include "tools/devserver/GameTables.h"

namespace {

TEST(ErrorCodesTest, EveryCodeHasOneMeaningAndTheStringTableRowThatSaysIt)
{
    std::map<std::string, std::string> rows;
    for (const JsonBox::JsonValue& row : devserver::GameTables::game().rows("stringlist"))
        rows[row["ID"].stringOrEmpty()] = row["string_sc"].stringOrEmpty();
    ASSERT_FALSE(rows.empty());

    std::size_t count = 0;
    const devserver::ErrorCode* codes = devserver::errorCodes(count);
    ASSERT_GT(count, 0u);
    std::set<int> seen;
    std::set<std::string> texts;
    for (std::size_t i = 0; i < count; ++i) {
        const devserver::ErrorCode& code = codes[i];
        EXPECT_TRUE(seen.insert(code.code).second) << "code " << code.code << " twice";
        EXPECT_TRUE(texts.insert(code.text).second) << code.name << ": a meaning another code has";
        const std::string key = "sys_error" + std::to_string(code.code);
        ASSERT_TRUE(rows.count(key)) << key << " (" << code.name << ") has no row";
        EXPECT_EQ(rows[key], code.text) << key << " (" << code.name << ")";
        EXPECT_EQ(devserver::findErrorCode(code.code), &code);
    }
    EXPECT_EQ(devserver::findErrorCode(1), nullptr);
}

// A handler file answers with the table's names only: a number of its own
// would be a second meaning the string table cannot show.
TEST(ErrorCodesTest, HandlerFilesUseTheTableOnly)
{
    namespace fs = std::filesystem;
    const std::regex ownCode(
        R"(constexpr\s+int\s+kError\w*\s*=|(failure\w*|refused\w*|refusal)\(\s*-?[0-9])");
    int files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(VM_SOURCE_DIR) / "tools/devserver/handlers")) {
        if (entry.path().extension() != ".cpp")
            continue;
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            EXPECT_FALSE(std::regex_search(line, ownCode))
                << entry.path().filename() << ":" << number << ": " << line;
    }
    EXPECT_GT(files, 10);
}

}  // namespace
