// The ground the game's fuzz targets stand on: a headless window and
// director, the game's generated content as the resource folder, a
// writable folder of the process's own holding the download folder as a
// finished hot update leaves it (the content's own files and every file the
// development server offers), and the data module's and the sound module's
// tables loaded as after a hot update. Nothing is sent anywhere: the servers
// the game would ask are a port on which nothing listens.
//
// Everything that does not depend on an input is made once, in
// LLVMFuzzerInitialize, so an input pays only for what it drives: the
// window, the tables, the empty scene between inputs, the hierarchical
// animations and sheets of the content, held in their caches for the
// process (each is read and parsed once here, as the game reads it; an
// input's sprites take it from the cache, as the game's second battle does)
// with a sprite of each animation, so that the frames built once stay
// built, every sprite sheet with its frames and picture, and every picture
// the battle and the city show with its texture, so that no screen's purge
// of unused pictures makes the next input read and decode them again.
// An input leaves nothing allocated behind it, so libFuzzer's leak check
// runs only where an input really keeps memory. Frames are drawn through
// a scissor box of one pixel: every draw call is made as in the game, but
// the software rasteriser fills one pixel instead of the whole screen, in the
// calling thread.
//
// A scene is played only as long as the input can change what it does: in
// frames of the game's own length until the target says it has settled (a
// battle's result is up, the city's setup steps are done) and no request is
// waiting for its reply, then the rest of its time in longer steps, so that
// what runs on timers and actions still runs, without a frame per 60th of
// a second of it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCScriptSupport.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/hierarchies/CCHierarchiesSpriteAnimationCache.h"
#include "engine/hierarchies/CCHierarchiesSpriteSheetCache.h"
#include "engine/network/CCHttpClient.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/scene/CCScheduler.h"
#include "engine/script/CCLuaEngine.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "fuzz/process_folder.h"
#include "game/flow/GameNavigation.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/device/SndModule.h"
#include "lua.h"

#include <GLES2/gl2.h>
#include <SDL.h>
#include <dlfcn.h>

namespace fuzzground {

class FuzzApplication : public engine::CCApplication {
public:
    bool didFinishLaunching() override { return true; }
    void didEnterBackground() override { }
    void willEnterForeground() override { }
};

inline void quiet(const char*)
{ }

// A refused address for every server the game may try.
inline const char* unreachable()
{
    return "http://127.0.0.1:9/";
}

// The scene on stage between inputs, made once.
inline engine::CCScene*& stage()
{
    static engine::CCScene* scene = nullptr;
    return scene;
}

// What the ground holds for the process: the frames of every sprite sheet
// and a sprite of every hierarchical animation, with their pictures.
inline engine::CCArray& heldPictures()
{
    static engine::CCArray* held = new engine::CCArray();
    return *held;
}

// Holds every hierarchical animation and sheet of `folder` in its cache, by
// the path the game names it with (`folder` + file name).
inline void holdHierarchies(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::string path = folder + name;
        if (it->path().extension() == ".hanims")
            engine::CCHierarchiesSpriteAnimationCache::sharedAnimationCache()->addAnimation(path.c_str());
        else if (it->path().extension() == ".sprites")
            engine::CCHierarchiesSpriteSheetCache::sharedSpriteSheetCache()->addSpriteSheet(path.c_str());
    }
}

// Holds a sprite of each hierarchical animation of `folder` (with the sheet
// of its name, by the paths the game names them with): the frames an
// input's sprites build are kept with the animation's runtime entry while
// one sprite of it lives, and the sheet's picture with the sprite, so the
// next input shows them again instead of building and decoding them anew.
inline void holdHierarchySprites(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        fs::path animation = it->path();
        if (animation.extension() != ".hanims")
            continue;
        const std::string animationPath = folder + animation.filename().string();
        const std::string sheetPath = folder + animation.replace_extension(".sprites").filename().string();
        if (!fs::exists(sheetPath, error))
            continue;
        if (engine::CCHierarchiesSprite* sprite = engine::CCHierarchiesSprite::create(
                sheetPath.c_str(), animationPath.c_str(), nullptr, "anim/"))
            heldPictures().addObject(sprite);
    }
}

// Holds every sprite sheet of `root` + `folder` (added by the name the game
// gives it: `folder` + file name) with every frame it brings. A screen's
// purge of unused pictures then finds none of these unused: the battle's
// and the city's purges on entry would otherwise drop what the last input's
// scene used, and every input would read its sheets and decode their
// pictures again, which no input changes.
inline void holdSheets(const std::string& root, const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    engine::CCSpriteFrameCache* frames = engine::CCSpriteFrameCache::sharedSpriteFrameCache();
    for (fs::directory_iterator it(root + folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() != ".plist")
            continue;
        const std::string name = folder + it->path().filename().string();
        frames->addSpriteFramesWithFile(name.c_str());
        engine::CCDictionary* sheet = engine::CCDictionary::createWithContentsOfFile((root + name).c_str());
        engine::CCDictionary* names =
            sheet ? dynamic_cast<engine::CCDictionary*>(sheet->objectForKey("frames")) : nullptr;
        engine::CCDictionaryEntry* entry = nullptr;
        CCDICT_FOREACH(names, entry)
        {
            if (engine::CCSpriteFrame* frame = frames->spriteFrameByName(entry->getStringKey().c_str()))
                heldPictures().addObject(frame);
        }
    }
}

// Holds the texture of every picture of `root` + `folder` (added by the name
// the game gives it: `folder` + file name), those of no sheet too: a
// screen's purge would otherwise drop what the last input showed, and every
// input would read and decode it again (a panel naming one, as the battle
// result's particles, on a thread started for it).
inline void holdImages(const std::string& root, const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    engine::CCTextureCache* textures = engine::CCTextureCache::sharedTextureCache();
    for (fs::directory_iterator it(root + folder, error), end; !error && it != end; it.increment(error)) {
        const std::string extension = it->path().extension().string();
        if (extension != ".png" && extension != ".jpg")
            continue;
        const std::string name = folder + it->path().filename().string();
        if (engine::CCTexture2D* texture = textures->addImage(name.c_str()))
            heldPictures().addObject(texture);
    }
}

// Held in set-up, before libFuzzer counts: an input that kept memory would
// be checked for leaks, and holding them in one would make it so.
inline void holdPictures()
{
    const std::string download = engine::CCFileUtilsDesktop::writablePath() + "download/";
    const std::string content = std::string(VM_GAME_CONTENT_DIR) + "/";
    holdHierarchySprites(download + "anim/");
    holdHierarchySprites(content + "anim/");
    for (const char* folder : {"ui/", "city/"}) {
        holdSheets(content, folder);
        holdImages(content, folder);
    }
    // The pictures of the hierarchical sheets (a sheet's name need not be
    // its animation's: the troops' lines) and the samurai's icons a battle
    // shows by the record's ids, by their full paths as the game names what
    // it downloaded.
    for (const char* folder : {"anim/", "char/"})
        holdImages("", download + folder);
    holdImages(content, "anim/");
    // The pictures of the panels a new player's city opens on its own (the
    // name entry, the tutorial's, a building's, an alert, the store the
    // tutorial's step 1 opens), those at the content's root (an alert's
    // frame, the title plates, the buttons) too.
    for (const char* folder : {"", "entry/", "tutorial/", "equipment/", "buildings/", "shop/"})
        holdImages(content, folder);
}

// Draws the next frame into one pixel (a clipping node sets a box of its
// own and then turns the test off: what follows it in that frame is drawn
// whole).
inline void drawIntoOnePixel()
{
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
}

// Pauses every sound device the game has opened: the game still loads and
// starts its sounds, but no mixing thread decodes them. A playing device
// would decode the music on a thread of its own, whose allocations land in
// whichever input runs and make libFuzzer check that input for leaks.
// The engine opens SDL at its first call; the two calls are taken from the
// library it opened.
inline void pauseSoundDevices()
{
    static void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!sdl)
        return;
    static auto status =
        reinterpret_cast<decltype(&SDL_GetAudioDeviceStatus)>(dlsym(sdl, "SDL_GetAudioDeviceStatus"));
    static auto pause = reinterpret_cast<decltype(&SDL_PauseAudioDevice)>(dlsym(sdl, "SDL_PauseAudioDevice"));
    if (!status || !pause)
        return;
    for (SDL_AudioDeviceID device = 1; device < 16; ++device)
        if (status(device) == SDL_AUDIO_PLAYING)
            pause(device, 1);
}

// The garbage an input left to the script engine (the ids of the objects
// it made), collected now rather than in a later input.
inline void collectScriptGarbage()
{
    engine::CCScriptEngineRegistry* registry = engine::CCScriptEngineRegistry::sharedRegistry();
    if (registry->getEngineKind() == engine::kScriptEngineLua)
        lua_gc(
            static_cast<engine::CCLuaEngine*>(registry->getScriptEngine())->getLuaState(), LUA_GCCOLLECT, 0);
}

inline bool setUp(const char* title)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The software rasteriser draws in the calling thread: a frame drawn
    // into one pixel gains nothing from its worker threads, whose hand-overs
    // cost more than the pixel, and the target keeps to the one core it is
    // measured on.
    setenv("LP_NUM_THREADS", "0", 0);
    static FuzzApplication application;
    engine::CCWindowConfig config;
    config.title = title;
    config.headless = 1;
    engine::CCDesktopWindow* window = engine::CCDesktopWindow::create(config);
    if (!window || !window->makeCurrent())
        return false;
    engine::CCDirector::sharedDirector()->setOpenGLView(engine::CCEGLView::sharedGLView());
    engine::CCFileUtils::setFailureAlertEnabled(false);

    namespace fs = std::filesystem;
    const std::string& folder = processFolder("vm-fuzz");
    if (folder.empty())
        return false;
    const std::string writable = folder + "/";
    // The content's download folder, then what the hot update brings over
    // it: the tables, levels and animations the content leaves to it.
    std::error_code error;
    fs::copy(std::string(VM_GAME_CONTENT_DIR) + "/download", writable + "download",
        fs::copy_options::recursive, error);
    if (error)
        return false;
    fs::copy(VM_HOT_UPDATE_DIR, writable + "download",
        fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    if (error)
        return false;
    engine::CCFileUtilsDesktop::setResourceRoot(VM_GAME_CONTENT_DIR);
    // As the game does: nothing writes into the resources while it runs.
    engine::CCFileUtilsDesktop::rememberBundleLookups(true);
    engine::CCFileUtilsDesktop::setWritablePath(writable);

    DatModule* data = DatModule::sharedDatModule();
    data->loadStringTable();
    data->loadDataTables();
    data->loadCityTable();
    data->loadStoryTable();
    SndModule::sharedSndModule()->loadSoundTable();
    data->_currentServer["game_base_url"] = unreachable();
    data->_serverLoginData["data"]["resouces"]["file"] = unreachable();
    data->_serverLoginData["data"]["resouces"]["url"] = unreachable();
    installGameNavigation();
    holdHierarchies(writable + "download/anim/");
    holdHierarchies(std::string(VM_GAME_CONTENT_DIR) + "/anim/");
    holdPictures();
    stage() = engine::CCScene::create();
    stage()->retain();
    engine::CCDirector::sharedDirector()->runWithScene(stage());
    drawIntoOnePixel();
    engine::CCDirector::sharedDirector()->renderFrame();
    engine::CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    // The log would print several lines for most inputs.
    engine::CCSetLogObserver(quiet);
    return true;
}

// A frame of the game's.
const float kFrame = 1.0f / 60.0f;

// How a scene is played: frames of kFrame until `settled` holds and no
// request waits for its reply (at most `frames` of them), then `rest`
// seconds more in steps of `restStep`.
struct Plan {
    int frames = 0;
    std::function<bool()> settled;
    float rest = 0.0f;
    float restStep = kFrame;
};

// One step of the scheduler; a reply on its way is waited for (a refused
// connection answers at once), so that it is handled in this step as on a
// device, not after the scene has gone.
inline void step(float seconds)
{
    using engine::extension::CCHttpClient;
    if (CCHttpClient::pendingCount() > 0 && CCHttpClient::readyResponseCount() == 0)
        CCHttpClient::waitForReadyResponse(1.0);
    engine::CCDirector::sharedDirector()->getScheduler()->update(seconds);
    engine::CCAutoreleasePoolStack::sharedPoolStack()->popPool();
}

// Puts `scene` on stage (its entry runs in the frame drawn), plays it as
// `plan` says without drawing, then the empty stage again, so that the
// scene and what it made are let go before the next input.
inline void play(engine::CCScene* scene, const Plan& plan)
{
    using engine::extension::CCHttpClient;
    engine::CCDirector* director = engine::CCDirector::sharedDirector();
    if (scene) {
        director->replaceScene(scene);
        drawIntoOnePixel();
        director->renderFrame();
        int frame = 0;
        for (; frame < plan.frames; ++frame) {
            if (plan.settled && plan.settled() && CCHttpClient::pendingCount() == 0)
                break;
            step(kFrame);
        }
        if (frame < plan.frames && plan.restStep > 0.0f)
            for (float played = 0.0f; played < plan.rest; played += plan.restStep)
                step(plan.restStep);
    }
    drawIntoOnePixel();
    // Put on stage again even when it is there: what an input scheduled on
    // it, or a scene it asked for, goes with the input.
    director->replaceScene(stage());
    director->renderFrame();
    engine::CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    collectScriptGarbage();
    // The effects the input asked for: a record for tests, of no use to
    // the next input, and one that would grow over the first inputs.
    SndModule::sharedSndModule()->clearPlayedEffects();
    pauseSoundDevices();
}

// `play` for `ticks` frames, all of them.
inline void play(engine::CCScene* scene, int ticks)
{
    Plan plan;
    plan.frames = ticks;
    play(scene, plan);
}

}  // namespace fuzzground
