// Texts a layout takes from the string table: "@<key>" on labels and on
// control button titles becomes the table's text as the panel is read.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/CCString.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/foundation/data/DatModule.h"
#include "support/panel_kit.h"
#include "tools/fixtures/Files.h"

using namespace engine;
using namespace engine::extension;

namespace {

class PanelTextsTest : public vmtest::PanelTest { };

std::string label(const std::string& handle, const std::string& text)
{
    return R"({"class": "CCLabelTTF", "handle": ")" + handle + R"(", "properties": [
        {"type": "Text", "name": "string", "value": ")" +
        text + R"("},
        {"type": "FloatScale", "name": "fontSize", "value": 20}]})";
}

TEST_F(PanelTextsTest, KeysBecomeTheTableTextsAndOtherTextsStay)
{
    DatModule::sharedDatModule()->_stringList = JsonBox::JsonValue::parseString(R"({"StringList": {"String": [
        {"ID": "globe_accpect", "string_sc": "确定"},
        {"ID": "ui_zoom", "string_sc": "缩放"}]}})");
    writePanel("texts.ccbi",
        R"({"root": {"class": "CCLayer", "children": [)" + label("key", "@globe_accpect") + ", " +
            label("missing", "@no_such_key") + ", " + label("mail", "@ home") + ", " +
            label("plain", "Lv.1") + R"(,
        {"class": "CCControlButton", "handle": "button", "properties": [
          {"type": "String", "name": "title|1", "value": "@ui_zoom"},
          {"type": "String", "name": "title|3", "value": "@globe_accpect"},
          {"type": "FloatScale", "name": "titleTTFSize|1", "value": 16}]}]}})");
    ASSERT_NE(loadPanel("texts.ccbi"), nullptr) << allLines();

    const struct {
        const char* handle;
        const char* shown;
    } cases[] = {{"key", "确定"}, {"missing", "@no_such_key"}, {"mail", "@ home"}, {"plain", "Lv.1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handle);
        CCLabelTTF* text = member<CCLabelTTF>(c.handle);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text->getString(), c.shown);
    }
    // A key the table lacks stays in sight and is told.
    EXPECT_EQ(countLines("no string for \"no_such_key\""), 1u) << allLines();

    CCControlButton* button = member<CCControlButton>("button");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->shownTitle(), nullptr);
    EXPECT_STREQ(button->shownTitle()->getCString(), "缩放");
    EXPECT_STREQ(button->stateTitle(CCControl::Pressed)->getCString(), "缩放");
    auto* title = dynamic_cast<CCLabelTTF*>(button->titleNode());
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->getString(), "缩放");
    // Every state retitled, and the button let go once they were.
    EXPECT_STREQ(button->stateTitle(CCControl::Disabled)->getCString(), "确定");
    EXPECT_FALSE(button->isLayoutHeld());
    button->setEnabledState(false);
    EXPECT_STREQ(title->getString(), "确定");
}

// The title's captions are read before anything has read the string
// table (the title reads it as it enters): the first text asked reads it.
TEST_F(PanelTextsTest, APanelReadBeforeTheTableWasLoadedStillFindsItsTexts)
{
    ASSERT_TRUE(fixtures::writeFile(dir.file("json/stringlist.json"),
        R"({"StringList": {"String": [{"ID": "ui_start", "string_sc": "开始"}]}})"));
    writePanel(
        "early.ccbi", R"({"root": {"class": "CCLayer", "children": [)" + label("start", "@ui_start") + "]}}");
    ASSERT_NE(loadPanel("early.ccbi"), nullptr) << allLines();
    CCLabelTTF* text = member<CCLabelTTF>("start");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->getString(), "开始");
    EXPECT_EQ(countLines("no string for"), 0u) << allLines();
}

}  // namespace
