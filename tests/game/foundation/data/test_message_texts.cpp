// Message, broadcast and player-info texts filled from generated template
// tables: marker keys and their terminators, the item-name rule, and
// templates that are never read as formats.
#include "game/foundation/data/DatModule.h"

#include "support/data_folder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

using fixtures::Json;
using JsonBox::JsonValue;

namespace {

class MessageTextsTest : public vmtest::DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        ASSERT_GT(fixtures::writeGameTables(resources(), writable(), {}), 0u);
        auto templates = [](std::initializer_list<std::pair<const char*, const char*>> rows) {
            std::vector<Json> list;
            for (const auto& row : rows)
                list.push_back(Json::object({{"id", row.first}, {"data_sc", row.second}, {"data_jp", "jp"}}));
            return fixtures::dataTable("base", "base", std::move(list));
        };
        ASSERT_TRUE(fixtures::writeJson(downloaded("json/message.json"),
            templates({
                {"1", "获得%n 枚"},
                {"2", "击败了%n。再来"},
                {"3", "获得%i 和%n。"},
                {"4", "%who，他在%w。%where。"},
                {"5", "%a x %b x %a "},
                {"6", "%abcd x。"},
                {"7", "%s%d %n"},
                {"8", "coins %n"},
                {"9", "%long，"},
            })));
        ASSERT_TRUE(fixtures::writeJson(
            downloaded("json/boardpost.json"), templates({{"3", "%i 上线"}, {"10", "%p 占领了%c 城"}})));
        ASSERT_TRUE(fixtures::writeJson(downloaded("json/playerinfo.json"),
            templates({{"intro", "欢迎"}, {"intro", "second row"}, {"rank", "排名"}})));
        ASSERT_TRUE(fixtures::writeJson(downloaded("json/item_base.json"),
            fixtures::dataTable("base", "base",
                {Json::object({{"ID", "100007"}, {"name_sc", "太刀"}}),
                    Json::object({{"ID", "100001"}, {"name_sc", "长枪"}})})));
        data()->loadDataTables();
    }
};

TEST_F(MessageTextsTest, TemplatesAreFilledByKey)
{
    const struct {
        const char* content;
        const char* text;
    } cases[] = {
        {R"("a ready text %n")", "a ready text %n"},
        {R"({"id":1,"n":5})", "获得5 枚"},
        {R"({"id":"1","n":"五"})", "获得五 枚"},
        {R"({"id":"2","n":"Oda"})", "击败了Oda。再来"},
        // A longer key ends at a fullwidth comma that follows, else at the
        // end of the template, full stops included.
        {R"({"id":"4","who":"Oda","w":"Kiyosu","where":"no"})", "Oda，他在Kiyosu。%where。"},
        {R"({"id":"4","who":"Oda","w":"Kiyosu","where。":"Owari"})", "Oda，他在Kiyosu。Owari"},
        // A key without any terminator runs to the end of the template.
        {R"({"id":"8","n":7})", "coins 7"},
        {R"({"id":"9","long，":"x","long":"y"})", "x"},
        // A four-byte key before a space is not cut there.
        {R"({"id":"6","abcd":"no"})", "%abcd x。"},
        {R"({"id":"6","abcd x。":"yes"})", "yes"},
        // Item-name rule: six-byte texts of template 3 are item ids.
        {R"({"id":3,"i":"100001","n":"abcdef"})", "获得长枪 和太刀。"},
        {R"({"id":"3","i":"999999","n":123456})", "获得太刀 和123456。"},
        {R"({"id":"1","n":"100001"})", "获得100001 枚"},
        {R"({"id":"404","n":1})", ""},
        {R"({"n":1})", ""},
        {"null", ""},
        {"17", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        JsonValue content = JsonValue::parseString(c.content);
        EXPECT_EQ(data()->formatMessageText(content), c.text);
    }
}

TEST_F(MessageTextsTest, IntegerIdBecomesTextInTheCallersValue)
{
    JsonValue content = JsonValue::parseString(R"({"id":1,"n":5})");
    data()->formatMessageText(content);
    EXPECT_EQ(content["id"], JsonValue("1"));
    EXPECT_EQ(content["n"], JsonValue(5));
}

TEST_F(MessageTextsTest, TemplatesAreNeverFormats)
{
    const struct {
        const char* content;
        const char* text;
    } cases[] = {
        // printf conversions are plain text; the known key is still filled.
        {R"({"id":"7","n":5})", "%s%d 5"},
        // Values holding markers are put in as they are, never searched again.
        {R"({"id":"1","n":"%n %s"})", "获得%n %s 枚"},
        // A marker without a value stays and the ones after it are filled.
        {R"({"id":"5","b":"B"})", "%a x B x %a "},
        // More markers than values: every marker with a value is filled.
        {R"({"id":"5","a":"A"})", "A x %b x A "},
        // More values than markers: the surplus is left over.
        {R"({"id":"1","n":1,"m":2,"k":3})", "获得1 枚"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        JsonValue content = JsonValue::parseString(c.content);
        EXPECT_EQ(data()->formatMessageText(content), c.text);
    }
}

TEST_F(MessageTextsTest, BroadcastsUseTheirOwnTableWithoutItemNames)
{
    JsonValue item = JsonValue::parseString(R"({"id":3,"i":"100001"})");
    EXPECT_EQ(data()->formatBroadcastText(item), "100001 上线");
    EXPECT_EQ(item["id"], JsonValue("3"));
    JsonValue city = JsonValue::parseString(R"({"id":"10","p":"Oda","c":"Kiyosu"})");
    EXPECT_EQ(data()->formatBroadcastText(city), "Oda 占领了Kiyosu 城");
    JsonValue message = JsonValue::parseString(R"({"id":"10","p":"Oda"})");
    EXPECT_EQ(data()->formatMessageText(message), "");
}

TEST_F(MessageTextsTest, PlayerInfoTextsAndLanguage)
{
    EXPECT_EQ(data()->getPlayerInfoText("intro"), "欢迎");  // the first row of an id
    EXPECT_EQ(data()->getPlayerInfoText("rank"), "排名");
    EXPECT_EQ(data()->getPlayerInfoText("none"), "");
    data()->setLanguageSuffix("_jp");
    EXPECT_EQ(data()->getPlayerInfoText("rank"), "jp");
    JsonValue content = JsonValue::parseString(R"({"id":"1","n":5})");
    EXPECT_EQ(data()->formatMessageText(content), "jp");
}

TEST_F(MessageTextsTest, ItemNameRuleWithoutItems)
{
    ASSERT_TRUE(
        fixtures::writeJson(downloaded("json/item_base.json"), fixtures::dataTable("base", "base", {})));
    data()->loadDataTables();
    JsonValue content = JsonValue::parseString(R"({"id":"3","i":"100001","n":"x"})");
    EXPECT_EQ(data()->formatMessageText(content), "获得 和x。");
}

}  // namespace

namespace {

// The game's own message templates: every marker a template holds is filled
// when the content carries its key, so no player reads a raw "%sender".
TEST(GameMessageTemplates, EveryMarkerIsFilledFromTheContent)
{
    DatModule* data = DatModule::sharedDatModule();
    const JsonValue saved = data->_message;
    const std::string savedSuffix = data->getLanguageSuffix();
    data->setLanguageSuffix("_sc");
    ASSERT_TRUE(data->_message.loadFromFile(std::string(VM_SOURCE_DIR) + "/content/tables/message.json"));
    const std::string suffix = data->getLanguageSuffix();
    int markers = 0;
    for (const JsonValue& row :
        static_cast<const JsonValue&>(data->_message)["base"]["base"].arrayOrEmpty()) {
        const std::string text = row["data" + suffix].stringOrEmpty();
        JsonValue content;
        content["id"] = row["id"].stringOrEmpty();
        // Each marker's key: the ASCII letters after a "%".
        for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
            std::size_t end = at + 1;
            while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end])))
                ++end;
            content[text.substr(at + 1, end - at - 1)] = "织田信长";
            ++markers;
        }
        const std::string shown = data->formatMessageText(content);
        EXPECT_EQ(shown.find('%'), std::string::npos) << row["id"].stringOrEmpty() << ": " << shown;
        EXPECT_FALSE(shown.empty()) << row["id"].stringOrEmpty();
    }
    EXPECT_GE(markers, 4) << "the game's templates were not read";
    data->_message = saved;
    data->setLanguageSuffix(savedSuffix);
}

}  // namespace
