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
#include <set>
#include <regex>
#include <string>
#include <vector>

#include "game/foundation/json/JsonBox.h"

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
    for (const JsonValue& row :
        static_cast<const JsonValue&>(table)["StringList"]["String"].arrayOrEmpty())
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
    return value.holdsDouble() ? static_cast<float>(value.doubleOrZero()) : static_cast<float>(value.intOrZero());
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
    return label.text == "Facebook" || !std::regex_match(label.text, standIn);
}

TEST(LayoutCaptions, EveryPlainButtonSaysWhatItDoesInTheGamesLanguage)
{
    const std::map<std::string, std::string> rows = stringRows();
    const std::set<std::string> plain = plainButtonPictures();
    ASSERT_GT(plain.size(), 10u) << "the picture descriptions were not found";
    int buttonsSeen = 0;
    for (const auto& entry : fs::recursive_directory_iterator(std::string(VM_SOURCE_DIR) + "/content/layouts")) {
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

// The plain coloured pictures: frames drawn in one colour ("rrggbb").
std::map<std::string, std::string> framePictureColours()
{
    std::map<std::string, std::string> colours;
    for (const auto& entry : fs::directory_iterator(std::string(VM_SOURCE_DIR) + "/content/images")) {
        JsonValue images;
        if (entry.path().extension() != ".json" || !images.loadFromFile(entry.path().string()))
            continue;
        for (const JsonValue& image : static_cast<const JsonValue&>(images)["images"].arrayOrEmpty()) {
            const std::string colour = image["colour"].stringOrEmpty();
            if (image["art"].stringOrEmpty() == "frame" && colour.size() == 6)
                colours[image["name"].stringOrEmpty()] = colour;
        }
    }
    return colours;
}

// The relative luminance of a colour, and the contrast of two.
double luminance(int r, int g, int b)
{
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

double contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

struct Unreadable {
    std::string file, text, picture;
    double ratio;
};

// Labels of a group laid on the middle of a picture drawn before them in
// the same group: the last such picture is what the text stands on.
void findUnreadable(const JsonValue& node, const std::string& file, const std::map<std::string, std::string>& colours,
    std::vector<Unreadable>& found)
{
    std::vector<std::pair<const JsonValue*, std::string>> pictures;  // position, picture
    for (const JsonValue& child : node["children"].arrayOrEmpty()) {
        const JsonValue* position = property(child, "position");
        if (child["class"].stringOrEmpty() == "CCSprite") {
            const JsonValue* frame = property(child, "displayFrame");
            const std::string name = frame ? (*frame)[1].stringOrEmpty() : std::string();
            if (position && colours.count(name))
                pictures.emplace_back(position, name);
        } else if (isLabel(child) && position) {
            const Label label = labelOf(child, 0, 0);
            for (auto it = pictures.rbegin(); it != pictures.rend(); ++it) {
                if (coordinate(it->first, 0) != coordinate(position, 0) ||
                    coordinate(it->first, 1) != coordinate(position, 1))
                    continue;
                const JsonValue* colour = property(child, "color");
                const int r = colour ? (*colour)[0].intOrZero() : 255;
                const int g = colour ? (*colour)[1].intOrZero() : 255;
                const int b = colour ? (*colour)[2].intOrZero() : 255;
                const std::string back = colours.at(it->second);
                const double ratio = contrast(luminance(r, g, b),
                    luminance(std::stoi(back.substr(0, 2), nullptr, 16), std::stoi(back.substr(2, 2), nullptr, 16),
                        std::stoi(back.substr(4, 2), nullptr, 16)));
                if (ratio < 3.0)
                    found.push_back({file, label.text, it->second, ratio});
                break;
            }
        }
        findUnreadable(child, file, colours, found);
    }
}

TEST(LayoutCaptions, TextOnAPlainPictureStandsOutFromIt)
{
    const std::map<std::string, std::string> colours = framePictureColours();
    ASSERT_GT(colours.size(), 10u) << "the picture descriptions were not found";
    std::vector<Unreadable> found;
    for (const auto& entry : fs::recursive_directory_iterator(std::string(VM_SOURCE_DIR) + "/content/layouts")) {
        JsonValue layout;
        if (entry.path().extension() != ".json")
            continue;
        ASSERT_TRUE(layout.loadFromFile(entry.path().string())) << entry.path();
        findUnreadable(static_cast<const JsonValue&>(layout)["root"], entry.path().filename().string(), colours, found);
    }
    for (const Unreadable& text : found)
        ADD_FAILURE() << text.file << ": \"" << text.text << "\" on " << text.picture << " has a contrast of "
                      << text.ratio << " (3 at least)";
}

}  // namespace
