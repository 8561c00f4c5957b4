#include "game/ui/panels/NUIHud.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCAffineTransform.h"
#include "engine/base/CCArray.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/render/CCProtocols.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "engine/ui/CCScrollView.h"
#include "game/ui/lists/HGUILayer.h"

using namespace engine;

namespace {

// Shown for four seconds, then faded out over one.
CCAction* noticeLife()
{
    return CCSequence::createWithTwoActions(CCDelayTime::create(4.0f), CCFadeOut::create(1.0f));
}

// How far the column keeps from the HUD's edges, and the steps in which a
// place clear of the panel is looked for, in points.
constexpr float kNoticeMargin = 4.0f;
constexpr float kNoticeStep = 4.0f;

bool clipsItsChildren(CCNode* node)
{
    auto* layer = dynamic_cast<HGUILayer*>(node);
    return dynamic_cast<engine::extension::CCScrollView*>(node) || (layer && layer->isClippingEnabled());
}

// Whether the player reads or taps `node`: a button, a text, or a picture
// smaller than a quarter of the HUD (an icon, a list's row or cell; not a
// panel's frame or backdrop).
bool isReadOrTapped(CCNode* node, float quarter)
{
    if (dynamic_cast<CCMenuItem*>(node) || dynamic_cast<engine::extension::CCControlButton*>(node))
        return true;
    if (auto* label = dynamic_cast<CCLabelProtocol*>(node)) {
        const char* text = label->getString();
        return text && *text;
    }
    auto* sprite = dynamic_cast<CCSprite*>(node);
    if (!sprite || !sprite->getTexture() || sprite->getOpacity() == 0)
        return false;
    const CCSize size = sprite->getContentSize();
    return size.width * size.height * sprite->getScaleX() * sprite->getScaleY() < quarter;
}

// The boxes, in the HUD's space, of what the player reads or taps under
// `node`; what a clipping window holds counts only inside its window.
void collectCovered(CCNode* node, const CCAffineTransform& toHud, const CCRect* window, float quarter,
    std::vector<CCRect>& boxes)
{
    if (!node->isVisible())
        return;
    const CCSize size = node->getContentSize();
    const bool sized = size.width > 0 && size.height > 0;
    CCRect box = CCRectApplyAffineTransform(
        CCRect(0, 0, size.width, size.height), CCAffineTransformConcat(node->nodeToWorldTransform(), toHud));
    // A node without a size (a group, a menu) shows only what it holds.
    if (window && sized) {
        const float left = std::max(box.getMinX(), window->getMinX());
        const float bottom = std::max(box.getMinY(), window->getMinY());
        const float right = std::min(box.getMaxX(), window->getMaxX());
        const float top = std::min(box.getMaxY(), window->getMaxY());
        if (right <= left || top <= bottom)
            return;
        box = CCRect(left, bottom, right - left, top - bottom);
    }
    if (sized && isReadOrTapped(node, quarter))
        boxes.push_back(box);
    CCArray* children = node->getChildren();
    if (!children)
        return;
    const CCRect* inner = clipsItsChildren(node) && sized ? &box : window;
    for (unsigned int i = 0; i < children->count(); ++i)
        collectCovered(static_cast<CCNode*>(children->objectAtIndex(i)), toHud, inner, quarter, boxes);
}

// The boxes, in the HUD's space, of the pictures as large as a quarter of
// the HUD (a panel's frame or backdrop) that `node` draws.
void collectPanelPictures(
    CCNode* node, const CCAffineTransform& toHud, float quarter, std::vector<CCRect>& boxes)
{
    if (!node->isVisible())
        return;
    auto* sprite = dynamic_cast<CCSprite*>(node);
    if (sprite && sprite->getTexture() && sprite->getOpacity() > 0 && !dynamic_cast<CCLabelProtocol*>(node)) {
        const CCSize size = sprite->getContentSize();
        if (size.width * size.height * sprite->getScaleX() * sprite->getScaleY() >= quarter)
            boxes.push_back(CCRectApplyAffineTransform(CCRect(0, 0, size.width, size.height),
                CCAffineTransformConcat(node->nodeToWorldTransform(), toHud)));
    }
    CCArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        collectPanelPictures(static_cast<CCNode*>(children->objectAtIndex(i)), toHud, quarter, boxes);
}

float noticeOverlap(const CCRect& a, const CCRect& b)
{
    const float width = std::min(a.getMaxX(), b.getMaxX()) - std::max(a.getMinX(), b.getMinX());
    const float height = std::min(a.getMaxY(), b.getMaxY()) - std::max(a.getMinY(), b.getMinY());
    return width > 0 && height > 0 ? width * height : 0.0f;
}

}  // namespace

float NUIHud::noticeHeight(float width, float line, unsigned int earlier)
{
    const CCSize hudSize = getContentSize();
    const float middle = hudSize.height * 0.5f;
    const float columnHeight = line * static_cast<float>(earlier + 1);
    float lowest = kNoticeMargin + line * 0.5f;
    float highest = hudSize.height - kNoticeMargin - columnHeight + line * 0.5f;
    if (highest < lowest)
        return middle;

    // What lies in front: the last panel the HUD shows (the last of its
    // children, in drawing order, with a picture of a panel's size) and what
    // is drawn after it; all of the HUD's children when it shows no panel.
    // What lies behind that panel counts where the panel's pictures leave it
    // in sight, and only after what lies in front. The notices aside.
    const float quarter = hudSize.width * hudSize.height * 0.25f;
    std::vector<CCNode*> drawn;
    CCArray* children = getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        CCNode* child = static_cast<CCNode*>(children->objectAtIndex(i));
        if (child->getTag() != kMessageStackTag && child->isVisible())
            drawn.push_back(child);
    }
    std::stable_sort(drawn.begin(), drawn.end(), [](CCNode* a, CCNode* b) {
        return a->getZOrder() != b->getZOrder() ? a->getZOrder() < b->getZOrder()
                                                : a->getOrderOfArrival() < b->getOrderOfArrival();
    });
    const CCAffineTransform toHud = worldToNodeTransform();
    std::size_t front = 0;
    std::vector<CCRect> panels;
    for (std::size_t i = drawn.size(); i > 0; --i) {
        collectPanelPictures(drawn[i - 1], toHud, quarter, panels);
        if (!panels.empty()) {
            front = i - 1;
            break;
        }
    }
    std::vector<CCRect> covered;
    for (std::size_t i = front; i < drawn.size(); ++i)
        collectCovered(drawn[i], toHud, nullptr, quarter, covered);
    std::vector<CCRect> behind;
    for (std::size_t i = 0; i < front; ++i)
        collectCovered(drawn[i], toHud, nullptr, quarter, behind);
    behind.erase(std::remove_if(behind.begin(), behind.end(),
                     [&](const CCRect& box) {
                         return std::any_of(panels.begin(), panels.end(), [&](const CCRect& panel) {
                             return panel.getMinX() <= box.getMinX() && box.getMaxX() <= panel.getMaxX() &&
                                 panel.getMinY() <= box.getMinY() && box.getMaxY() <= panel.getMaxY();
                         });
                     }),
        behind.end());
    if (covered.empty() && behind.empty())
        return middle;

    // Over a panel the column stays on that panel, within the height its
    // pictures span, where the column fits: a panel with no clear place
    // keeps the notice over its own least busy part rather than over what
    // shows beside it (the main form's buttons and figures). What stands on
    // the top edge of the panel's frame (its title on a plate, its close
    // button) is never covered: the column stays below it, however busy
    // the rest of the panel is.
    if (!panels.empty()) {
        float bottom = panels.front().getMinY();
        float top = panels.front().getMaxY();
        for (const CCRect& panel : panels) {
            bottom = std::min(bottom, panel.getMinY());
            top = std::max(top, panel.getMaxY());
        }
        float ceiling = top;
        for (const CCRect& box : covered)
            if (box.getMinY() < top && box.getMaxY() > top)
                ceiling = std::min(ceiling, box.getMinY());
        const float low = std::max(lowest, bottom + kNoticeMargin + line * 0.5f);
        const float high = std::min(highest, ceiling - kNoticeMargin - columnHeight + line * 0.5f);
        if (low <= high) {
            lowest = low;
            highest = high;
        }
    }

    // The newest notice's middle at `y`: how much of what lies in front the
    // column covers, and then how much of what shows behind.
    auto coveredAt = [&](float y) {
        const CCRect column((hudSize.width - width) * 0.5f, y - line * 0.5f - kNoticeStep * 0.5f, width,
            columnHeight + kNoticeStep);
        std::pair<float, float> total(0.0f, 0.0f);
        for (const CCRect& box : covered)
            total.first += noticeOverlap(column, box);
        for (const CCRect& box : behind)
            total.second += noticeOverlap(column, box);
        return total;
    };
    // The middle when it is clear; otherwise the nearest clear height, below
    // before above, or the one that covers least.
    const std::pair<float, float> clear(0.0f, 0.0f);
    float best = std::min(std::max(middle, lowest), highest);
    std::pair<float, float> least = coveredAt(best);
    for (float step = kNoticeStep; least != clear && (middle - step >= lowest || middle + step <= highest);
         step += kNoticeStep) {
        for (const float y : {middle - step, middle + step}) {
            if (y < lowest || y > highest)
                continue;
            const std::pair<float, float> at = coveredAt(y);
            if (at < least) {
                least = at;
                best = y;
                if (at == clear)
                    break;
            }
        }
    }
    return best;
}

void NUIHud::showMessage(const std::string& text)
{
    const CCSize hudSize = getContentSize();
    CCNode* stack = getChildByTag(kMessageStackTag);
    if (!stack) {
        stack = CCNode::create();
        stack->setPosition(CCPoint(hudSize.width * 0.5f, hudSize.height * 0.5f));
        stack->setAnchorPoint(CCPoint(0.0f, 0.0f));
        addChild(stack, kMessageStackZOrder, kMessageStackTag);
    }

    // A column whose newest notice has faded out entirely starts afresh.
    if (stack->getChildrenCount() > 0) {
        CCRGBAProtocol* newest = dynamic_cast<CCRGBAProtocol*>(stack->getChildren()->lastObject());
        if (newest && newest->getOpacity() == 0)
            stack->removeAllChildrenWithCleanup(true);
    }
    if (stack->getChildrenCount() > 100)
        stack->removeAllChildrenWithCleanup(true);

    const float count = static_cast<float>(stack->getChildrenCount());
    CCLabelTTF* shadow = CCLabelTTF::create(text.c_str(), "", 24.0f);
    if (!shadow)
        return;
    const CCSize label = shadow->getContentSize();
    shadow->setPosition(CCPoint(-0.5f * label.width, -0.5f * label.height - count * label.height));
    shadow->setAnchorPoint(CCPoint(0.0f, 0.0f));
    shadow->setColor(ccc3(0, 0, 0));
    shadow->runAction(noticeLife());

    CCLabelTTF* face = CCLabelTTF::create(text.c_str(), "", 24.0f);
    if (face) {
        face->setPosition(CCPoint(-1.0f, 1.0f));
        face->setAnchorPoint(CCPoint(0.0f, 0.0f));
        face->setColor(ccc3(0, 255, 0));
        face->runAction(noticeLife());
        shadow->addChild(face);
    }

    // The column's widest line, the new one counted.
    float width = label.width;
    for (unsigned int i = 0; stack->getChildren() && i < stack->getChildren()->count(); ++i)
        width = std::max(
            width, static_cast<CCNode*>(stack->getChildren()->objectAtIndex(i))->getContentSize().width);
    const float newest = noticeHeight(width, label.height, stack->getChildrenCount());
    stack->setPosition(CCPoint(hudSize.width * 0.5f, newest + label.height * count));
    stack->addChild(shadow);
}

void NUIHud::showRefusal(const std::string& text)
{
    showMessage(text);
    CCNode* stack = getChildByTag(kMessageStackTag);
    CCNode* shadow = stack && stack->getChildrenCount() > 0
        ? dynamic_cast<CCNode*>(stack->getChildren()->lastObject())
        : nullptr;
    CCArray* faces = shadow ? shadow->getChildren() : nullptr;
    if (faces && faces->count() > 0)
        if (auto* face = dynamic_cast<CCLabelTTF*>(faces->objectAtIndex(0)))
            face->setColor(kRefusalColour);
}
