// The game's layouts as a player reads them. A menu item showing a plain
// button picture (a picture drawn as a button with no text of its own)
// carries a caption, and a caption is something a player can read in the
// game's language: a string-table key with a row, a label the panel fills
// from its data, or text of its own that is not an English stand-in ("set",
// "card", "FAQ"); the names of the services a player logs in with stand.
// And a text laid on a plain coloured picture (a field, a note, a box) is
// written in a colour that stands out from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "game/foundation/json/JsonBox.h"
#include "tools/looks/PanelLooks.h"

using JsonBox::JsonValue;
namespace fs = std::filesystem;

namespace {

struct Label {
    float x = 0, y = 0;
    std::string text;
    bool filledByPanel = false;  // bound to a member or tagged: the panel writes it
};

// The pictures drawn as a button without a text of their own.
std::set<std::string> plainButtonPictures()
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(std::string(VM_SOURCE_DIR) + "/content/images")) {
        JsonValue images;
        if (entry.path().extension() != ".json" || !images.loadFromFile(entry.path().string()))
            continue;
        for (const JsonValue& image : static_cast<const JsonValue&>(images)["images"].arrayOrEmpty())
            if (image["art"].stringOrEmpty() == "button" && image["label"].stringOrEmpty().empty())
                names.insert(image["name"].stringOrEmpty());
    }
    return names;
}

struct Button {
    float x = 0, y = 0;
    std::string picture, selector;
    std::vector<Label> ownLabels;  // labels that are the button's children
};

std::map<std::string, std::string> stringRows()
{
    JsonValue table;
    EXPECT_TRUE(table.loadFromFile(std::string(VM_SOURCE_DIR) + "/content/tables/stringlist.json"));
    std::map<std::string, std::string> rows;
    for (const JsonValue& row : static_cast<const JsonValue&>(table)["StringList"]["String"].arrayOrEmpty())
        rows[row["ID"].stringOrEmpty()] = row["string_sc"].stringOrEmpty();
    return rows;
}

const JsonValue* property(const JsonValue& node, const char* name)
{
    for (const JsonValue& entry : node["properties"].arrayOrEmpty())
        if (entry["name"].stringOrEmpty() == name)
            return &entry["value"];
    return nullptr;
}

float coordinate(const JsonValue* pair, std::size_t i)
{
    if (!pair || pair->arrayOrEmpty().size() <= i)
        return 0;
    const JsonValue& value = (*pair)[i];
    return value.holdsDouble() ? static_cast<float>(value.doubleOrZero())
                               : static_cast<float>(value.intOrZero());
}

Label labelOf(const JsonValue& node, float x, float y)
{
    Label label;
    label.x = x;
    label.y = y;
    if (const JsonValue* text = property(node, "string"))
        label.text = text->stringOrEmpty();
    label.filledByPanel = !node["member"].stringOrEmpty().empty() || property(node, "tag") != nullptr;
    return label;
}

bool isLabel(const JsonValue& node)
{
    const std::string kind = node["class"].stringOrEmpty();
    return kind == "CCLabelTTF" || kind == "CCLabelBMFont";
}

// The type of a position given in hundredths of the parent's size.
constexpr int kPercentPosition = 4;

// Positions add up along the tree: the layouts place children in their
// parent's points (or in hundredths of its size; a root fills the 960 × 640
// design), and the buttons and captions compared here share parents without
// scaling.
void collect(const JsonValue& node, float ox, float oy, float width, float height,
    const std::set<std::string>& plain, std::vector<Button>& buttons, std::vector<Label>& labels)
{
    float x = ox, y = oy;
    for (const JsonValue& entry : node["properties"].arrayOrEmpty()) {
        if (entry["name"].stringOrEmpty() != "position")
            continue;
        const bool percent = entry["positionType"].intOrZero() == kPercentPosition;
        x += coordinate(&entry["value"], 0) * (percent ? width / 100 : 1);
        y += coordinate(&entry["value"], 1) * (percent ? height / 100 : 1);
    }
    const JsonValue* size = property(node, "contentSize");
    const float ownWidth = size ? coordinate(size, 0) : 0, ownHeight = size ? coordinate(size, 1) : 0;
    if (node["class"].stringOrEmpty() == "CCMenuItemImage") {
        const JsonValue* picture = property(node, "normalSpriteFrame");
        const std::string file = picture ? (*picture)[1].stringOrEmpty() : std::string();
        if (plain.count(file)) {
            Button button;
            button.x = x;
            button.y = y;
            button.picture = file;
            if (const JsonValue* block = property(node, "block"))
                button.selector = (*block)["selector"].stringOrEmpty();
            for (const JsonValue& child : node["children"].arrayOrEmpty())
                if (isLabel(child))
                    button.ownLabels.push_back(labelOf(child, x, y));
            buttons.push_back(button);
        }
    }
    if (isLabel(node))
        labels.push_back(labelOf(node, x, y));
    for (const JsonValue& child : node["children"].arrayOrEmpty())
        collect(child, x, y, ownWidth, ownHeight, plain, buttons, labels);
}

// What a player reads on the label; empty when it says nothing readable.
bool readable(const Label& label, const std::map<std::string, std::string>& rows)
{
    if (label.filledByPanel)
        return true;
    if (label.text.rfind('@', 0) == 0) {
        const auto row = rows.find(label.text.substr(1));
        return row != rows.end() && !row->second.empty();
    }
    static const std::regex standIn("[A-Za-z0-9 .]*");
    return label.text == "Facebook" || label.text == "360" || !std::regex_match(label.text, standIn);
}

TEST(LayoutCaptions, EveryPlainButtonSaysWhatItDoesInTheGamesLanguage)
{
    const std::map<std::string, std::string> rows = stringRows();
    const std::set<std::string> plain = plainButtonPictures();
    ASSERT_GT(plain.size(), 10u) << "the picture descriptions were not found";
    int buttonsSeen = 0;
    for (const auto& entry :
        fs::recursive_directory_iterator(std::string(VM_SOURCE_DIR) + "/content/layouts")) {
        if (entry.path().extension() != ".json")
            continue;
        JsonValue layout;
        ASSERT_TRUE(layout.loadFromFile(entry.path().string())) << entry.path();
        std::vector<Button> buttons;
        std::vector<Label> labels;
        const JsonValue& root = static_cast<const JsonValue&>(layout)["root"];
        for (const JsonValue& child : root["children"].arrayOrEmpty())
            collect(child, 0, 0, 960, 640, plain, buttons, labels);
        for (const Button& button : buttons) {
            ++buttonsSeen;
            // A caption is a child label, or a label laid over the button's
            // middle (the smallest plain button is 80 × 40 points).
            std::vector<Label> captions = button.ownLabels;
            for (const Label& label : labels)
                if (std::abs(label.x - button.x) <= 40 && std::abs(label.y - button.y) <= 20)
                    captions.push_back(label);
            bool said = false;
            std::string seen;
            for (const Label& caption : captions) {
                said = said || readable(caption, rows);
                seen += " \"" + caption.text + "\"";
            }
            EXPECT_TRUE(said) << entry.path().filename().string() << ": the button of \"" << button.selector
                              << "\" (" << button.picture << ") has no readable caption;"
                              << (seen.empty() ? " none" : seen);
        }
    }
    EXPECT_GT(buttonsSeen, 100) << "the layouts were not found";
}

// Every described picture: its size, and for a frame drawn in one colour
// ("rrggbb", not an outline) that colour.
struct Picture {
    float width = 0, height = 0;
    std::string plainColour;  // empty: not one plain colour
};

std::map<std::string, Picture> describedPictures()
{
    std::map<std::string, Picture> pictures;
    for (const auto& entry : fs::directory_iterator(std::string(VM_SOURCE_DIR) + "/content/images")) {
        JsonValue images;
        if (entry.path().extension() != ".json" || !images.loadFromFile(entry.path().string()))
            continue;
        for (const JsonValue& image : static_cast<const JsonValue&>(images)["images"].arrayOrEmpty()) {
            Picture picture;
            picture.width = static_cast<float>(image["size"][0].intOrZero());
            picture.height = static_cast<float>(image["size"][1].intOrZero());
            const std::string colour = image["colour"].stringOrEmpty();
            if (image["art"].stringOrEmpty() == "frame" && image["style"].stringOrEmpty() != "outline" &&
                colour.size() == 6)
                picture.plainColour = colour;
            pictures[image["name"].stringOrEmpty()] = picture;
        }
    }
    return pictures;
}

struct Unreadable {
    std::string file, text, picture;
    double ratio;
};

struct Placed {
    float x, y;
    std::string name;
    bool hidden;  // shown by the panel's code, with what it holds
};

bool hidden(const JsonValue& node)
{
    const JsonValue* visible = property(node, "visible");
    return visible && visible->holdsBool() && !visible->boolOrFalse();
}

bool inPoints(const JsonValue& node)
{
    for (const JsonValue& entry : node["properties"].arrayOrEmpty())
        if (entry["name"].stringOrEmpty() == "position" && entry["positionType"].intOrZero() != 0)
            return false;
    return property(node, "anchorPoint") == nullptr;  // centred, as pictures are by default
}

bool shownInPoints(const JsonValue& node)
{
    return !hidden(node) && inPoints(node);
}

// In each group, a label stands on the last picture drawn before it (a
// sprite, or a menu item of a menu, a plain one or a list row's) whose box
// holds the label's anchor; when that picture is a plain colour, the text
// must stand out from it. A hidden menu's pictures count under a hidden
// label: the code that shows one shows the other (a caption and its button).
void findUnreadable(const JsonValue& node, const std::string& file,
    const std::map<std::string, Picture>& pictures, std::vector<Unreadable>& found)
{
    std::vector<Placed> drawn;
    auto add = [&](const JsonValue& child, const char* frameProperty, float ox, float oy, bool inHidden) {
        const JsonValue* frame = property(child, frameProperty);
        const JsonValue* position = property(child, "position");
        const std::string name = frame ? (*frame)[1].stringOrEmpty() : std::string();
        if (position && pictures.count(name) && shownInPoints(child))
            drawn.push_back({ox + coordinate(position, 0), oy + coordinate(position, 1), name, inHidden});
    };
    for (const JsonValue& child : node["children"].arrayOrEmpty()) {
        const std::string kind = child["class"].stringOrEmpty();
        const JsonValue* position = property(child, "position");
        if (kind == "CCSprite") {
            add(child, "displayFrame", 0, 0, false);
        } else if ((kind == "CCMenu" || kind == "HGMenu") && position && inPoints(child)) {
            for (const JsonValue& item : child["children"].arrayOrEmpty())
                add(item, "normalSpriteFrame", coordinate(position, 0), coordinate(position, 1),
                    hidden(child));
        } else if (isLabel(child) && position) {
            const float x = coordinate(position, 0), y = coordinate(position, 1);
            for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
                if (it->hidden && !hidden(child))
                    continue;
                const Picture& picture = pictures.at(it->name);
                if (std::abs(x - it->x) > picture.width / 2 || std::abs(y - it->y) > picture.height / 2)
                    continue;
                if (!picture.plainColour.empty()) {
                    const JsonValue* colour = property(child, "color");
                    const int r = colour ? (*colour)[0].intOrZero() : 255;
                    const int g = colour ? (*colour)[1].intOrZero() : 255;
                    const int b = colour ? (*colour)[2].intOrZero() : 255;
                    const std::string& back = picture.plainColour;
                    const double ratio = contrastRatio(engine::ccc3(r, g, b),
                        engine::ccc3(std::stoi(back.substr(0, 2), nullptr, 16),
                            std::stoi(back.substr(2, 2), nullptr, 16),
                            std::stoi(back.substr(4, 2), nullptr, 16)));
                    // A plain grey is a greyed-out text, meant to read faintly
                    // (the game's own check allows it less).
                    const bool greyed = r == g && g == b && r >= kGreyedTints[0] && r <= kGreyedTints[1];
                    if (ratio < (greyed ? kLeastGreyedContrast : 3.0))
                        found.push_back({file, labelOf(child, 0, 0).text, it->name, ratio});
                }
                break;
            }
        }
        findUnreadable(child, file, pictures, found);
    }
}

TEST(LayoutCaptions, TextOnAPlainPictureStandsOutFromIt)
{
    const std::map<std::string, Picture> pictures = describedPictures();
    ASSERT_GT(pictures.size(), 10u) << "the picture descriptions were not found";
    std::vector<Unreadable> found;
    for (const auto& entry :
        fs::recursive_directory_iterator(std::string(VM_SOURCE_DIR) + "/content/layouts")) {
        JsonValue layout;
        if (entry.path().extension() != ".json")
            continue;
        ASSERT_TRUE(layout.loadFromFile(entry.path().string())) << entry.path();
        findUnreadable(
            static_cast<const JsonValue&>(layout)["root"], entry.path().filename().string(), pictures, found);
    }
    for (const Unreadable& text : found)
        ADD_FAILURE() << text.file << ": \"" << text.text << "\" on " << text.picture << " has a contrast of "
                      << text.ratio << " (3 at least, 1.4 for a plain grey)";
}

}  // namespace
