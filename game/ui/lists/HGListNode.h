#pragma once

#include "engine/base/CCHandlers.h"
#include "engine/scene/CCNode.h"

// A row placeholder: an empty node of the row's size that starts hidden and
// calls its handler the first time it is shown, so a long list builds each
// row's content only when the row scrolls into view.
class HGListNode : public engine::CCNode {
public:
    // Hidden and not yet shown; the caller sets the row's size.
    static HGListNode* create();

    // The target is not retained; null means no handler.
    void setShowCallback(engine::CCObject* target, engine::CCCallFuncNHandler handler);

    // The first showing runs the handler before the node becomes visible, so
    // what it adds is drawn in the same frame.
    void setVisible(bool visible) override;

    // The next showing runs the handler again (rows given new data).
    void resetShown();

    bool isShown() const { return m_shown; }

private:
    bool m_shown = false;
    engine::CCCallFuncNHandler m_handler = nullptr;
    engine::CCObject* m_target = nullptr;
};
