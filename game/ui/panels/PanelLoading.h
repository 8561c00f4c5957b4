#pragma once

#include "engine/base/CCGeometry.h"

namespace engine {
class CCNode;
class CCObject;
namespace extension {
class CCBAnimationManager;
class CCNodeLoaderLibrary;
}  // namespace extension
}  // namespace engine

// Every panel of the game is read from "ccb<language suffix>/<fileName>" with
// the design size as its container, and placed with centerPanel. The owner
// receives the file's owner-bound members and handlers; texts written
// "@<key>" come from the string table (PanelTexts.h); `animationManager`,
// when not null, receives the file's timelines (not retained). Returns the
// autoreleased root, or null when the reader fails (it logs why).
engine::CCNode* loadCCBPanel(const char* fileName, engine::CCObject* owner,
    engine::extension::CCNodeLoaderLibrary* library,
    engine::extension::CCBAnimationManager** animationManager);

// Starts decoding, each on a thread of its own, the pictures and the sheets'
// pictures the panel's layout names itself, so that loading the panel soon
// after finds them decoded (CCTextureCache::prefetchImage). loadCCBPanel
// does it first; a screen calls it ahead for the panel it opens next once a
// reply comes, so that the pictures are decoded while the reply is awaited.
void prefetchPanelPictures(const char* fileName);

// Opens a panel of a screen's HUD: reads the layout with `owner` as its owner
// through the shared loader library, centres it and adds it to `owner` at
// z kOpenedPanelZOrder under kOpenedPanelTag. Returns the panel, or null (and
// adds nothing) when the layout does not load.
engine::CCNode* openPanel(engine::CCNode* owner, const char* fileName);
constexpr int kOpenedPanelZOrder = 1000;
constexpr int kOpenedPanelTag = 1000;

// Puts a loaded panel so that its design rectangle sits in the middle of the
// window; a panel of its own class gets a ModalGuard, so touches on it reach
// only the panel and what is drawn over it, and once it lies over another
// panel it is a dialog that holds the whole window (PanelOver.h).
void centerPanel(engine::CCNode* node);

// Puts a building menu's bubble (the panel's child with tag 0) with its centre
// on `point`, in world coordinates, moved no more than needed to lie inside
// the window. The panel must be on its parent already, unscaled; a panel
// without a bubble stays where it is. Answers the centre the bubble took
// (`point` itself when there is no bubble).
engine::CCPoint placeBubbleAt(engine::CCNode* panel, const engine::CCPoint& point);

// The size panels are laid out for: 480 × 320 on a retina phone (its window
// is counted in points), 960 × 640 everywhere else.
engine::CCSize panelDesignSize();
