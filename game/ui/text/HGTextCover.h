#pragma once

namespace engine {
class CCNode;
}  // namespace engine

// Something drawn over text controls that hides those it lies over. The
// controls draw above the whole scene, so one under a panel opened above its
// own would show through that panel and keep taking the keys; while any
// cover on the stage lies over a control, the control hides and gives the
// keyboard up, and it shows again once the cover goes. The panels' modal
// guards are the covers (panels/ModalGuard): every panel opened through the
// shared path brings one.
class HGTextCover {
public:
    virtual ~HGTextCover() = default;
    // Whether the cover lies over `control`, drawn after it.
    virtual bool coversText(engine::CCNode* control) const = 0;

    // The covers on the stage: a cover adds itself when it enters and
    // removes itself when it leaves.
    static void add(HGTextCover* cover);
    static void remove(HGTextCover* cover);
    // Whether any cover on the stage lies over `control`.
    static bool covered(engine::CCNode* control);
};
