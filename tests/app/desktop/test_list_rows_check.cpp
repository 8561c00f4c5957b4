// The panel check on the rows of a scrolling list: each row against the
// list's width (or height, for a list that scrolls sideways), in view or not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/CCLayer.h"
#include "engine/scene/CCNode.h"
#include "engine/sprites/CCSprite.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGVList.h"
#include "support/panel_kit.h"
#include "tools/fixtures/Images.h"
#include "tools/looks/PanelCheck.h"

using namespace engine;

namespace {

class ListRowsCheckTest : public vmtest::PanelTest { };

std::string listRowFaultLines(const std::vector<PanelFault>& faults)
{
    std::string text;
    for (const PanelFault& fault : faults)
        text += "  " + describeFault(fault) + "\n";
    return text;
}

// A row read into a list: one that fits its list is sound, in view or
// scrolled out of it; one that shows more than the list's width (a list
// that scrolls up and down) or height (one that scrolls sideways) is told,
// however small the row's own node.
TEST_F(ListRowsCheckTest, TellsARowThatShowsPastItsListsSides)
{
    ASSERT_TRUE(fixtures::writePng(dir.file("row.png"), fixtures::Image::solid(100, 80, {90, 60, 30, 255})));
    const struct {
        const char* what;
        bool sideways;
        float rowWidth;  // across the list: the picture's scale times 100
        int rows;  // the row looked at is the last; the list shows two
        const char* kind;  // "" for none
    } cases[] = {
        {"a row as wide as its list", false, 400, 1, ""},
        {"a row wider than its list", false, 560, 1, "row wider than its list"},
        {"a wide row scrolled out of view", false, 560, 6, "row wider than its list"},
        {"a narrow row scrolled out of view", false, 300, 6, ""},
        {"a sideways row taller than its list", true, 560, 1, "row taller than its list"},
        {"a sideways row as tall as its list", true, 400, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCLayer* panel = CCLayer::create();
        HGDragList* list = c.sideways ? static_cast<HGDragList*>(HGHList::create())
                                      : static_cast<HGDragList*>(HGVList::create());
        ASSERT_NE(list, nullptr);
        list->setContentSize(CCSize(400, 400));
        list->setPosition(CCPoint(280, 120));
        list->setClippingEnabled(true);
        panel->addChild(list);
        for (int r = 0; r < c.rows; ++r) {
            // Its picture centred on the list's middle line; a row of a list
            // that scrolls up and down has no width of its own.
            CCNode* row = CCNode::create();
            CCSprite* picture = CCSprite::create(dir.file("row.png").c_str());
            const float across = r + 1 == c.rows ? c.rowWidth / 100 : 1;
            picture->setScaleX(c.sideways ? 1 : across);
            picture->setScaleY(c.sideways ? across * 1.25f : 1);
            picture->setPosition(c.sideways ? CCPoint(50, 200) : CCPoint(200, 40));
            row->addChild(picture);
            row->setContentSize(c.sideways ? CCSize(100, 400) : CCSize(0, 200));
            if (c.sideways)
                static_cast<HGHList*>(list)->addItem(row);
            else
                static_cast<HGVList*>(list)->addItem(row);
        }
        run(panel);
        std::vector<std::string> kinds;
        const std::vector<PanelFault> faults = checkPanel(panel, CCSize(960, 640));
        for (const PanelFault& fault : faults)
            kinds.push_back(fault.kind);
        EXPECT_EQ(kinds, *c.kind ? std::vector<std::string> {c.kind} : std::vector<std::string> {})
            << listRowFaultLines(faults);
    }
}

}  // namespace
