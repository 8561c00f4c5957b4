/*
 * Creates scroll views for layout records and sets their window, behaviour and scrolled content.
 * Each apply method takes the names it knows and passes the others to CCNodeLoader. Scale and
 * direction are checked before use, and a value that fails the check leaves the node as it was.
 * The content comes from a nested layout file, whose root node becomes the container.
 */
#include "engine/layout/CCScrollViewLoader.h"

#include "engine/base/CCString.h"
#include "engine/layout/CCBReader.h"
#include "engine/ui/CCScrollView.h"

namespace engine {
namespace extension {

namespace {

CCScrollView* scrollView(CCNode* node)
{
    return static_cast<CCScrollView*>(node);
}

}  // namespace

CCScrollViewLoader* CCScrollViewLoader::create()
{
    CCScrollViewLoader* loader = new CCScrollViewLoader();
    loader->autorelease();
    return loader;
}

CCNode* CCScrollViewLoader::createNode(CCNode* parent, CCBReader* reader)
{
    (void)parent;
    (void)reader;
    return CCScrollView::create();
}

void CCScrollViewLoader::applySizeProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, const CCSize& size, CCBReader* reader)
{
    // The record's size is the window onto the container, not the container's size.
    if (isProperty(propertyName, "contentSize"))
        scrollView(node)->setViewportSize(size);
    else
        CCNodeLoader::applySizeProperty(node, parent, propertyName, size, reader);
}

void CCScrollViewLoader::applyCheckProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, bool check, CCBReader* reader)
{
    if (isProperty(propertyName, "clipsToBounds"))
        scrollView(node)->setClipsToBounds(check);
    else if (isProperty(propertyName, "bounces"))
        scrollView(node)->setBounces(check);
    else
        CCNodeLoader::applyCheckProperty(node, parent, propertyName, check, reader);
}

void CCScrollViewLoader::applyCCBFileProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, CCNode* fileNode, CCBReader* reader)
{
    if (isProperty(propertyName, "container")) {
        // The container goes in first so that updateBounceLimits runs with the new content in
        // place; in the other order the limits would be refreshed before the change.
        scrollView(node)->setContainerNode(fileNode);
        scrollView(node)->updateBounceLimits();
    } else {
        CCNodeLoader::applyCCBFileProperty(node, parent, propertyName, fileNode, reader);
    }
}

void CCScrollViewLoader::applyFloatProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, float value, CCBReader* reader)
{
    if (isProperty(propertyName, "scale")) {
        // The reader judges the range, which runs from -kCCBMaxScale to kCCBMaxScale, so negative
        // scales that mirror the view are allowed. This handler calls the reader itself and
        // therefore needs a non-null one.
        if (reader->checkRange("scale", propertyName, value, -kCCBMaxScale, kCCBMaxScale))
            node->setScale(value);
    } else
        CCNodeLoader::applyFloatProperty(node, parent, propertyName, value, reader);
}

void CCScrollViewLoader::applyIntegerLabeledProperty(
    CCNode* node, CCNode* parent, CCString* propertyName, int value, CCBReader* reader)
{
    // The bounds test comes before the cast so that only integers from Horizontal to Both become a
    // ScrollDirection.
    if (isProperty(propertyName, "direction")) {
        // A direction this view does not know leaves the one it has.
        if (value >= Horizontal && value <= Both)
            scrollView(node)->setScrollDirection(static_cast<ScrollDirection>(value));
    } else
        CCNodeLoader::applyIntegerLabeledProperty(node, parent, propertyName, value, reader);
}

}  // namespace extension
}  // namespace engine
