// A node's children, added, reordered and removed, and the drawing that
// visits them in order.
#include "engine/scene/CCNode.h"

#include <cmath>
#include <unordered_map>

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCScriptSupport.h"
#include "engine/base/CCString.h"
#include "engine/platform/CCTouch.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/kmGL.h"
#include "engine/scene/CCAction.h"
#include "engine/scene/CCActionManager.h"
#include "engine/scene/CCCamera.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"

#include "engine/scene/CCGridProtocol.h"

namespace engine {

namespace {

// Every addChild and reorderChild takes the next value.
int s_globalOrderOfArrival = 1;

}  // namespace

// --- children -----------------------------------------------------------------

void CCNode::addChild(CCNode* child)
{
    if (child)
        addChild(child, child->m_nZOrder, child->m_nTag);
}

void CCNode::addChild(CCNode* child, int zOrder)
{
    if (child)
        addChild(child, zOrder, child->m_nTag);
}

void CCNode::addChild(CCNode* child, int zOrder, int tag)
{
    // A node with a parent would end up in two child lists and be detached
    // twice; a node added to itself would own itself.
    if (!child || child == this || child->m_pParent) {
        CCConsoleLog("CCNode::addChild: child is null, this node, or already has a parent");
        return;
    }
    if (!m_pChildren) {
        m_pChildren = new CCArray(4);
    }
    insertChild(child, zOrder);
    child->m_nTag = tag;
    child->setParent(this);
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    if (m_bRunning) {
        child->onSceneEnter();
        child->onSceneEnterTransitionDone();
    }
}

void CCNode::insertChild(CCNode* child, int z)
{
    m_bReorderChildDirty = true;
    m_pChildren->addObject(child);
    child->m_nZOrder = z;
}

CCNode* CCNode::getChildByTag(int tag)
{
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pChildren, object)
    {
        CCNode* child = static_cast<CCNode*>(object);
        if (child && child->m_nTag == tag)
            return child;
    }
    return nullptr;
}

void CCNode::removeChild(CCNode* child, bool cleanup)
{
    if (!m_pChildren || !child || !m_pChildren->containsObject(child))
        return;
    detachChild(child, cleanup);
}

void CCNode::removeChildByTag(int tag, bool cleanup)
{
    if (CCNode* child = getChildByTag(tag))
        removeChild(child, cleanup);
}

void CCNode::removeFromParentAndCleanup(bool cleanup)
{
    if (m_pParent)
        m_pParent->removeChild(this, cleanup);
}

void CCNode::detachChild(CCNode* child, bool doCleanup)
{
    // The exit steps may release the last outside reference of the child.
    child->retain();
    if (m_bRunning) {
        child->onSceneExitTransitionStart();
        child->onSceneExit();
    }
    if (doCleanup)
        child->cleanup();
    child->setParent(nullptr);
    m_pChildren->removeObject(child);
    child->release();
}

void CCNode::removeAllChildrenWithCleanup(bool cleanup)
{
    if (!m_pChildren || m_pChildren->count() == 0)
        return;
    // Hold the array: an exit step may remove this node from its own parent.
    CCArray* children = m_pChildren;
    children->retain();
    for (unsigned int i = 0; i < children->count(); ++i) {
        CCNode* child = static_cast<CCNode*>(children->objectAtIndex(i));
        if (!child)
            break;
        if (m_bRunning) {
            child->onSceneExitTransitionStart();
            child->onSceneExit();
        }
        if (cleanup)
            child->cleanup();
        child->setParent(nullptr);
    }
    while (children->count() > 0)
        children->removeLastObject();
    children->release();
}

void CCNode::reorderChild(CCNode* child, int zOrder)
{
    if (!child)
        return;
    m_bReorderChildDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->m_nZOrder = zOrder;
}

void CCNode::sortAllChildren()
{
    if (!m_bReorderChildDirty)
        return;
    if (m_pChildren) {
        // Insertion sort, stable and cheap on an almost sorted array.
        CCObject** items = m_pChildren->data->items;
        const int length = static_cast<int>(m_pChildren->data->count);
        for (int i = 1; i < length; ++i) {
            CCNode* moving = static_cast<CCNode*>(items[i]);
            int j = i - 1;
            while (j >= 0) {
                CCNode* before = static_cast<CCNode*>(items[j]);
                const bool after = moving->m_nZOrder < before->m_nZOrder ||
                    (moving->m_nZOrder == before->m_nZOrder &&
                        moving->m_nOrderOfArrival < before->m_nOrderOfArrival);
                if (!after)
                    break;
                items[j + 1] = items[j];
                --j;
            }
            items[j + 1] = moving;
        }
    }
    m_bReorderChildDirty = false;
}

// --- drawing ------------------------------------------------------------------

void CCNode::draw()
{ }

namespace {

// A child may leave this node while it is being drawn (removing itself with
// cleanup): it stays alive until its visit has returned.
void visitChild(CCNode* child)
{
    child->retain();
    child->visit();
    child->release();
}

}  // namespace

void CCNode::visit()
{
    if (!m_bVisible)
        return;
    kmGLPushMatrix();
    CCGridProtocol* grid = m_pExtras ? m_pExtras->grid : nullptr;
    const bool gridActive = grid && grid->isActive();
    if (gridActive)
        grid->beforeDraw();
    transform();

    if (m_pChildren && m_pChildren->count() > 0) {
        sortAllChildren();
        unsigned int i = 0;
        for (; i < m_pChildren->count(); ++i) {
            CCNode* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
            if (!child || child->m_nZOrder >= 0)
                break;
            visitChild(child);
        }
        draw();
        // A child's visit may add or remove children: re-read the count.
        for (; m_pChildren && i < m_pChildren->count(); ++i) {
            CCNode* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
            if (child)
                visitChild(child);
        }
    } else {
        draw();
    }

    m_nOrderOfArrival = 0;
    // The grid is read again: a child's visit may have set another one.
    if (gridActive)
        m_pExtras->grid->afterDraw(this);
    kmGLPopMatrix();
}

void CCNode::transform()
{
    kmMat4 transform4x4;
    const CCAffineTransform t = nodeToParentTransform();
    ccAffineToGLMatrix(t, transform4x4.mat);
    transform4x4.mat[14] = m_pExtras ? m_pExtras->vertexZ : 0.0f;
    kmGLMultMatrix(&transform4x4);

    if (!m_pExtras)
        return;
    const bool gridActive = m_pExtras->grid && m_pExtras->grid->isActive();
    if (m_pExtras->camera && !gridActive) {
        const float ax = anchorInPointsX();
        const float ay = anchorInPointsY();
        const bool translate = ax != 0.0f || ay != 0.0f;
        if (translate)
            kmGLTranslatef(ax, ay, 0.0f);
        m_pExtras->camera->locate();
        if (translate)
            kmGLTranslatef(-ax, -ay, 0.0f);
    }
}

void CCNode::transformAncestors()
{
    if (m_pParent) {
        m_pParent->transformAncestors();
        m_pParent->transform();
    }
}

}  // namespace engine
