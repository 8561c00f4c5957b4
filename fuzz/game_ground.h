// The ground the game's fuzz targets stand on: a headless window and
// director, the game's generated content as the resource folder, a
// writable folder of the process's own holding a copy of the content's
// download folder (the hot update's files), and the data module's tables
// loaded as after a hot update. Nothing is sent anywhere: the servers the
// game would ask are a port on which nothing listens.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCCommon.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/scene/CCScheduler.h"
#include "fuzz/process_folder.h"
#include "game/flow/GameNavigation.h"
#include "game/foundation/data/DatModule.h"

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

inline bool setUp(const char* title)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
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
    std::error_code error;
    fs::copy(std::string(VM_GAME_CONTENT_DIR) + "/download", writable + "download",
        fs::copy_options::recursive, error);
    if (error)
        return false;
    engine::CCFileUtilsDesktop::setResourceRoot(VM_GAME_CONTENT_DIR);
    engine::CCFileUtilsDesktop::setWritablePath(writable);

    DatModule* data = DatModule::sharedDatModule();
    data->loadStringTable();
    data->loadDataTables();
    data->loadCityTable();
    data->loadStoryTable();
    data->_currentServer["game_base_url"] = unreachable();
    data->_serverLoginData["data"]["resouces"]["file"] = unreachable();
    data->_serverLoginData["data"]["resouces"]["url"] = unreachable();
    installGameNavigation();
    engine::CCDirector::sharedDirector()->runWithScene(engine::CCScene::create());
    engine::CCDirector::sharedDirector()->renderFrame();
    // The log would print several lines for most inputs.
    engine::CCSetLogObserver(quiet);
    return true;
}

// Puts `scene` on stage (its entry runs in the frame drawn), runs `ticks`
// steps of the scheduler without drawing, then an empty scene again, so
// that the scene and what it made are let go before the next input.
inline void play(engine::CCScene* scene, int ticks)
{
    engine::CCDirector* director = engine::CCDirector::sharedDirector();
    if (scene) {
        director->replaceScene(scene);
        director->renderFrame();
        for (int i = 0; i < ticks; ++i) {
            director->getScheduler()->update(1.0f / 60.0f);
            engine::CCAutoreleasePoolStack::sharedPoolStack()->popPool();
        }
    }
    director->replaceScene(engine::CCScene::create());
    director->renderFrame();
    engine::CCAutoreleasePoolStack::sharedPoolStack()->popPool();
}

}  // namespace fuzzground
