#pragma once

#include <string>

#include "engine/base/CCGeometry.h"
#include "engine/scene/CCLayer.h"

namespace engine {
class CCMenu;
class CCMenuItemSprite;
}  // namespace engine

// Plays the short animated effects of the effects table (sparkles, bursts,
// coin showers, badges) on a host node, once or for ever, and keeps up to 32
// of them under fixed tags so that a panel can stop one or all. The effect
// sprites are children of the host, not of the view: destroying the view
// leaves them where they are.
class NUIEffectsView : public engine::CCLayer {
public:
    static constexpr int kMaxEffects = 32;
    // Slot k plays under the tag kFirstEffectTag + k, which is also the
    // effect's z order in the host.
    static constexpr int kFirstEffectTag = 20000;
    static constexpr int kOverlayTag = 60000;
    static constexpr int kOverlayZOrder = 60000;

    NUIEffectsView();

    // Autoreleased, or null when the view cannot be initialised (the UI
    // sheet or its dummy frame missing). The host is not retained.
    static NUIEffectsView* create(engine::CCNode* host);
    // Decodes the effects' sheet picture on a thread, ahead of the first view.
    static void prefetchPictures();

    void onSceneEnter() override;
    void onSceneEnterTransitionDone() override;
    void onSceneExit() override;

    // Window-sized layer holding the overlay menu.
    bool init() override;
    virtual bool initWithHost(engine::CCNode* host);
    virtual engine::CCNode* getHost() { return _host; }
    virtual void setHost(engine::CCNode* host) { _host = host; }

    // Starts the effect `name` (a name the table does not index plays its
    // first effect) at `position` in the host, showing its animation
    // `animation`. blend 1 adds light (GL_ONE, GL_ONE_MINUS_SRC_COLOR), any
    // other value blends by alpha. loop 1 repeats for ever; otherwise the
    // effect waits `delay` seconds, plays once and removes itself. popIn 1
    // grows it from 0.1 to 1.0 over a second, whatever `scale` said. Returns
    // the effect's tag, or -1 when every slot is taken or the effect cannot
    // be made (its row, files or animation missing): nothing is then left on
    // the host and no slot is held.
    int playEffect(const std::string& name, const engine::CCPoint& position, int blend,
        const std::string& animation, int loop, float scale, int popIn, float delay);
    // The effect of a result the player is shown after its reply (a burst
    // over the card used up, a flash over the item raised): played once as
    // playEffect plays it, and the window is held (WindowHold.h) from now
    // until it has played and gone, its delay included, so nothing beneath
    // acts meanwhile. The same tag, or -1 (nothing held).
    int playResultEffect(const std::string& name, const engine::CCPoint& position, int blend,
        const std::string& animation, float scale, int popIn, float delay);

    // Stops and removes the effect of that tag when it is on the host.
    void stopEffect(int tag);
    // Stops and removes every effect of the view that is still on the host.
    void stopAllEffects();

    // Adds the effect sprite of table row `index` to the host under `tag`,
    // scaled by scale over the content scale factor. False when the row or
    // its files are unusable.
    bool createEffectNode(int index, int tag, float scale);
    // Frees the slot that holds `tag`, removing its effect from the host when
    // the effect is still there. Unknown tags are ignored.
    void releaseSlot(int tag);
    // The end of a one-shot effect.
    void onEffectFinished(engine::CCNode* node);

    // The tag slot `slot` holds, -1 when it is free or out of range.
    int getSlotTag(int slot) const;
    engine::CCMenu* getOverlayMenu() const { return _overlayMenu; }
    engine::CCMenuItemSprite* getOverlayItem() const { return _overlayItem; }

private:
    // The first free slot, taken for its tag; -1 when all are taken.
    int takeSlot();

    engine::CCNode* _host = nullptr;  // not retained
    int _effectTags[kMaxEffects];
    engine::CCMenu* _overlayMenu = nullptr;  // child of the view
    engine::CCMenuItemSprite* _overlayItem = nullptr;  // child of the menu
};
