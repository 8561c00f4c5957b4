#ifndef ENGINE_SCENE_CCPARALLAXNODE_H
#define ENGINE_SCENE_CCPARALLAXNODE_H

#include "engine/base/CCGeometry.h"
#include "engine/base/CCObject.h"
#include "engine/base/ccCArray.h"
#include "engine/scene/CCNode.h"

namespace engine {

// The ratio and offset of one child of a parallax node.
class CCPointObject : public CCObject {
public:
    static CCPointObject* createWithRatio(const CCPoint& ratio, const CCPoint& offset);
    bool initWithRatio(const CCPoint& ratio, const CCPoint& offset);

    virtual const CCPoint& getParallaxRatio() { return m_tRatio; }
    virtual void setParallaxRatio(const CCPoint& ratio) { m_tRatio = ratio; }
    virtual const CCPoint& getChildOffset() { return m_tOffset; }
    virtual void setChildOffset(const CCPoint& offset) { m_tOffset = offset; }
    virtual CCNode* getTargetChild() { return m_pChild; }
    // Not retained: the parallax node holds the child.
    virtual void setTargetChild(CCNode* child) { m_pChild = child; }

private:
    CCPoint m_tRatio;
    CCPoint m_tOffset;
    CCNode* m_pChild = nullptr;
};

// Moves each child by its own ratio of the node's absolute position plus a
// fixed offset, so layers scroll at different speeds: a child of ratio 1
// moves with the node, one of ratio 0 stays fixed on screen.
class CCParallaxNode : public CCNode {
public:
    CCParallaxNode();
    ~CCParallaxNode() override;

    static CCParallaxNode* create();

    // Adds a child that moves by `ratio` of the node's position plus `offset`.
    virtual void addChild(CCNode* child, unsigned int z, const CCPoint& ratio, const CCPoint& offset);
    // Children come with a ratio and an offset: this one adds nothing.
    virtual void addChild(CCNode* child, unsigned int z, int tag);
    using CCNode::addChild;
    void removeChild(CCNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void visit() override;

    virtual ccObjArray* getParallaxEntries() { return m_pParallaxArray; }
    virtual void setParallaxEntries(ccObjArray* entries) { m_pParallaxArray = entries; }

    // The node's position plus those of all its ancestors.
    CCPoint parallaxAbsolutePosition();

private:
    ccObjArray* m_pParallaxArray = nullptr;
    CCPoint m_tLastPosition = CCPoint(-100, -100);
    bool m_bPlaced = false;
};

}  // namespace engine

#endif
