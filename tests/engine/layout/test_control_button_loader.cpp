// The button loader holds a button's layout while it applies the button's
// properties: a loaded button is laid out once, and ends exactly as when
// every property laid it out as it was set.
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCControlButtonLoader.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "engine/ui/CCScale9Sprite.h"
#include "tests/engine/layout/layout_test.h"
#include "tools/fixtures/Images.h"
#include "tools/fixtures/Plists.h"

using namespace engine;
using namespace engine::extension;
using layouttest::LayoutTest;

namespace {

// Counts the layouts it really runs, not those a hold only notes.
class CountedLayoutButton : public CCControlButton {
public:
    // The hold has to be taken before init(), which lays the button out itself; taken later, that
    // first layout would already be counted.
    static CountedLayoutButton* make(bool held)
    {
        CountedLayoutButton* button = new CountedLayoutButton();
        if (held)
            button->holdLayout();
        EXPECT_TRUE(button->init());
        button->autorelease();
        return button;
    }
    // The base is called in both cases: a held button needs it to note that a layout is due, and
    // only the counting depends on the hold.
    void layoutContents() override
    {
        if (!isLayoutHeld())
            ++layouts;
        CCControlButton::layoutContents();
    }
    int layouts = 0;
};

// The button loader making counted buttons, held as it holds its own; or
// applying the properties the way it did before it held the layout, each
// laying the button out at once.
class CountedButtonLoader : public CCControlButtonLoader {
public:
    explicit CountedButtonLoader(bool held) : m_held(held) { }
    // The qualified call in the second branch steps over the button loader's own readProperties
    // and runs the one below it, so the properties are read without the hold being managed.
    void readProperties(CCNode* node, CCNode* parent, CCBReader* reader) override
    {
        if (m_held)
            CCControlButtonLoader::readProperties(node, parent, reader);
        else
            CCControlLoader::readProperties(node, parent, reader);
    }

protected:
    // Must agree with readProperties, which is why one flag decides both: a button made held
    // relies on the button loader's reading to let the hold go, and the other path does not pass
    // through it.
    CCNode* createNode(CCNode*, CCBReader*) override { return CountedLayoutButton::make(m_held); }

private:
    bool m_held;
};

// Buttons as layouts write them: the game's own order, every state set,
// one disabled as it is read, one selected whose desired size comes before
// its backgrounds, one sized around its title.
const char* const kButtons[] = {
    R"({"type": "Position", "name": "position", "value": [100, 40]},
      {"type": "String", "name": "title|1", "value": "Collect"},
      {"type": "FloatScale", "name": "titleTTFSize|1", "value": 18},
      {"type": "Color3", "name": "titleColor|1", "value": [250, 240, 200]},
      {"type": "SpriteFrame", "name": "backgroundSpriteFrame|1", "value": ["ui.plist", "plate.png"]},
      {"type": "Size", "name": "preferedSize", "value": [120, 44]},
      {"type": "Point", "name": "labelAnchorPoint", "value": [0.5, 0.4]})",
    R"({"type": "Check", "name": "zoomOnTouchDown", "value": false},
      {"type": "String", "name": "title|1", "value": "OK"},
      {"type": "String", "name": "title|2", "value": "Pressed"},
      {"type": "String", "name": "title|3", "value": "Off"},
      {"type": "FontTTF", "name": "titleTTF|2", "value": "Serif"},
      {"type": "FloatScale", "name": "titleTTFSize|1", "value": 14},
      {"type": "FloatScale", "name": "titleTTFSize|2", "value": 9},
      {"type": "Color3", "name": "titleColor|1", "value": [10, 20, 30]},
      {"type": "Color3", "name": "titleColor|2", "value": [70, 80, 90]},
      {"type": "Color3", "name": "titleColor|3", "value": [40, 50, 60]},
      {"type": "Point", "name": "labelAnchorPoint", "value": [0.25, 0.75]},
      {"type": "SpriteFrame", "name": "backgroundSpriteFrame|1", "value": ["ui.plist", "plate.png"]},
      {"type": "SpriteFrame", "name": "backgroundSpriteFrame|2", "value": ["", "cyan.png"]},
      {"type": "SpriteFrame", "name": "backgroundSpriteFrame|3", "value": ["ui.plist", "plate.png"]},
      {"type": "Size", "name": "preferedSize", "value": [60, 30]})",
    R"({"type": "Check", "name": "visible", "value": true},
      {"type": "Check", "name": "enabled", "value": false},
      {"type": "String", "name": "title|1", "value": "Locked"},
      {"type": "FloatScale", "name": "titleTTFSize|1", "value": 16},
      {"type": "Color3", "name": "titleColor|1", "value": [255, 0, 0]},
      {"type": "Color3", "name": "titleColor|3", "value": [90, 90, 90]},
      {"type": "SpriteFrame", "name": "backgroundSpriteFrame|1", "value": ["ui.plist", "plate.png"]},
      {"type": "Size", "name": "preferedSize", "value": [90, 36]})",
    R"({"type": "Size", "name": "preferedSize", "value": [80, 0]},
      {"type": "Check", "name": "selected", "value": true},
      {"type": "String", "name": "title|1", "value": "Wide"},
      {"type": "FontTTF", "name": "titleTTF|1", "value": "Sans"},
      {"type": "FloatScale", "name": "titleTTFSize|1", "value": 20},
      {"type": "SpriteFrame", "name": "backgroundSpriteFrame|1", "value": ["", "cyan.png"]},
      {"type": "SpriteFrame", "name": "backgroundSpriteFrame|2", "value": ["ui.plist", "plate.png"]},
      {"type": "Color3", "name": "titleColor|1", "value": [1, 2, 3]})",
    R"({"type": "String", "name": "title|1", "value": "Around the title"},
      {"type": "String", "name": "title|3", "value": "-"},
      {"type": "Color3", "name": "titleColor|1", "value": [0, 128, 255]},
      {"type": "SpriteFrame", "name": "backgroundSpriteFrame|1", "value": ["", "cyan.png"]})",
};

// Takes labels and backgrounds alike by asking the node for each interface and leaving out the
// parts it does not have. A null node gives "none", so two buttons that both lack a node still
// compare equal.
std::string loadedNodeText(CCNode* node)
{
    if (!node)
        return "none";
    std::string text;
    // The null check is needed because building a std::string from a null pointer is undefined.
    if (CCLabelProtocol* label = dynamic_cast<CCLabelProtocol*>(node))
        text += std::string("\"") + (label->getString() ? label->getString() : "") + "\" ";
    if (CCRGBAProtocol* colour = dynamic_cast<CCRGBAProtocol*>(node)) {
        // The colour parts are bytes, but std::to_string turns them into numbers, so [250, 240,
        // 200] reads "rgb 250,240,200".
        const ccColor3B c = colour->getColor();
        text += "rgb " + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + " ";
    }
    const CCSize size = node->getContentSize();
    const CCPoint at = node->getPosition();
    const CCPoint anchor = node->getAnchorPoint();
    // Floats are written with six decimals, as in "120.000000x44.000000", so differences smaller
    // than that do not show in the comparison.
    return text + std::to_string(size.width) + "x" + std::to_string(size.height) + " at " +
        std::to_string(at.x) + "," + std::to_string(at.y) + " anchor " + std::to_string(anchor.x) + "," +
        std::to_string(anchor.y) + (node->isVisible() ? " shown" : " hidden");
}

// What the button shows and what each state holds, as one text to compare.
std::string loadedButtonText(CCControlButton* button)
{
    // Texts rather than pointers are compared because each load makes its own nodes; a failed
    // comparison then also prints which part differs.
    const CCSize size = button->getContentSize();
    std::string text = "button " + std::to_string(size.width) + "x" + std::to_string(size.height) +
        " title \"" + (button->shownTitle() ? button->shownTitle()->getString() : "(none)") + "\"\n  label " +
        loadedNodeText(button->titleNode()) + "\n  background " + loadedNodeText(button->backgroundNode()) +
        "\n";
    // Each state is described whether or not it is the one shown. "(shown)" is decided by pointer,
    // so it tells which state's node is on display even when two states look the same. Two nulls
    // are equal as well, so a missing node reads "none (shown)" when nothing is displayed.
    for (CCControl::ControlState state : {CCControl::Normal, CCControl::Pressed, CCControl::Disabled}) {
        text += "  state " + std::to_string(static_cast<int>(state)) + ": label " +
            loadedNodeText(button->stateTitleLabel(state)) +
            (button->stateTitleLabel(state) == button->titleNode() ? " (shown)" : "") + "\n    background " +
            loadedNodeText(button->stateBackground(state)) +
            (button->stateBackground(state) == button->backgroundNode() ? " (shown)" : "") + "\n";
    }
    return text;
}

// Puts every entry of kButtons into one layout file, so that each way of loading reads exactly the
// same input.
class ControlButtonLoaderTest : public LayoutTest {
protected:
    void SetUp() override
    {
        // The base must run first, as it starts the director and points the resource root at the
        // folder the files below are written to.
        LayoutTest::SetUp();
        // A fatal failure in the base only returns from the base's own function, so it has to be
        // checked for again here.
        if (HasFatalFailure())
            return;
        // A loose image file, used by the entries whose sheet name is empty.
        ASSERT_TRUE(
            fixtures::writePng(dir.file("cyan.png"), fixtures::Image::solid(12, 12, {0, 255, 255, 255})));
        ASSERT_TRUE(
            fixtures::writePng(dir.file("ui.png"), fixtures::Image::solid(32, 32, {255, 255, 0, 255})));
        // The frame lies inside the 32x32 sheet: from 2 it reaches 26 across and 20 down. Its
        // 24x18 size differs from the loose 12x12 image, so a mix-up of the two can show in the
        // sizes.
        fixtures::SheetFrame plate;
        plate.name = "plate.png";
        plate.x = 2;
        plate.y = 2;
        plate.width = 24;
        plate.height = 18;
        ASSERT_TRUE(fixtures::writePlist(dir.file("ui.plist"), fixtures::spriteSheet(2, {plate}, "ui.png")));

        // Entries are joined with a comma before each but the first. They keep the order of
        // kButtons, so index i in the test is entry i of the array.
        std::string children;
        for (const char* properties : kButtons)
            children += std::string(children.empty() ? "" : ",") +
                R"({"class": "CCControlButton", "properties": [)" + properties + "]}";
        write("buttons.ccbi", R"({"root": {"class": "CCLayer", "children": [)" + children + "]}}");
    }

    // The buttons of the file, loaded through the library given, or the
    // shared one.
    std::vector<CCControlButton*> loadButtons(CCNodeLoaderLibrary* library = nullptr)
    {
        // The pointers are borrowed from the loaded tree and nothing here retains them, so they
        // are for use within the running test only.
        std::vector<CCControlButton*> buttons;
        CCNode* root = load("buttons.ccbi", nullptr, CCSize(480, 320), nullptr, library);
        // The collected developer log is printed with the failure, as the null result alone gives
        // no reason.
        EXPECT_NE(root, nullptr) << allLines();
        if (!root)
            return buttons;
        // The macro supplies the loop and the push_back below is its body. A child of another
        // class is stored as null rather than skipped, which keeps the indexes in step; the test
        // checks for null.
        CCObject* child = nullptr;
        CCARRAY_FOREACH(root->getChildren(), child)
        buttons.push_back(dynamic_cast<CCControlButton*>(child));
        return buttons;
    }

    std::vector<CountedLayoutButton*> loadCountedButtons(bool held)
    {
        // A library of its own keeps the counted loader out of the shared one, which the test also
        // loads from for comparison.
        CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::create();
        CountedButtonLoader* loader = new CountedButtonLoader(held);
        loader->autorelease();
        // The counted loader has to remain in place after the standard ones are registered. If a
        // stock button loader replaced it, the casts below would give null and the test would stop
        // at its null checks.
        library->registerLoader("CCControlButton", loader);
        library->registerStandardLoaders();
        std::vector<CountedLayoutButton*> buttons;
        for (CCControlButton* button : loadButtons(library))
            buttons.push_back(dynamic_cast<CountedLayoutButton*>(button));
        return buttons;
    }
};

}  // namespace

TEST_F(ControlButtonLoaderTest, ALoadedButtonIsLaidOutOnceAndEndsAsWhenEverySetterLaidItOut)
{
    // The same file is loaded three times: counted with the hold, counted without it, and through
    // the shared library with the real loader. The unheld buttons are the reference the other two
    // are compared with.
    std::vector<CountedLayoutButton*> held = loadCountedButtons(true);
    std::vector<CountedLayoutButton*> unheld = loadCountedButtons(false);
    std::vector<CCControlButton*> shared = loadButtons();
    // These checks are fatal because the loop uses one index for all three lists.
    ASSERT_EQ(held.size(), std::size(kButtons));
    ASSERT_EQ(unheld.size(), std::size(kButtons));
    ASSERT_EQ(shared.size(), std::size(kButtons));
    for (size_t i = 0; i < held.size(); ++i) {
        // Adds the button's index to any failure below, since the five buttons share the same
        // checks.
        SCOPED_TRACE("button " + std::to_string(i));
        ASSERT_NE(held[i], nullptr);
        ASSERT_NE(unheld[i], nullptr);
        ASSERT_NE(shared[i], nullptr);
        // Once from its creation on, against once as it is made and again
        // for each property of the state it shows.
        EXPECT_EQ(held[i]->layouts, 1);
        // Only a lower bound, as the number of layouts depends on which properties each entry
        // sets.
        EXPECT_GT(unheld[i]->layouts, 2);
        // The real loader must let go of its hold by the end of the load, or later changes to the
        // button would only be noted.
        EXPECT_FALSE(shared[i]->isLayoutHeld());
        EXPECT_EQ(loadedButtonText(held[i]), loadedButtonText(unheld[i]));
        EXPECT_EQ(loadedButtonText(shared[i]), loadedButtonText(unheld[i]));
        // And state by state, as the player turns them.
        for (bool enabled : {!held[i]->isEnabledState(), held[i]->isEnabledState()}) {
            // Both values of the loop are worked out before its first pass, so the button is first
            // flipped and then put back. The one loaded disabled is enabled, then disabled again,
            // and the checks after the loop find it in its loaded state.
            held[i]->setEnabledState(enabled);
            unheld[i]->setEnabledState(enabled);
            EXPECT_EQ(loadedButtonText(held[i]), loadedButtonText(unheld[i])) << "enabled " << enabled;
        }
    }
    // The values reached the buttons at all.
    EXPECT_TRUE(held[0]->getContentSize().equals(CCSize(120, 44)));
    // Guards against both ways of loading agreeing only because neither applied anything: equal
    // texts alone would not show that.
    EXPECT_STREQ(held[0]->shownTitle()->getCString(), "Collect");
    // The green part of [250, 240, 200], the normal title colour of the first entry.
    EXPECT_EQ(dynamic_cast<CCRGBAProtocol*>(held[0]->titleNode())->getColor().g, 240);
    EXPECT_STREQ(held[2]->shownTitle()->getCString(), "Locked");
    // The third entry is disabled and gives a title only for the normal state, so "Locked" is
    // shown in the disabled state as well. Its colour tells the states apart: red is 90 from the
    // disabled colour, where the normal one would give 255.
    EXPECT_EQ(dynamic_cast<CCRGBAProtocol*>(held[2]->titleNode())->getColor().r, 90);
}
