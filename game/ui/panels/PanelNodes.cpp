#include "game/ui/panels/PanelNodes.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <utility>

#include "engine/base/CCAffineTransform.h"
#include "engine/base/CCArray.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/render/CCTextureAtlas.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCNode.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteBatchNode.h"
#include "engine/text/CCLabelAtlas.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCScale9Sprite.h"
#include "engine/ui/CCScrollView.h"
#include "game/ui/lists/HGHPages.h"
#include "game/ui/lists/HGUILayer.h"

using namespace engine;
using namespace engine::extension;

namespace panelcheck {

std::string className(const CCNode* node)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(typeid(*node).name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : typeid(*node).name();
    const size_t colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

std::string formatRect(const CCRect& rect)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g × %g)", std::round(rect.origin.x * 10) / 10,
        std::round(rect.origin.y * 10) / 10, std::round(rect.size.width * 10) / 10,
        std::round(rect.size.height * 10) / 10);
    return text;
}

// The node's content box in screen points.
CCRect screenBox(CCNode* node)
{
    const CCSize size = node->getContentSize();
    return CCRectApplyAffineTransform(CCRect(0, 0, size.width, size.height), node->nodeToWorldTransform());
}

bool inside(const CCRect& inner, const CCRect& outer)
{
    return inner.getMinX() >= outer.getMinX() - kTolerance &&
        inner.getMinY() >= outer.getMinY() - kTolerance && inner.getMaxX() <= outer.getMaxX() + kTolerance &&
        inner.getMaxY() <= outer.getMaxY() + kTolerance;
}

// Overlap by more than the tolerance on both axes.
bool touches(const CCRect& a, const CCRect& b)
{
    const float width = std::min(a.getMaxX(), b.getMaxX()) - std::max(a.getMinX(), b.getMinX());
    const float height = std::min(a.getMaxY(), b.getMaxY()) - std::max(a.getMinY(), b.getMinY());
    return width > kTolerance && height > kTolerance;
}

float area(const CCRect& rect)
{
    return rect.size.width * rect.size.height;
}

bool hasSize(CCNode* node)
{
    const CCSize size = node->getContentSize();
    return size.width > kTolerance && size.height > kTolerance;
}

// The children in drawing order: z order, then order of arrival.
std::vector<CCNode*> drawnChildren(CCNode* node)
{
    std::vector<CCNode*> children;
    CCArray* array = node->getChildren();
    if (!array)
        return children;
    for (unsigned i = 0; i < array->count(); ++i) {
        if (CCNode* child = dynamic_cast<CCNode*>(array->objectAtIndex(i)))
            children.push_back(child);
    }
    std::stable_sort(children.begin(), children.end(), [](CCNode* a, CCNode* b) {
        if (a->getZOrder() != b->getZOrder())
            return a->getZOrder() < b->getZOrder();
        return a->getOrderOfArrival() < b->getOrderOfArrival();
    });
    return children;
}

// A text and its string; null for other nodes.
const char* textOf(CCNode* node)
{
    if (auto* label = dynamic_cast<CCLabelTTF*>(node))
        return label->getString();
    if (auto* label = dynamic_cast<CCLabelBMFont*>(node))
        return label->getString();
    if (auto* label = dynamic_cast<CCLabelAtlas*>(node))
        return label->getString();
    return nullptr;
}

bool blank(const char* text)
{
    if (!text)
        return true;
    for (const char* c = text; *c; ++c) {
        if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r')
            return false;
    }
    return true;
}

// Whether a node shows a picture: a sprite with a texture and a texture
// rectangle, a nine-slice picture with its image, a coloured layer; each of
// a size and not fully transparent. Texts are not pictures.
bool isPicture(CCNode* node)
{
    if (!node->isVisible() || !hasSize(node) || textOf(node))
        return false;
    if (auto* sprite = dynamic_cast<CCSprite*>(node)) {
        const CCRect& rect = sprite->getTextureRect();
        return sprite->getTexture() && rect.size.width > 0 && rect.size.height > 0 &&
            sprite->getOpacity() > 0;
    }
    if (auto* nine = dynamic_cast<CCScale9Sprite*>(node)) {
        const CCRect& rect = nine->getImageRect();
        CCSpriteBatchNode* slices = nine->getBatchNode();
        if (!slices || !slices->getTexture() || rect.size.width <= 0 || rect.size.height <= 0)
            return false;
        // What shows is its slices: a nine-slice's own opacity stays 0 until
        // one is set, while its first slices draw whole.
        bool shows = false;
        CCObject* object = nullptr;
        CCARRAY_FOREACH(slices->getChildren(), object)
        {
            auto* slice = static_cast<CCSprite*>(object);
            shows = shows || (slice->isVisible() && slice->getOpacity() > 0);
        }
        return shows;
    }
    if (auto* layer = dynamic_cast<CCLayerColor*>(node))
        return layer->getOpacity() > 0;
    return false;
}

// An animated figure (a campaign enemy, a troop model) draws the quads of its
// current frame: its content size says nothing of what it shows.
bool isFigure(CCNode* node)
{
    auto* figure = dynamic_cast<CCHierarchiesSprite*>(node);
    return figure && figure->isVisible() && figure->getOpacity() > 0 && figure->getTexture() &&
        figure->textureAtlas() && figure->textureAtlas()->getTotalQuads() > 0;
}

bool clipsChildren(CCNode* node)
{
    HGUILayer* layer = dynamic_cast<HGUILayer*>(node);
    return dynamic_cast<CCScrollView*>(node) || dynamic_cast<HGHPages*>(node) ||
        (layer && layer->isClippingEnabled());
}

namespace {

void findLargestPicture(CCNode* node, float lessThan, CCRect& largest)
{
    if (!node->isVisible())
        return;
    if (isPicture(node)) {
        const CCRect box = screenBox(node);
        if (area(box) < lessThan && area(box) > area(largest))
            largest = box;
    }
    if (clipsChildren(node))
        return;
    for (CCNode* child : drawnChildren(node))
        findLargestPicture(child, lessThan, largest);
}

}  // namespace

CCRect largestPicture(CCNode* node, float lessThan)
{
    CCRect largest;
    if (node)
        findLargestPicture(node, lessThan, largest);
    return largest;
}

namespace {

// Where a clipped window shows what it holds, in screen points: a scroll
// view's viewport (its content size is what scrolls), the box of the others.
CCRect clippedWindowBox(CCNode* node)
{
    if (auto* view = dynamic_cast<CCScrollView*>(node)) {
        const CCSize& size = view->viewportSize();
        return CCRectApplyAffineTransform(
            CCRect(0, 0, size.width, size.height), node->nodeToWorldTransform());
    }
    return screenBox(node);
}

}  // namespace

bool showsAt(CCNode* node, const CCPoint& at)
{
    if (!node || !node->isVisible())
        return false;
    const bool shows = isPicture(node) || (hasSize(node) && !blank(textOf(node)));
    if (shows && screenBox(node).containsPoint(at))
        return true;
    if (clipsChildren(node) && !clippedWindowBox(node).containsPoint(at))
        return false;
    for (CCNode* child : drawnChildren(node))
        if (showsAt(child, at))
            return true;
    return false;
}

bool shownWithParents(CCNode* node)
{
    if (!node)
        return false;
    for (CCNode* n = node; n; n = n->getParent())
        if (!n->isVisible())
            return false;
    return true;
}

bool isUnder(CCNode* node, CCNode* ancestor)
{
    for (CCNode* n = node; n; n = n->getParent())
        if (n == ancestor)
            return true;
    return false;
}

bool drawnOver(CCNode* node, CCNode* panel)
{
    // Each node's place from the root: at each level its z order and its
    // place among its siblings in drawing order (the order of arrival goes
    // back to 0 once a node is drawn); a node is drawn after the nodes below
    // its parent that come before it, and after its parent when its z is 0
    // or more.
    auto place = [](CCNode* n) {
        std::vector<std::pair<int, unsigned>> steps;
        for (; n && n->getParent(); n = n->getParent()) {
            const std::vector<CCNode*> siblings = drawnChildren(n->getParent());
            const auto at = std::find(siblings.begin(), siblings.end(), n);
            steps.insert(steps.begin(), {n->getZOrder(), static_cast<unsigned>(at - siblings.begin())});
        }
        return steps;
    };
    const auto mine = place(panel);
    const auto theirs = place(node);
    const std::size_t common = std::min(mine.size(), theirs.size());
    for (std::size_t i = 0; i < common; ++i)
        if (mine[i] != theirs[i])
            return theirs[i] > mine[i];
    // One holds the other: a child with z 0 or more is drawn over its parent.
    return theirs.size() > mine.size() && theirs[common].first >= 0;
}

}  // namespace panelcheck
