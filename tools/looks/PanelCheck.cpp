#include "tools/looks/PanelCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCImage.h"
#include "engine/render/CCProtocols.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCBMFontConfiguration.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "engine/ui/CCScale9Sprite.h"
#include "game/ui/lists/HGUILayer.h"
#include "game/ui/panels/PanelNodes.h"
#include "tools/looks/ClearPictures.h"
#include "tools/looks/ListRows.h"
#include "tools/looks/PanelWords.h"

using namespace engine;
using namespace engine::extension;
using namespace panelcheck;

namespace {

// Whether the node or a visible node below it shows a picture or a text.
bool showsSomething(CCNode* node, bool* text, ClearPictures* pictures)
{
    if (!node || !node->isVisible())
        return false;
    if (const char* string = panelcheck::textOf(node)) {
        if (!blank(string)) {
            *text = true;
            return true;
        }
        return false;
    }
    if ((isPicture(node) && !pictures->clearPicture(node)) || isFigure(node))
        return true;
    for (CCNode* child : drawnChildren(node)) {
        if (showsSomething(child, text, pictures))
            return true;
    }
    return false;
}

// The height in pixels the text needs at the label's width, against the
// height its dimensions give.
bool overflows(CCLabelTTF* label, std::string* detail)
{
    const CCSize box = label->getDimensions();
    if (box.width <= 0 && box.height <= 0)
        return false;
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    const int width = box.width > 0 ? static_cast<int>(std::lround(box.width * scale)) : 0;
    const int fontSize = static_cast<int>(std::lround(label->getFontSize() * scale));
    CCImage* image = new CCImage();
    const bool measured = image->initWithText(
        label->getString(), width, 0, CCImage::kAlignTopLeft, label->getFontName(), fontSize);
    const float needWidth = measured ? image->getPixelWidth() / scale : 0;
    const float needHeight = measured ? image->getPixelHeight() / scale : 0;
    image->release();
    if (!measured)
        return false;
    const bool tooTall = box.height > 0 && needHeight > box.height + kTolerance;
    const bool tooWide = box.width > 0 && needWidth > box.width + kTolerance;
    if (!tooTall && !tooWide)
        return false;
    char text[128];
    std::snprintf(text, sizeof text, "needs %g × %g, has %g × %g", std::ceil(needWidth),
        std::ceil(needHeight), box.width, box.height);
    *detail = text;
    return true;
}

// The characters of a bitmap-font label's text its font has no glyph for,
// or the font itself when the label has none.
bool lacksGlyphs(CCLabelBMFont* label, std::string* detail)
{
    const CCBMFontConfiguration* font = label->getConfiguration();
    if (!font) {
        *detail = std::string("no font \"") + label->getFntFile() + "\"";
        return true;
    }
    std::string missing;
    for (unsigned short code : cc_utf8_to_utf16(label->getString())) {
        if (code == '\n' || font->getCharDef(code))
            continue;
        char name[16];
        std::snprintf(name, sizeof name, " U+%04X", code);
        if (missing.find(name) == std::string::npos)
            missing += name;
    }
    if (missing.empty())
        return false;
    *detail = std::string("\"") + label->getFntFile() + "\" lacks" + missing;
    return true;
}

class PanelChecker {
public:
    PanelChecker(const CCSize& screen, const PanelCheckOptions& options)
        : m_screen(0, 0, screen.width, screen.height), m_options(options)
    { }

    void walk(CCNode* node, const std::string& path)
    {
        if (!node->isVisible())
            return;
        // What a clipped window (a scroll view, pages) holds outside its
        // window is not seen.
        if (!m_windows.empty() && hasSize(node) && !touches(screenBox(node), m_windows.back()))
            return;
        // A button wholly off the screen, caption and all, is parked there
        // (a closed menu slid out of view) and not seen; one that peeks in is.
        if ((dynamic_cast<CCControlButton*>(node) || dynamic_cast<CCMenuItem*>(node)) && hasSize(node) &&
            !touches(screenBox(node), m_screen))
            return;
        const bool window = clipsChildren(node);
        if (window)
            m_windows.push_back(screenBox(node));
        if (window || dynamic_cast<HGUILayer*>(node)) {
            m_lists.push_back({node, screenBox(node), std::string(), path, false, 0});
            for (const PanelFault& fault : checkListRows(node, path))
                faults.push_back(fault);
        }
        m_branch.push_back(node);
        const char* text = panelcheck::textOf(node);
        if (text && !blank(text))
            checkText(node, text, path);
        else if (isPicture(node))
            checkPicture(node, path);
        if (!text && isPicture(node)) {
            notePicture(node, path);
            if (dynamic_cast<CCSprite*>(node))
                m_sprites.push_back(node);
        }
        if (dynamic_cast<CCControlButton*>(node) || dynamic_cast<CCMenuItem*>(node))
            checkButton(node, path);
        // Named by their place in the order they were added, which for the
        // nodes of a layout file is the order of its description.
        std::vector<CCNode*> children = drawnChildren(node);
        std::vector<CCNode*> added = children;
        std::stable_sort(added.begin(), added.end(),
            [](CCNode* a, CCNode* b) { return a->getOrderOfArrival() < b->getOrderOfArrival(); });
        for (CCNode* child : children) {
            const size_t index = std::find(added.begin(), added.end(), child) - added.begin();
            walk(child, path + "/" + panelNodeStep(child, index));
        }
        m_branch.pop_back();
        if (window)
            m_windows.pop_back();
    }

    // A list or a clipped window (pages, a scroll view) with a picture of
    // the panel drawn over its middle, opaque there: what it holds is never
    // seen.
    void checkHiddenWindows()
    {
        for (const Shown& window : m_lists) {
            const CCRect& box = window.box;
            if (box.size.width <= 0 || box.size.height <= 0)
                continue;
            const CCRect middle(box.origin.x + box.size.width / 4, box.origin.y + box.size.height / 4,
                box.size.width / 2, box.size.height / 2);
            for (CCNode* picture : m_sprites) {
                if (isUnder(picture, window.node) || !drawnOver(picture, window.node))
                    continue;
                const CCRect over = screenBox(picture);
                if (!inside(middle, over) || !opaqueOver(static_cast<CCSprite*>(picture), over, middle))
                    continue;
                tell("list under a picture", window.path,
                    className(picture) + " " + formatRect(over) + " drawn over the window " +
                        formatRect(box));
                break;
            }
        }
    }

    // Whether `sprite`, shown in `box` on the screen, is opaque all over the
    // part `area` of the screen.
    bool opaqueOver(CCSprite* sprite, const CCRect& box, const CCRect& area)
    {
        if (sprite->getOpacity() < 255 || sprite->isTextureRectRotated() || !sprite->getTexture())
            return false;
        const CCRect& texture = sprite->getTextureRect();
        float left = (area.getMinX() - box.getMinX()) / box.size.width;
        float right = (area.getMaxX() - box.getMinX()) / box.size.width;
        const float bottom = (area.getMinY() - box.getMinY()) / box.size.height;
        const float top = (area.getMaxY() - box.getMinY()) / box.size.height;
        if (sprite->isFlipX()) {
            const float flipped = 1 - right;
            right = 1 - left;
            left = flipped;
        }
        float upper = 1 - top;
        float lower = 1 - bottom;
        if (sprite->isFlipY()) {
            upper = bottom;
            lower = top;
        }
        const CCRect part(texture.origin.x + left * texture.size.width,
            texture.origin.y + upper * texture.size.height, (right - left) * texture.size.width,
            (lower - upper) * texture.size.height);
        return m_pictures.opaque(sprite->getTexture(), part);
    }

    // The rules that look at the panel's texts together, once the walk has
    // seen them all.
    void checkWords()
    {
        checkPlaques();
        checkFaces();
        bool chinese = false;
        for (const Shown& shown : m_texts)
            chinese = chinese || showsChinese(shown.text);
        for (const Shown& shown : m_texts) {
            if (isFigureText(shown.text) && !shown.inButton && !hasWordBeside(shown))
                tell("figure without label", shown.path, "\"" + shown.text + "\" " + formatRect(shown.box));
            if (chinese) {
                std::string words;
                for (const std::string& word : latinWordsOf(shown.text, m_options.latinWords))
                    words += (words.empty() ? "" : ", ") + word;
                if (!words.empty())
                    tell("latin word in a chinese panel", shown.path, "\"" + shown.text + "\": " + words);
            }
            auto* tinted = dynamic_cast<CCRGBAProtocol*>(shown.node);
            if (tinted && tinted->getOpacity() > 0 && m_options.refusals.count(shown.text) &&
                isSuccessColour(tinted->getColor()))
                tell("refusal in the success colour", shown.path, "\"" + shown.text + "\"");
        }
    }

    std::vector<PanelFault> faults;

private:
    // The share of `box` the clipped window the walk is in lets through.
    CCRect shownArea(const CCRect& box) const
    {
        if (m_windows.empty())
            return box;
        const CCRect& window = m_windows.back();
        const float left = std::max(box.getMinX(), window.getMinX());
        const float bottom = std::max(box.getMinY(), window.getMinY());
        const float right = std::min(box.getMaxX(), window.getMaxX());
        const float top = std::min(box.getMaxY(), window.getMaxY());
        return CCRect(left, bottom, std::max(0.0f, right - left), std::max(0.0f, top - bottom));
    }

    void tell(const char* kind, const std::string& path, const std::string& detail)
    {
        faults.push_back(PanelFault {kind, path, detail});
    }

    struct Shown {
        CCNode* node;
        CCRect box;
        std::string text;
        std::string path;
        bool inButton;
        size_t order;  // in drawing order
    };

    bool inButton(CCNode* node) const
    {
        for (CCNode* above : m_branch)
            if (above != node && (dynamic_cast<CCControlButton*>(above) || dynamic_cast<CCMenuItem*>(above)))
                return true;
        return false;
    }

    void notePicture(CCNode* picture, const std::string& path)
    {
        const CCRect box = screenBox(picture);
        if (std::min(box.size.width, box.size.height) <= kIconSide)
            m_rows.push_back(box);
        // An icon, or a bar a figure counts along.
        if (std::min(box.size.width, box.size.height) <= kIconSide &&
            std::max(box.size.width, box.size.height) <= kBarSide)
            m_icons.push_back(box);
        auto* sprite = dynamic_cast<CCSprite*>(picture);
        if (!sprite || !sprite->getTexture())
            return;
        const std::string file = CCTextureCache::sharedTextureCache()->keyForTexture(sprite->getTexture());
        const size_t slash = file.find_last_of('/');
        if (file.compare(slash == std::string::npos ? 0 : slash + 1, 11, "title_plate") == 0)
            m_plaques.push_back({picture, box, file, path, false, m_drawn++});
    }

    // Whether a picture of the button is one whose art carries its words.
    bool showsWordedPicture(CCNode* node) const
    {
        if (auto* sprite = dynamic_cast<CCSprite*>(node)) {
            if (sprite->isVisible() && sprite->getTexture()) {
                const std::string file =
                    CCTextureCache::sharedTextureCache()->keyForTexture(sprite->getTexture());
                for (const std::string& worded : m_options.wordedPictures)
                    if (file.size() >= worded.size() &&
                        file.compare(file.size() - worded.size(), worded.size(), worded) == 0)
                        return true;
            }
        }
        for (CCNode* child : drawnChildren(node))
            if (child->isVisible() && showsWordedPicture(child))
                return true;
        return false;
    }

    // Whether a text drawn after `under` has the middle of its box on it (a
    // text drawn before it is hidden under it).
    bool captioned(const Shown& under) const
    {
        for (const Shown& shown : m_texts) {
            const CCPoint middle(shown.box.getMidX(), shown.box.getMidY());
            if (shown.order > under.order && under.box.containsPoint(middle))
                return true;
        }
        return false;
    }

    void checkFaces()
    {
        for (const Shown& face : m_faces)
            if (!captioned(face))
                tell("button without caption", face.path,
                    className(face.node) + " " + formatRect(face.box) +
                        ": a plain face with no text over it");
    }

    void checkPlaques()
    {
        for (const Shown& plaque : m_plaques)
            if (!captioned(plaque))
                tell("plaque without caption", plaque.path, plaque.text + " " + formatRect(plaque.box));
    }

    static bool isFigureText(const std::string& text)
    {
        bool digit = false;
        int dots = 0;
        for (unsigned char c : text) {
            if (c >= '0' && c <= '9')
                digit = true;
            else if (!std::strchr("/%,.+- ", c))
                return false;
            dots += c == '.' ? 1 : 0;
        }
        // "0.1.0" is a version, not a figure.
        return digit && dots < 2;
    }

    // A word (a text that is not a figure) or an icon on the figure's line
    // within kBesideGap, or just above it.
    bool hasWordBeside(const Shown& figure) const
    {
        const CCRect& a = figure.box;
        auto beside = [&a](const CCRect& b) {
            const float rows = std::min(a.getMaxY(), b.getMaxY()) - std::max(a.getMinY(), b.getMinY());
            const float columns = std::min(a.getMaxX(), b.getMaxX()) - std::max(a.getMinX(), b.getMinX());
            const float gapX = std::max(a.getMinX() - b.getMaxX(), b.getMinX() - a.getMaxX());
            const float onLine = std::min(a.size.height, b.size.height) * 0.3f;
            if (rows > onLine && gapX <= kBesideGap)
                return true;
            const float above = b.getMinY() - a.getMaxY();
            return columns > 0 && above >= -kTolerance && above <= 40;
        };
        // A row (a picture of a line's height) holding both.
        auto sameRow = [this, &a](const CCRect& b) {
            const CCPoint mine(a.getMidX(), a.getMidY());
            const CCPoint theirs(b.getMidX(), b.getMidY());
            for (const CCRect& row : m_rows)
                if (row.containsPoint(mine) && row.containsPoint(theirs))
                    return true;
            return false;
        };
        for (const Shown& other : m_texts)
            if (other.node != figure.node && !isFigureText(other.text) &&
                (beside(other.box) || sameRow(other.box)))
                return true;
        for (const CCRect& icon : m_icons)
            if (beside(icon))
                return true;
        return false;
    }

    // The smallest picture drawn behind the text in the nearest of its
    // groups that has one holding the middle of its box.
    CCNode* boxOf(const CCRect& box)
    {
        const CCPoint middle(box.getMidX(), box.getMidY());
        CCNode* smallest = nullptr;
        for (size_t level = m_branch.size() - 1; level-- > 0 && !smallest;) {
            CCNode* group = m_branch[level];
            CCNode* branch = m_branch[level + 1];
            for (CCNode* child : drawnChildren(group)) {
                if (child == branch)
                    break;
                if (!isPicture(child))
                    continue;
                const CCRect frame = screenBox(child);
                if (frame.containsPoint(middle) && (!smallest || area(frame) < area(screenBox(smallest))))
                    smallest = child;
            }
        }
        return smallest;
    }

    void checkText(CCNode* label, const char* text, const std::string& path)
    {
        const CCRect box = screenBox(label);
        m_texts.push_back({label, shownArea(box), text, path, inButton(label), m_drawn++});
        const std::string quoted = std::string("\"") + text + "\" ";
        if (!inside(shownArea(box), m_screen))
            tell("label outside screen", path, quoted + formatRect(box));
        CCNode* frame = frameOf(box);
        const bool leavesFrame = frame && !inside(box, screenBox(frame));
        if (leavesFrame) {
            tell("label outside panel", path,
                quoted + formatRect(box) + " leaves its " + className(frame) + " " +
                    formatRect(screenBox(frame)));
        }
        CCNode* standsIn = boxOf(box);
        if (!leavesFrame && standsIn && !inside(shownArea(box), screenBox(standsIn))) {
            tell("label crosses its box", path,
                quoted + formatRect(box) + " crosses its " + className(standsIn) + " " +
                    formatRect(screenBox(standsIn)));
        }
        if (auto* ttf = dynamic_cast<CCLabelTTF*>(label)) {
            std::string detail;
            if (overflows(ttf, &detail))
                tell("text overflows its box", path, quoted + detail);
        }
        if (auto* font = dynamic_cast<CCLabelBMFont*>(label)) {
            std::string detail;
            if (lacksGlyphs(font, &detail))
                tell("glyph missing", path, quoted + detail);
        }
    }

    void checkPicture(CCNode* picture, const std::string& path)
    {
        // A button's pictures are told with the button.
        for (CCNode* above : m_branch) {
            if (above != picture &&
                (dynamic_cast<CCControlButton*>(above) || dynamic_cast<CCMenuItem*>(above)))
                return;
        }
        const CCRect box = screenBox(picture);
        // A backdrop covering the whole screen may bleed over its edges,
        // for windows wider or taller than the design.
        if (inside(m_screen, box))
            return;
        if (!inside(shownArea(box), m_screen))
            tell("outside the design size", path, className(picture) + " " + formatRect(box));
    }

    void checkButton(CCNode* button, const std::string& path)
    {
        // A tap anywhere on the screen (to go on, to close) shows nothing by
        // design.
        if (dynamic_cast<CCMenuItem*>(button) && screenBox(button).size.width >= m_screen.size.width &&
            screenBox(button).size.height >= m_screen.size.height)
            return;
        bool text = false;
        bool shows = false;
        if (auto* control = dynamic_cast<CCControlButton*>(button)) {
            CCString* title = control->shownTitle();
            CCNode* label = control->titleNode();
            if (title && !blank(title->getCString()) && label && label->isVisible())
                shows = true;
            CCNode* background = control->backgroundNode();
            if (!shows && background && background->isVisible() && isPicture(background) &&
                !m_pictures.clearPicture(background))
                shows = true;
            // Pictures and texts the layout adds on top of the button.
            for (CCNode* child : drawnChildren(button)) {
                if (!shows && child != label && child != background &&
                    showsSomething(child, &text, &m_pictures))
                    shows = true;
            }
        } else {
            shows = showsSomething(button, &text, &m_pictures);
        }
        const CCRect box = screenBox(button);
        if (!shows)
            tell("button without caption", path, className(button) + " " + formatRect(box));
        // A wide face with no text of its own (a plain button's) needs a
        // caption drawn over it; looked for once the walk has seen the texts.
        if (shows && !text && dynamic_cast<CCMenuItem*>(button) && box.size.width >= kFaceWidth &&
            box.size.width >= 1.8f * box.size.height && box.size.height >= kFaceHeight &&
            box.size.height <= kFaceMostHeight && !showsWordedPicture(button))
            m_faces.push_back({button, shownArea(box), "", path, true, m_drawn++});
        if (hasSize(button) && !inside(shownArea(box), m_screen))
            tell("outside the design size", path, className(button) + " " + formatRect(box));
    }

    // The frame a text's box belongs to (see the header); null when none of
    // its groups has one.
    CCNode* frameOf(const CCRect& box)
    {
        CCNode* nearestLargest = nullptr;
        // m_branch ends with the label; its groups are the nodes before it.
        for (size_t level = m_branch.size() - 1; level-- > 0;) {
            CCNode* group = m_branch[level];
            CCNode* branch = m_branch[level + 1];
            CCNode* touched = nullptr;
            CCNode* largest = nullptr;
            float touchedArea = 0;
            float largestArea = 0;
            for (CCNode* child : drawnChildren(group)) {
                if (child == branch)
                    break;  // drawn in front of the label from here on
                if (!isPicture(child))
                    continue;
                const CCRect frame = screenBox(child);
                if (area(frame) < area(box) && !dynamic_cast<CCControlButton*>(group))
                    continue;  // an icon beside the text, not its frame
                if (area(frame) > largestArea) {
                    largest = child;
                    largestArea = area(frame);
                }
                if (touches(box, frame) && area(frame) > touchedArea) {
                    touched = child;
                    touchedArea = area(frame);
                }
            }
            if (touched)
                return touched;
            if (!nearestLargest && largest && largestArea * 4 >= area(m_screen))
                nearestLargest = largest;
        }
        return nearestLargest;
    }

    static constexpr float kIconSide = 128;
    static constexpr float kBarSide = 400;
    static constexpr float kFaceWidth = 80;
    static constexpr float kFaceHeight = 30;
    static constexpr float kFaceMostHeight = 100;

    CCRect m_screen;
    const PanelCheckOptions& m_options;
    std::vector<Shown> m_texts;  // the texts shown, in walk order
    std::vector<Shown> m_plaques;  // title plaques; `text` is the picture's file
    std::vector<Shown> m_faces;  // wide buttons whose pictures hold no text
    std::vector<CCRect> m_icons;  // pictures of an icon's size, and bars
    std::vector<CCRect> m_rows;  // pictures of a line's height
    size_t m_drawn = 0;  // texts and plaques met so far
    ClearPictures m_pictures;
    std::vector<CCRect> m_windows;  // the clipped windows the walk is in
    std::vector<Shown> m_lists;  // every list and clipped window met, in walk order
    std::vector<CCNode*> m_sprites;  // the sprites shown, in walk order
    std::vector<CCNode*> m_branch;  // the panel down to the node being looked at
};

}  // namespace

std::vector<PanelFault> checkPanel(CCNode* panel, const CCSize& screen, const PanelCheckOptions& options)
{
    PanelChecker checker(screen, options);
    if (panel) {
        checker.walk(panel, className(panel));
        // A running panel may lay a board over its list on purpose (a drop
        // shown over the lottery); a layout alone may not.
        if (!options.filled)
            checker.checkHiddenWindows();
        if (options.filled)
            checker.checkWords();
    }
    return checker.faults;
}
