#pragma once

#include "engine/base/CCAffineTransform.h"
#include "engine/base/CCGeometry.h"
#include "engine/scene/CCNode.h"

// The node that holds a list's rows. It is a plain node to everyone else;
// for its list it counts every change of its rows and, once the list has
// culled them, visits only the band of rows the list left visible, so the
// rows far outside the view cost nothing per frame.
class HGListContainer : public engine::CCNode {
public:
    static HGListContainer* create();

    // Bumped whenever a row is added, removed or reordered.
    unsigned int generation() const { return m_generation; }

    // Rows [begin, end) are the only visible ones, as culled for the rows of
    // `generation`; the next visit looks at them only.
    void setVisibleBand(unsigned int begin, unsigned int end, unsigned int generation);
    void clearVisibleBand() { m_bandValid = false; }
    bool hasVisibleBand() const { return m_bandValid && m_bandGeneration == m_generation; }
    unsigned int bandBegin() const { return m_bandBegin; }
    unsigned int bandEnd() const { return m_bandEnd; }

    void addChild(engine::CCNode* child) override { engine::CCNode::addChild(child); }
    void addChild(engine::CCNode* child, int zOrder) override { engine::CCNode::addChild(child, zOrder); }
    void addChild(engine::CCNode* child, int zOrder, int tag) override;
    void removeChild(engine::CCNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(engine::CCNode* child, int zOrder) override;

    void visit() override;

private:
    unsigned int m_generation = 0;
    unsigned int m_bandGeneration = 0;
    unsigned int m_bandBegin = 0;
    unsigned int m_bandEnd = 0;
    bool m_bandValid = false;
};

// The world rectangles of a list's rows, for culling: each row's own
// rectangle through its transform and the container's world transform.
struct HGRowGeometry {
    explicit HGRowGeometry(engine::CCNode* container);
    engine::CCRect rowRect(engine::CCNode* row) const;
    // True when the container's world transform keeps axes and their sense,
    // so rows stacked in the container stay stacked on screen.
    bool keepsOrder() const;

    engine::CCAffineTransform containerToWorld;
};
