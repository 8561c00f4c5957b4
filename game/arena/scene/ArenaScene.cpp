/*
 * Builds the arena's scene and its one layer, which serves as the hub the panels are added to. A
 * mode given at creation decides what the layer starts with: the statue arena, the chooser over
 * the main panel, or the main panel with a mode's panel already open. The panels find each other
 * by the tags they get here, so the statue arena takes the main panel's tag and refreshUserInfo
 * reaches either one. After the transition the scene drops pictures no longer used.
 */
#include "game/arena/scene/ArenaScene.h"

#include <iterator>

#include "engine/layout/CCBAnimationManager.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "game/arena/main/CMArenaMain.h"
#include "game/arena/modes/CMArenaTitle.h"
#include "game/arena/shared/ArenaHub.h"
#include "game/arena/statue/CMStatueArenaMain.h"
#include "game/foundation/device/SndModule.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;

// The order matters: init registers only the first five, so the statue arena's class has to stay
// last.
const char* const ArenaLayer::kPanelClasses[6] = {
    "CMArenaMain", "CMArenaTitle", "CMArenaMatch", "CMArenaLeague", "CMArenaChallenge", "CMStatueArenaMain"};

namespace {

// Reads the chooser, handing it its timelines, and adds it under the main panel.
void addChooser(CCNode* layer)
{
    CCBAnimationManager* manager = nullptr;
    CCNode* node = loadCCBPanel("arena_title.ccbi", layer, library(), &manager);
    if (!node)
        return;
    // The timelines go to the chooser only if the node is one, but the node is added to the layer
    // in any case.
    if (CMArenaTitle* chooser = dynamic_cast<CMArenaTitle*>(node))
        chooser->setAnimationManager(manager);
    layer->addChild(node, ArenaHub::kChooserTag, ArenaHub::kChooserTag);
}

// Returns null both when the layout fails to load and when its root is not a CMArenaMain; in the
// second case the node is still added.
CMArenaMain* addMain(CCNode* layer, bool takeTimelines)
{
    CCBAnimationManager* manager = nullptr;
    CCNode* node = loadCCBPanel("arena_hud.ccbi", layer, library(), takeTimelines ? &manager : nullptr);
    if (!node)
        return nullptr;
    CMArenaMain* main = dynamic_cast<CMArenaMain*>(node);
    if (main && takeTimelines)
        main->setAnimationManager(manager);
    layer->addChild(node, ArenaHub::kMainTag, ArenaHub::kMainTag);
    return main;
}

}  // namespace

// The new layer starts with one reference. A failed init gives it back at once, and success leaves
// it to the autorelease pool, so a caller must add or retain the result.
ArenaLayer* ArenaLayer::create()
{
    ArenaLayer* layer = new ArenaLayer();
    if (!layer->init()) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

ArenaLayer* ArenaLayer::create(int mode)
{
    ArenaLayer* layer = new ArenaLayer();
    if (!layer->initWithMode(mode)) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool ArenaLayer::init()
{
    if (!CCLayer::init())
        return false;
    // The classes are registered before any layout is loaded, because the loader needs them to
    // build the panels' own types.
    registerPanelLoaders(library(), kPanelClasses, 5);
    addChooser(this);
    addMain(this, true);
    return true;
}

bool ArenaLayer::initWithMode(int mode)
{
    if (!CCLayer::init())
        return false;
    registerPanelLoaders(library(), kPanelClasses, std::size(kPanelClasses));
    // The statue arena replaces the main panel altogether, so no chooser or mode panel is added. A
    // layout that fails to load leaves the layer empty but still valid.
    if (mode == kModeStatue) {
        if (CCNode* statue = loadCCBPanel("arena_arena.ccbi", this, library(), nullptr))
            addChild(statue, ArenaHub::kMainTag, ArenaHub::kMainTag);
        return true;
    }
    CMArenaMain* main = addMain(this, false);
    if (mode == kModeChooser) {
        addChooser(this);
        return true;
    }
    // A battle's result comes back to the panel it was started from.
    const int tag = mode == kModeLeague ? ArenaHub::kLeagueTag
        : mode == kModeMatch            ? ArenaHub::kMatchTag
        : mode == kModeChallenge        ? ArenaHub::kChallengeTag
                                        : -1;
    // A mode that matches none of the constants ends with the main panel alone.
    if (tag < 0)
        return true;
    ArenaHub::openSubPanel(this, tag, this);
    if (!main)
        return true;
    // The main panel is brought to the state the chooser's openMode would leave it in: menu, tag
    // and move.
    main->setSubPanelMenu();
    main->m_nSubPanelTag = tag;
    if (tag == ArenaHub::kLeagueTag)
        main->moveToLeague();
    else if (tag == ArenaHub::kChallengeTag)
        main->moveToChallenge();
    return true;
}

// Looks up whatever holds the main tag and asks its type; with neither panel there, nothing
// happens.
void ArenaLayer::refreshUserInfo()
{
    CCNode* main = getChildByTag(ArenaHub::kMainTag);
    if (CMArenaMain* arena = dynamic_cast<CMArenaMain*>(main))
        arena->refreshUserInfo(false);
    // The statue arena's hub shows the same figures: a purchase made over it
    // shows there too.
    else if (CMStatueArenaMain* statue = dynamic_cast<CMStatueArenaMain*>(main))
        statue->refreshUserInfo();
}

ArenaScene* ArenaScene::create()
{
    ArenaScene* scene = new ArenaScene();
    if (!scene->init()) {
        scene->release();
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

ArenaScene* ArenaScene::create(int mode)
{
    ArenaScene* scene = new ArenaScene();
    if (!scene->initWithMode(mode)) {
        scene->release();
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

// Returns true even for a null layer, so the scene still comes up, with music but no content. The
// callers use the result to end their && chain, which creates the layer only after CCScene::init
// has succeeded.
bool ArenaScene::addLayer(ArenaLayer* layer)
{
    if (layer)
        addChild(layer);
    // The arena's music starts over even when it is already playing.
    SndModule::sharedSndModule()->playBackgroundMusic("bgm_arena", true, true);
    return true;
}

bool ArenaScene::init()
{
    return CCScene::init() && addLayer(ArenaLayer::create());
}

bool ArenaScene::initWithMode(int mode)
{
    return CCScene::init() && addLayer(ArenaLayer::create(mode));
}

void ArenaScene::onSceneEnterTransitionDone()
{
    CCScene::onSceneEnterTransitionDone();
    // Not during the fade: the outgoing screen's pictures are still drawn.
    scheduleTimerOnce(CC_TIMER_HANDLER(ArenaScene::purgeUnusedResources), 0);
}

void ArenaScene::purgeUnusedResources(float)
{
    dropUnusedPictures();
}
