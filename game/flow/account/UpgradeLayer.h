#pragma once

#include <memory>
#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/platform/CCFileWriteQueue.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCParticleSystemQuad;
class CCProgressTimer;
class CCSprite;
namespace extension {
class CCHttpClient;
class CCHttpResponse;
}  // namespace extension
}  // namespace engine

class NetModule;

// The hot update between the game-server login and the city
// ("menu_upgrade.ccbi", on the node that holds the title layer under tag 0).
// It fetches the server's list of download-folder files, seeds the folder
// from the copy the game ships (first run only, one file a frame, each
// written on a thread while the frames go on), fetches what is missing or
// changed one file at a time (resuming from ".part" files, checking each
// digest), deletes what the list no longer names,
// installs the list, reloads the tables and sends "player.init", whose
// reply hands a city scene to the scene switcher. Every failure shows its
// message on the parent and goes back to the title buttons; what was
// fetched stays, so the next attempt resumes.
class UpgradeLayer : public engine::CCLayer,
                     public PanelBinding,
                     public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(UpgradeLayer)

    static constexpr int kAdvertTag = 100;
    static constexpr int kPlacedZOrder = 1;  // message, login panel
    static constexpr int kPlacedTag = 1;
    static constexpr float kProgressInterval = 0.03333f;
    static constexpr float kCityFadeSeconds = 3.0f;
    // One download and three repeats per file; the list is tried once.
    static constexpr int kRepeatsPerFile = 3;
    // A try that brings no byte for this long fails as stalled and counts
    // as a try, so a server that stops answering costs a file at most
    // kMostStallSeconds before the failure shows.
    static constexpr int kStallSeconds = 15;
    static constexpr int kMostStallSeconds = (kRepeatsPerFile + 1) * kStallSeconds;
    // After this long without a byte the file's line says the layer is
    // waiting, which try it is and how long it waits at most.
    static constexpr float kWaitNoteSeconds = 4.0f;

    static UpgradeLayer* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneEnter() override;
    void onSceneExit() override;

    // One GET of `url` into the writable folder + `relativePath`, resumed
    // from its ".part" file when there is one.
    void downloadFile(const std::string& url, const std::string& relativePath);
    void onDownloadResponse(
        engine::extension::CCHttpClient* client, engine::extension::CCHttpResponse* response);
    // Every frame once the list is in: a seeding step, or the comparison.
    void checkFiles(float delta);
    void downloadNextFile();
    void finishUpdate();
    void onPlayerInitResponse(NetModule* module, JsonBox::JsonValue& result);
    void updateProgress(float delta);
    void onButtonCancel(engine::CCObject* sender);

    // The string-table key of loading tip `number` (1 to 10).
    static std::string tipKey(int number);

    engine::CCLabelTTF* getLabelProgress() const { return m_pLabelProgress; }
    engine::CCLabelTTF* getLabelText() const { return m_pLabelText; }
    engine::CCLabelTTF* getLabelTip() const { return m_pLabelTip; }
    engine::CCProgressTimer* getProgressTimer() const { return progressTimer; }
    float getTargetPercent() const { return targetPercent; }
    int getFilesToLoad() const { return filesToLoad; }
    const std::string& getTipKey() const { return m_tipKey; }

    // A regular file at `path`, and its size (-1 for none): what the layer's
    // view and its files (UpgradeLayerFiles.cpp) both ask.
    static bool exists(const std::string& path);
    static long fileSize(const std::string& path);

private:
    void onListDownloaded();
    void raiseTargetPercent(float step);
    void requestCurrentEntryAgain();
    // The message of `key` on the parent, the title buttons back, the layer gone.
    void fail(const char* key);
    // Whether replies may still act: not cancelled, failed or handed over,
    // and still on its parent.
    bool isLive() const;

    // The file's line: waiting for a silent server, or trying again.
    void showWaitNote();
    void showRetryNote();

    int currentIndex = -1;
    int filesToLoad = 0;
    JsonBox::JsonValue newList;
    int retryCount = 0;
    JsonBox::JsonValue installedList;
    engine::CCLabelTTF* m_pLabelProgress = nullptr;
    engine::CCLabelTTF* m_pLabelText = nullptr;
    engine::CCSprite* m_pProgressAvatar = nullptr;
    engine::CCProgressTimer* progressTimer = nullptr;
    engine::CCParticleSystemQuad* m_pParticleProgress = nullptr;
    engine::CCLabelTTF* m_pLabelTip = nullptr;
    float targetPercent = 0.0f;
    // Seconds the transfer under way has brought no byte, and the size its
    // part had when last looked at.
    float m_silentSeconds = 0.0f;
    long m_partBytesSeen = -1;
    std::string m_partPath;
    bool m_waitNoteShown = false;
    std::string m_tipKey;
    bool m_closed = false;
    // The failure-alert flag as it was before seeding switched it off.
    bool m_alertBeforeSeeding = true;
    bool m_seeding = false;
    // The shipped files being copied; made when the first copy is asked.
    std::unique_ptr<engine::CCFileWriteQueue> m_seedCopies;
};

PANEL_LOADER(UpgradeLayer, engine::extension::CCLayerLoader);

// Writable folder + `name`.
std::string writablePathFor(const std::string& name);
// Creates writable folder + every part of `relativePath` before a "/",
// in order; failures are ignored (the write that follows reports).
void makeDownloadDirectories(const std::string& relativePath);
// Writable folder + "download/" + `path`.
std::string localResourcePath(const std::string& path);
// The 16 bytes of the MD5 digest of the file's content; empty when the file
// cannot be read.
std::string fileMd5(const std::string& path);
