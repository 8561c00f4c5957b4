#include "tools/looks/PanelLooks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <regex>

#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCImage.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/render/CCProtocols.h"
#include "engine/scene/CCActionManager.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControl.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/lists/HGDragList.h"
#include "game/ui/lists/HGHPages.h"
#include "game/ui/panels/PanelNodes.h"
#include "game/ui/text/HGNativeTextField.h"
#include "game/ui/text/HGNativeTextView.h"
#include "tools/looks/PanelTouches.h"
#include "tools/looks/ScenePicture.h"

using namespace engine;
using namespace panelcheck;

namespace {

// A pixel a text draws differs from what lies under it by more than this in
// one of its channels; a text shows in an area where it draws this many.
constexpr int kShownDifference = 8;
constexpr int kShownPixels = 4;

// A colour channel's share of the light, sRGB undone.
double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(int r, int g, int b)
{
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

double ratioOf(double la, double lb)
{
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

CCRect intersection(const CCRect& a, const CCRect& b)
{
    const float left = std::max(a.getMinX(), b.getMinX());
    const float bottom = std::max(a.getMinY(), b.getMinY());
    const float right = std::min(a.getMaxX(), b.getMaxX());
    const float top = std::min(a.getMaxY(), b.getMaxY());
    return CCRect(left, bottom, std::max(0.0f, right - left), std::max(0.0f, top - bottom));
}

bool under(CCNode* node, CCNode* ancestor)
{
    return isUnder(node, ancestor);
}

std::string twoPlaces(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

struct Text {
    CCNode* node;
    std::string string;
    std::string path;
    CCRect shown;  // the part of its box the screen and its windows let through
};

struct Field {
    HGNativeTextInput* input;
    HGTextOverlay* overlay;
    std::string path;
    CCRect shown;
};

class LookChecker {
public:
    LookChecker(CCNode* panel, const CCSize& screen)
        : m_panel(panel), m_screen(0, 0, screen.width, screen.height)
    { }

    void run(const PanelLookOptions& options)
    {
        collect(m_panel, m_screen);
        checkMarkers();
        ScenePicture drawn;
        ScenePicture behind;
        const bool pictured = drawn.draw();
        checkOverlaps(pictured ? &drawn : nullptr);
        if (pictured) {
            for (Text& text : m_texts)
                text.node->setVisible(false);
            const bool hidden = behind.draw();
            for (Text& text : m_texts)
                text.node->setVisible(true);
            if (hidden)
                checkContrast(drawn, behind);
            checkFields(drawn);
        }
        if (options.modal)
            checkTapsHeld();
        checkListsFollowDrags();
        if (options.focusFields)
            checkFocus();
    }

    std::vector<PanelFault> faults;

private:
    void tell(const char* kind, const std::string& path, const std::string& detail)
    {
        faults.push_back(PanelFault {kind, path, detail});
    }

    // The shown texts and fields, and the panel's pictures, walked as the
    // panel is drawn.
    void collect(CCNode* node, CCRect window)
    {
        if (!node->isVisible())
            return;
        const CCRect box = screenBox(node);
        if (hasSize(node) && !touches(box, window))
            return;
        const char* string = panelcheck::textOf(node);
        auto* rgba = dynamic_cast<CCRGBAProtocol*>(node);
        if (string && !blank(string) && (!rgba || rgba->getOpacity() > 0)) {
            const CCRect shown = intersection(box, window);
            if (shown.size.width > 1 && shown.size.height > 1)
                m_texts.push_back({node, string, panelNodePath(m_panel, node), shown});
        }
        if (auto* input = dynamic_cast<HGNativeTextInput*>(node)) {
            HGTextOverlay* overlay = nullptr;
            if (auto* field = dynamic_cast<HGNativeTextField*>(node))
                overlay = field->getNativeField();
            else if (auto* view = dynamic_cast<HGNativeTextView*>(node))
                overlay = view->getNativeView();
            const CCRect shown = intersection(box, window);
            if (overlay && shown.size.width > 1 && shown.size.height > 1)
                m_fields.push_back({input, overlay, panelNodePath(m_panel, node), shown});
        }
        if (isPicture(node) && area(box) > area(m_largest)) {
            m_largest = box;
            if (area(box) < area(m_screen) && area(box) > area(m_frame))
                m_frame = box;
        }
        if (clipsChildren(node))
            window = intersection(window, box);
        for (CCNode* child : drawnChildren(node))
            collect(child, window);
    }

    void checkMarkers()
    {
        for (const Text& text : m_texts) {
            const std::vector<std::string> markers = unfilledMarkers(text.string);
            if (markers.empty())
                continue;
            std::string list;
            for (const std::string& marker : markers)
                list += (list.empty() ? "" : ", ") + marker;
            tell("text shows a marker", text.path, "\"" + text.string + "\" shows " + list);
        }
    }

    // Where a text's lines are drawn: a label with a box of its own has
    // its lines placed in the box as its alignment says.
    static CCRect linesOf(const Text& text)
    {
        auto* label = dynamic_cast<CCLabelTTF*>(text.node);
        const CCRect box = screenBox(text.node);
        if (!label || (label->getDimensions().width <= 0 && label->getDimensions().height <= 0))
            return box;
        const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
        const CCSize dimensions = label->getDimensions();
        const int width = dimensions.width > 0 ? static_cast<int>(std::lround(dimensions.width * scale)) : 0;
        CCImage* image = new CCImage();
        const bool measured = image->initWithText(label->getString(), width, 0, CCImage::kAlignTopLeft,
            label->getFontName(), static_cast<int>(std::lround(label->getFontSize() * scale)));
        const float needWidth = measured ? image->getPixelWidth() / scale : box.size.width;
        const float needHeight = measured ? image->getPixelHeight() / scale : box.size.height;
        image->release();
        // The box's share of the node's scale: the lines scale with it.
        const float sx = box.size.width / std::max(1.0f, label->getContentSize().width);
        const float sy = box.size.height / std::max(1.0f, label->getContentSize().height);
        const float w = std::min(box.size.width, needWidth * sx);
        const float h = std::min(box.size.height, needHeight * sy);
        float x = box.getMinX();
        if (label->getHorizontalAlignment() == kCCTextAlignmentCenter)
            x += (box.size.width - w) / 2;
        else if (label->getHorizontalAlignment() == kCCTextAlignmentRight)
            x += box.size.width - w;
        float y = box.getMaxY() - h;
        if (label->getVerticalAlignment() == kCCVerticalTextAlignmentCenter)
            y = box.getMinY() + (box.size.height - h) / 2;
        else if (label->getVerticalAlignment() == kCCVerticalTextAlignmentBottom)
            y = box.getMinY();
        return CCRect(x, y, w, h);
    }

    // Two texts whose lines cross are told when each of them shows in the
    // crossing: a text under an opaque picture drawn after it (an item's
    // board opened over a list) is not seen there, whatever the fonts make
    // of its lines. Without a picture of the scene every crossing is told.
    void checkOverlaps(const ScenePicture* drawn)
    {
        std::vector<CCRect> lines(m_texts.size());
        std::vector<bool> measured(m_texts.size(), false);
        auto linesAt = [&](std::size_t i) {
            if (!measured[i]) {
                lines[i] = intersection(linesOf(m_texts[i]), m_texts[i].shown);
                measured[i] = true;
            }
            return lines[i];
        };
        for (std::size_t i = 0; i < m_texts.size(); ++i)
            for (std::size_t j = i + 1; j < m_texts.size(); ++j) {
                const Text& a = m_texts[i];
                const Text& b = m_texts[j];
                if (a.string == b.string || !touches(a.shown, b.shown) || under(a.node, b.node) ||
                    under(b.node, a.node))
                    continue;
                const CCRect la = linesAt(i);
                const CCRect lb = linesAt(j);
                const CCRect both = intersection(la, lb);
                const float smaller = std::min(area(la), area(lb));
                if (both.size.width <= 2 || both.size.height <= 2 || smaller <= 0 || area(both) < smaller / 5)
                    continue;
                if (drawn && (!showsIn(*drawn, i, both) || !showsIn(*drawn, j, both)))
                    continue;
                tell("labels overlap", a.path,
                    "\"" + a.string + "\" " + formatRect(la) + " and \"" + b.string + "\" " + formatRect(lb) +
                        " at " + b.path);
            }
    }

    // Where the text `i` shows in the drawn scene: the pixels of its box
    // that change when it alone is hidden. Found once a text.
    struct Showing {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        std::vector<bool> changed;  // row by row from (x0, y0)
        bool pictured = false;  // the scene could be drawn without the text
    };

    // Whether the text `i` shows (kShownPixels or more of its pixels) in
    // `area` of the screen.
    bool showsIn(const ScenePicture& drawn, std::size_t i, const CCRect& area)
    {
        auto known = m_showing.find(i);
        if (known == m_showing.end()) {
            Showing showing;
            drawn.span(m_texts[i].shown, showing.x0, showing.y0, showing.x1, showing.y1);
            CCNode* node = m_texts[i].node;
            ScenePicture without;
            node->setVisible(false);
            showing.pictured =
                without.draw() && without.width == drawn.width && without.height == drawn.height;
            node->setVisible(true);
            if (showing.pictured) {
                const int across = showing.x1 - showing.x0;
                showing.changed.assign(static_cast<std::size_t>(across) * (showing.y1 - showing.y0), false);
                for (int y = showing.y0; y < showing.y1; ++y)
                    for (int x = showing.x0; x < showing.x1; ++x) {
                        const uint8_t* f = drawn.at(x, y);
                        const uint8_t* w = without.at(x, y);
                        const int d =
                            std::max({std::abs(f[0] - w[0]), std::abs(f[1] - w[1]), std::abs(f[2] - w[2])});
                        showing
                            .changed[static_cast<std::size_t>(y - showing.y0) * across + (x - showing.x0)] =
                            d > kShownDifference;
                    }
            }
            known = m_showing.emplace(i, std::move(showing)).first;
        }
        const Showing& showing = known->second;
        if (!showing.pictured)
            return true;
        int x0, y0, x1, y1;
        drawn.span(area, x0, y0, x1, y1);
        const int across = showing.x1 - showing.x0;
        int shown = 0;
        for (int y = std::max(y0, showing.y0); y < std::min(y1, showing.y1); ++y)
            for (int x = std::max(x0, showing.x0); x < std::min(x1, showing.x1); ++x)
                if (showing.changed[static_cast<std::size_t>(y - showing.y0) * across + (x - showing.x0)] &&
                    ++shown >= kShownPixels)
                    return true;
        return false;
    }

    void checkContrast(const ScenePicture& drawn, const ScenePicture& behind)
    {
        for (const Text& text : m_texts) {
            int x0, y0, x1, y1;
            drawn.span(text.shown, x0, y0, x1, y1);
            std::vector<double> ratios;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const uint8_t* f = drawn.at(x, y);
                    const uint8_t* b = behind.at(x, y);
                    const int d =
                        std::max({std::abs(f[0] - b[0]), std::abs(f[1] - b[1]), std::abs(f[2] - b[2])});
                    if (d > kShownDifference)
                        ratios.push_back(ratioOf(luminance(f[0], f[1], f[2]), luminance(b[0], b[1], b[2])));
                }
            double ratio;
            std::string how;
            if (ratios.size() >= static_cast<std::size_t>(kShownPixels)) {
                // The strongest tenth: the cores of the strokes, or the
                // outline that sets them off.
                const std::size_t at = ratios.size() * 9 / 10;
                std::nth_element(ratios.begin(), ratios.begin() + at, ratios.end());
                ratio = ratios[at];
                how = "drawn";
            } else {
                // Nothing drawn: the text's colour says whether it is lost
                // in what lies under it, unless a picture drawn after it
                // covers it (an item's board opened over a list).
                auto* rgba = dynamic_cast<CCRGBAProtocol*>(text.node);
                if (!rgba || coveredLater(text))
                    continue;
                const ccColor3B ground = behind.mean(text.shown);
                ratio = contrastRatio(rgba->getColor(), ground);
                how = "not seen";
            }
            const double least = greyedOut(text.node) ? kLeastGreyedContrast : kLeastContrast;
            if (ratio < least)
                tell("text blends into its background", text.path,
                    "\"" + text.string + "\" " + how + " at a contrast of " + twoPlaces(ratio) + " (least " +
                        twoPlaces(least) + ")");
        }
    }

    // Whether a picture drawn after the text covers all of what shows of it.
    bool coveredLater(const Text& text)
    {
        if (m_drawn.empty()) {
            CCScene* scene = CCDirector::sharedDirector()->getRunningScene();
            if (scene)
                walkDrawn(scene, CCRect(-1e6f, -1e6f, 2e6f, 2e6f));
        }
        bool after = false;
        for (const Drawn& drawn : m_drawn) {
            if (drawn.node == text.node)
                after = true;
            else if (after && isPicture(drawn.node) && inside(text.shown, drawn.shown))
                return true;
        }
        return false;
    }

    // The running scene's shown nodes in the order they are drawn (children
    // below zero before their parent), each with the part of its box its
    // windows let through.
    void walkDrawn(CCNode* node, CCRect window)
    {
        if (!node->isVisible())
            return;
        const CCRect box = screenBox(node);
        const CCRect inner = clipsChildren(node) ? intersection(window, box) : window;
        const std::vector<CCNode*> children = drawnChildren(node);
        auto child = children.begin();
        for (; child != children.end() && (*child)->getZOrder() < 0; ++child)
            walkDrawn(*child, inner);
        m_drawn.push_back({node, intersection(box, window)});
        for (; child != children.end(); ++child)
            walkDrawn(*child, inner);
    }

    // A text tinted a plain grey is greyed out on purpose (a locked skill, a
    // samurai the player lacks): it says "not now", and asks less contrast.
    static bool greyedOut(CCNode* node)
    {
        auto* rgba = dynamic_cast<CCRGBAProtocol*>(node);
        if (!rgba)
            return false;
        const ccColor3B c = rgba->getColor();
        return c.r == c.g && c.g == c.b && c.r >= kGreyedTints[0] && c.r <= kGreyedTints[1];
    }

    void checkFields(const ScenePicture& drawn)
    {
        for (const Field& field : m_fields) {
            const ccColor3B ground = drawn.mean(field.shown);
            const ccColor3B ink = field.overlay->getTextColor();
            const double ratio = contrastRatio(ink, ground);
            if (ratio < kLeastContrast) {
                char colours[96];
                std::snprintf(colours, sizeof colours, "text (%d, %d, %d) on (%d, %d, %d)", ink.r, ink.g,
                    ink.b, ground.r, ground.g, ground.b);
                tell("typed text blends into its field", field.path,
                    std::string(colours) + " at a contrast of " + twoPlaces(ratio));
            }
        }
    }

    void checkTapsHeld()
    {
        if (area(m_largest) <= 0)
            return;
        const CCRect area = intersection(m_largest, m_screen);
        const PanelTouches touches(m_panel);
        int leaks = 0;
        std::string first;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 5; ++column) {
                const CCPoint at(area.getMinX() + area.size.width * (0.1f + 0.2f * column),
                    area.getMinY() + area.size.height * (0.125f + 0.25f * row));
                if (CCNode* behind = touches.reachedBehind(at)) {
                    if (leaks++ == 0) {
                        char point[48];
                        std::snprintf(point, sizeof point, "(%g, %g)", std::round(at.x), std::round(at.y));
                        first = std::string("a tap at ") + point + " reaches " + className(behind);
                    }
                }
            }
        if (leaks > 0)
            tell("tap passes through the panel", className(m_panel),
                first + " (" + std::to_string(leaks) + " of 20 points over " + formatRect(area) + ")");
    }

    // Every shown list of the panel that scrolls hears a press on each of
    // its buttons it shows: a press a button swallows first never drags it.
    void checkListsFollowDrags()
    {
        std::vector<CCNode*> lists;
        collectLists(m_panel, lists);
        for (CCNode* list : lists) {
            const CCRect clip = static_cast<HGUILayer*>(list)->getClippingRect();
            std::vector<CCNode*> buttons;
            collectButtons(list, buttons);
            int held = 0;
            std::string first;
            for (CCNode* button : buttons) {
                const CCRect box = screenBox(button);
                const CCPoint at(box.getMidX(), box.getMidY());
                if (!clip.containsPoint(at) || !m_screen.containsPoint(at))
                    continue;
                if (CCNode* taker = PanelTouches::takenFromList(list, at)) {
                    if (held++ == 0)
                        first = "a drag that starts on " + panelNodePath(m_panel, button) +
                            " is swallowed by " + panelNodePath(m_panel, taker) + " before the list hears it";
                }
            }
            if (held > 0)
                tell("list does not follow a drag", panelNodePath(m_panel, list),
                    first + " (" + std::to_string(held) + " of " + std::to_string(buttons.size()) +
                        " buttons)");
        }
    }

    static bool scrolls(CCNode* node)
    {
        if (auto* list = dynamic_cast<HGDragList*>(node))
            return list->scrollEnabled;
        if (auto* pages = dynamic_cast<HGHPages*>(node))
            return pages->scrollEnabled;
        return false;
    }

    static void collectLists(CCNode* node, std::vector<CCNode*>& lists)
    {
        if (!node || !node->isVisible())
            return;
        if (scrolls(node))
            lists.push_back(node);
        for (CCNode* child : drawnChildren(node))
            collectLists(child, lists);
    }

    // The shown menu items and controls under `node`.
    static void collectButtons(CCNode* node, std::vector<CCNode*>& buttons)
    {
        for (CCNode* child : drawnChildren(node)) {
            if (!child->isVisible())
                continue;
            if (dynamic_cast<CCMenuItem*>(child) || dynamic_cast<extension::CCControl*>(child))
                buttons.push_back(child);
            collectButtons(child, buttons);
        }
    }

    // Runs every action `seconds` on, in steps, as frames would.
    static void runActions(float seconds)
    {
        CCActionManager* actions = CCDirector::sharedDirector()->getActionManager();
        for (float t = 0; t < seconds; t += 0.1f)
            actions->update(0.1f);
    }

    // The panel's frame: its largest picture smaller than the screen, where
    // it is now.
    CCRect frameNow()
    {
        m_texts.clear();
        m_fields.clear();
        m_largest = m_frame = CCRect();
        collect(m_panel, CCRect(-1e6f, -1e6f, 2e6f, 2e6f));
        return m_frame;
    }

    // The panel's frame while `field` holds the keyboard, its slide run to
    // its end; the field gives the keyboard up after, and the panel's slide
    // back runs too. Empty when the field does not take the keyboard.
    CCRect frameWhileFocused(const Field& field)
    {
        if (!field.input->openKeyboard())
            return CCRect();
        runActions(1.0f);
        const CCRect frame = frameNow();
        field.input->closeKeyboard();
        runActions(1.0f);
        return frame;
    }

    // Each field given the keyboard twice: the desktop's, which covers
    // nothing, so the panel stays where the player saw it; then a phone's
    // on-screen one over the window's lower half, for which the panel may
    // make room but stays inside the window.
    void checkFocus()
    {
        CCDesktopWindow* window = CCDesktopWindow::sharedWindow();
        const float keyboard = window ? window->getKeyboardHeight() : 0.0f;
        const std::vector<Field> fields = m_fields;
        for (const Field& field : fields) {
            const CCRect rest = frameNow();
            const CCRect still = frameWhileFocused(field);
            if (keyboard <= 0.0f && area(rest) > 0 && area(still) > 0 &&
                (std::fabs(still.origin.x - rest.origin.x) > kTolerance ||
                    std::fabs(still.origin.y - rest.origin.y) > kTolerance))
                tell("panel moves on focus", field.path,
                    "the keyboard covers none of the window, yet with the field holding it the frame moved "
                    "from " +
                        formatRect(rest) + " to " + formatRect(still) +
                        ": a tap on another field's place misses it");
            if (window)
                window->setKeyboardHeight(static_cast<float>(window->getHeight()) / 2);
            const CCRect frame = frameWhileFocused(field);
            if (window)
                window->setKeyboardHeight(keyboard);
            if (area(frame) > 0 && !inside(frame, m_screen))
                tell("panel leaves the window on focus", field.path,
                    "with the field holding a phone's keyboard the frame is at " + formatRect(frame) +
                        ", the window " + formatRect(m_screen));
        }
    }

    struct Drawn {
        CCNode* node;
        CCRect shown;
    };

    CCNode* m_panel;
    CCRect m_screen;
    std::vector<Drawn> m_drawn;  // the scene in drawing order, walked once when needed
    std::vector<Text> m_texts;
    std::vector<Field> m_fields;
    std::map<std::size_t, Showing> m_showing;  // by the text's index, for the texts that cross another
    CCRect m_largest;  // the panel's largest picture
    CCRect m_frame;  // its largest picture smaller than the screen
};

}  // namespace

double contrastRatio(const ccColor3B& a, const ccColor3B& b)
{
    return ratioOf(luminance(a.r, a.g, a.b), luminance(b.r, b.g, b.b));
}

std::vector<std::string> unfilledMarkers(const std::string& text)
{
    static const std::regex marker(
        R"(%[0-9]+\$[-+#0]*[0-9]*(\.[0-9]+)?[a-zA-Z@]|%[-+#0]*[0-9]*(\.[0-9]+)?[a-zA-Z_@]+|\{[A-Za-z_][A-Za-z0-9_.]*\})");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), marker); it != std::sregex_iterator();
         ++it) {
        const std::string match = it->str();
        if (std::find(found.begin(), found.end(), match) == found.end())
            found.push_back(match);
    }
    // A key of the string table shown whole, for the text it names.
    static const std::regex keyShape(R"([A-Za-z][A-Za-z0-9]*(_[A-Za-z0-9]+)+)");
    if (found.empty() && std::regex_match(text, keyShape)) {
        const std::string value = getLocalizedString(text);
        if (!value.empty() && value != text)
            found.push_back("the key " + text);
    }
    return found;
}

std::vector<PanelFault> checkPanelLooks(CCNode* panel, const CCSize& screen, const PanelLookOptions& options)
{
    if (!panel)
        return {};
    LookChecker checker(panel, screen);
    checker.run(options);
    return checker.faults;
}
