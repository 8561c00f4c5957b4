// The hot update's list and files: the installed list and the new one
// compared, each file fetched, checked against its MD5 and put in place, the
// stale and unlisted ones removed, and the list installed at the end.
#include "game/flow/account/UpgradeLayer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "engine/base/CCCommon.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/network/CCHttpClient.h"
#include "engine/network/CCHttpRequest.h"
#include "engine/network/CCHttpResponse.h"
#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCFileWriteQueue.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCProgressTimer.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "game/city/map/CityBg.h"
#include "game/flow/account/FormFields.h"
#include "game/flow/account/HotUpdateList.h"
#include "game/flow/account/TitleHost.h"
#include "game/foundation/crypto/MD5.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TextTemplate.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/foundation/net/NetModule.h"
#include "game/foundation/services/AccountReport.h"
#include "game/foundation/store/IapModule.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/scenes/TransitionScene.h"
#include "game/ui/text/NUITextBox.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

const char* const kInstalledList = "hot_update_file.json";
const char* const kNewList = "hot_update_file_new.json";
const char* const kSeedFlagKey = "flag_copy_res_from_app";
const char* const kDownloadFolder = "download/";

bool writeWhole(const std::string& path, const std::vector<char>& bytes)
{
    return CCFileUtils::writeFileAtomically(path, bytes.data(), bytes.size());
}

std::string hexOf(const std::string& digest)
{
    if (digest.size() != 16)
        return std::string();
    return md5DigestToHex(reinterpret_cast<const unsigned char*>(digest.data()));
}

const JsonValue& entries(const JsonValue& list)
{
    return list["data"];
}

// Temporary files of writes that a killed process left behind: below the
// download folder and beside the two lists. Parts stay: they are resumed.
void removeStaleDownloadFiles()
{
    CCFileUtils::removeStaleTemporaryFilesBelow(writablePathFor(kDownloadFolder));
    CCFileUtils::removeStaleTemporaryFiles(writablePathFor(kInstalledList));
    CCFileUtils::removeStaleTemporaryFiles(writablePathFor(kNewList));
}

// The largest body a download may bring: a list is refused past its budget
// while it comes in.
std::size_t bodyLimitFor(const std::string& relativePath)
{
    return relativePath == kNewList ? HotUpdateList::kMaxBytes : 0;
}

// The installed list while files are fetched and deleted: only the entries
// whose files are on the disk as listed (`kept`), so an update cut short
// never vouches for a file it had begun to replace or delete.
bool installOnlyGoodEntries(const JsonValue& installed, JsonBox::JsonArray&& kept)
{
    JsonValue list;
    list["version"] = installed["version"];
    list["data"] = JsonValue(std::move(kept));
    const std::string bytes = list.toCompactString();
    return CCFileUtils::writeFileAtomically(writablePathFor(kInstalledList), bytes.data(), bytes.size());
}

// Seeding fills in files that are missing, from the shipped copy, which may
// be older than what the installed list names: those entries are dropped
// (here and on the disk, in case seeding is cut short), so the comparison
// reads such files rather than trusting them.
bool forgetMissingInstalledFiles(JsonValue& installed)
{
    const JsonValue* data = installed.holdsObject() ? installed.findMember("data") : nullptr;
    if (!data || !data->holdsArray())
        return true;
    JsonBox::JsonArray kept;
    for (const JsonValue& entry : data->arrayOrEmpty())
        if (UpgradeLayer::exists(localResourcePath(entry["path"].stringOrEmpty())))
            kept.push_back(entry);
    if (kept.size() == data->size())
        return true;
    installed["data"] = JsonValue(std::move(kept));
    const std::string bytes = installed.toCompactString();
    return CCFileUtils::writeFileAtomically(writablePathFor(kInstalledList), bytes.data(), bytes.size());
}

// Removes every resume file below the download folder but those of the
// files `toFetch` still names: one left by a transfer that was cut off, for
// a path a later list dropped or a file that came whole since, would
// otherwise stay for ever.
void removeUnlistedParts(const JsonValue& toFetch)
{
    namespace fs = std::filesystem;
    static const std::string kPart = ".part";
    std::unordered_set<std::string> named;
    for (const JsonValue& entry : entries(toFetch).arrayOrEmpty())
        named.insert(entry["path"].stringOrEmpty());
    const fs::path folder = writablePathFor(kDownloadFolder);
    std::error_code error;
    std::vector<fs::path> stray;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= kPart.size() || name.compare(name.size() - kPart.size(), kPart.size(), kPart) != 0)
            continue;
        std::error_code ignored;
        if (it->is_directory(ignored))
            continue;
        const std::string relative = it->path().lexically_relative(folder).generic_string();
        if (!named.count(relative.substr(0, relative.size() - kPart.size())))
            stray.push_back(it->path());
    }
    for (const fs::path& part : stray) {
        std::error_code ignored;
        fs::remove(part, ignored);
    }
}

}  // namespace

// ------------------------------------------------------------ free functions

std::string writablePathFor(const std::string& name)
{
    return CCFileUtils::sharedFileUtils()->getWriteablePath() + name;
}

void makeDownloadDirectories(const std::string& relativePath)
{
    for (std::size_t slash = relativePath.find('/'); slash != std::string::npos;
         slash = relativePath.find('/', slash + 1))
        ::mkdir(writablePathFor(relativePath.substr(0, slash)).c_str(), 0777);
}

std::string localResourcePath(const std::string& path)
{
    return writablePathFor(kDownloadFolder + path);
}

std::string fileMd5(const std::string& path)
{
    // Asked only of files known to exist; a vanished one must not raise the
    // failure alert, so it is read here rather than through the resources.
    std::vector<char> bytes;
    if (!CCFileUtils::readFile(path, bytes))
        return std::string();
    MD5_CTX context;
    context.update(bytes.data(), unsigned(bytes.size()));
    unsigned char digest[16];
    context.finish(digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

// ------------------------------------------------------------ the list and the files

void UpgradeLayer::onSceneEnter()
{
    CCLayer::onSceneEnter();
    if (m_closed)
        return;
    removeStaleDownloadFiles();
    const std::string installed = writablePathFor(kInstalledList);
    // An installed list that cannot be read vouches for nothing: every file
    // is then checked on the disk.
    if (exists(installed))
        installedList = HotUpdateList::read(installed, nullptr, HotUpdateList::BadEntry::kIsSkipped);
    // Past the first run the city's installed pictures are decoded while
    // the list is fetched and checked; one the update replaces is let go.
    if (!CCUserDefault::sharedUserDefault()->getBoolForKey(kSeedFlagKey, true))
        CityBg::prefetchPictures();
    const JsonValue& resources = DatModule::sharedDatModule()->_serverLoginData["data"]["resouces"];
    downloadFile(resources["file"].stringOrEmpty(), kNewList);
    currentIndex = -1;
}

void UpgradeLayer::downloadFile(const std::string& url, const std::string& relativePath)
{
    raiseTargetPercent(filesToLoad ? 100.0f / float(filesToLoad) : 0.1f);
    CCHttpRequest* request = new CCHttpRequest();
    request->setMethod(CCHttpMethodGet);
    request->setRequestUrl(url.c_str());
    request->setTag(relativePath.c_str());
    request->setCompletionHandler(this, CC_HTTP_RESPONSE_HANDLER(UpgradeLayer::onDownloadResponse));
    const std::size_t slash = relativePath.find('/');
    if (slash != std::string::npos && m_pLabelText)
        m_pLabelText->setString(
            (getLocalizedString("item_hint_122") + relativePath.substr(slash + 1)).c_str());
    makeDownloadDirectories(relativePath);
    // The bytes go to the part as they come, so a transfer cut short by
    // anything, the end of the process included, is resumed from them.
    const std::string part = writablePathFor(relativePath) + ".part";
    request->setBodyFile(part);
    request->setMaxBodySize(bodyLimitFor(relativePath));
    request->setStallSeconds(kStallSeconds);
    const long received = fileSize(part);
    m_partPath = part;
    m_partBytesSeen = received;
    m_silentSeconds = 0;
    m_waitNoteShown = false;
    if (received > 0)
        request->setResumeOffset(int(received));
    CCHttpClient::sharedHttpClient()->enqueueRequest(request);
    request->release();
}

bool UpgradeLayer::isLive() const
{
    return !m_closed && getParent() != nullptr;
}

void UpgradeLayer::requestCurrentEntryAgain()
{
    const JsonValue& resources = DatModule::sharedDatModule()->_serverLoginData["data"]["resouces"];
    const std::string path = entries(newList)[std::size_t(currentIndex)]["path"].stringOrEmpty();
    downloadFile(resources["url"].stringOrEmpty() + path, kDownloadFolder + path);
}

void UpgradeLayer::onDownloadResponse(CCHttpClient*, CCHttpResponse* response)
{
    // A reply after cancel or a failure has nobody to tell.
    if (!isLive())
        return;
    // The wait is over, whatever the reply; a try that follows starts its own.
    m_partPath.clear();
    if (!response || !response->getRequest()) {
        fail("item_hint_082");
        return;
    }
    const std::string tag = response->getRequest()->getTag();
    const std::string target = writablePathFor(tag);
    const std::string part = target + ".part";
    const int status = response->getStatusCode();

    if (!response->succeeded() || (status != 200 && status != 206)) {
        makeDownloadDirectories(tag);
        if (status == -1) {
            // Cut off in the body: what came is in the part already, and the
            // next try resumes from it, also after a try that brought
            // nothing. A body past its limit is no beginning of one.
            if (response->exceededLimit())
                std::remove(part.c_str());
        } else if (status == 416) {
            // The server has no bytes past the part: it is no beginning of
            // this file, or all of it from a transfer whose end nobody saw
            // (a cancelled update's). The file comes again from its start,
            // and that try does not count: it sends no range to refuse.
            std::remove(part.c_str());
            if (response->getRequest()->getResumeOffset() > 0) {
                downloadFile(response->getRequest()->getRequestUrl(), tag);
                return;
            }
        }
        const int before = retryCount++;
        if (before >= kRepeatsPerFile || currentIndex == -1) {
            fail("item_hint_082");
            return;
        }
        requestCurrentEntryAgain();
        showRetryNote();
        return;
    }

    // The whole content is in the part (a 200 to a resumed request replaced
    // it); it takes the target's place only once it is known good.
    makeDownloadDirectories(tag);
    if (currentIndex == -1) {
        if (std::rename(part.c_str(), target.c_str()) != 0) {
            fail("item_hint_120");
            return;
        }
        onListDownloaded();
        return;
    }
    const JsonValue& entry = entries(newList)[std::size_t(currentIndex)];
    if (hexOf(fileMd5(part)) == entry["md5"].stringOrEmpty()) {
        if (std::rename(part.c_str(), target.c_str()) != 0) {
            fail("item_hint_120");
            return;
        }
        // A picture decoded ahead from the file it replaced is stale.
        CCTextureCache::forgetPrefetchedImage(target.c_str());
        ++currentIndex;
        downloadNextFile();
        return;
    }
    // Spoiled bytes replace nothing, and are no beginning to resume from.
    std::remove(part.c_str());
    const int before = retryCount++;
    if (before < kRepeatsPerFile) {
        requestCurrentEntryAgain();
        showRetryNote();
    } else
        fail("item_hint_119");
}

void UpgradeLayer::onListDownloaded()
{
    // One entry that would reach outside the download folder (or be taken
    // for another file's part) refuses the whole list, before any file is
    // seeded, fetched or deleted; so does a list past its budget.
    std::string why;
    newList = HotUpdateList::read(writablePathFor(kNewList), &why);
    if (newList.holdsNull()) {
        CCConsoleLog("UpgradeLayer: the hot-update list is refused: %s", why.c_str());
        fail("item_hint_082");
        return;
    }
    scheduleTimer(CC_TIMER_HANDLER(UpgradeLayer::checkFiles));
}

void UpgradeLayer::checkFiles(float)
{
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    JsonBox::JsonArray& list = newList["data"].arrayRef();
    if (defaults->getBoolForKey(kSeedFlagKey, true)) {
        if (!m_seeding) {
            m_seeding = true;
            m_alertBeforeSeeding = CCFileUtils::isFailureAlertEnabled();
            if (!forgetMissingInstalledFiles(installedList)) {
                unscheduleTimer(CC_TIMER_HANDLER(UpgradeLayer::checkFiles));
                fail("item_hint_121");
                return;
            }
        }
        CCFileUtils::setFailureAlertEnabled(false);
        auto next = std::find_if(list.begin(), list.end(), [](const JsonValue& e) { return !e.holdsNull(); });
        if (next != list.end()) {
            const std::string path = (*next)["path"].stringOrEmpty();
            const std::string local = localResourcePath(path);
            if (!exists(local)) {
                // The copy is written on a thread while the frames go on;
                // the comparison below reads it once every copy is done.
                const std::string shipped = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(
                    (kDownloadFolder + path).c_str());
                if (!m_seedCopies)
                    m_seedCopies.reset(new CCFileWriteQueue());
                m_seedCopies->copyFileIfPresent(shipped, local);
            }
            *next = JsonValue();
        } else {
            // A copy that failed leaves its file missing: the comparison
            // fetches it.
            if (m_seedCopies)
                m_seedCopies->finish();
            CCFileUtils::setFailureAlertEnabled(m_alertBeforeSeeding);
            m_seeding = false;
            defaults->setBoolForKey(kSeedFlagKey, false);
            defaults->flush();
        }
        raiseTargetPercent(list.empty() ? 0.1f : 100.0f / float(list.size()));
        return;
    }

    // Seeding nulled entries in memory only.
    unscheduleTimer(CC_TIMER_HANDLER(UpgradeLayer::checkFiles));
    newList = HotUpdateList::read(writablePathFor(kNewList));
    if (newList.holdsNull()) {
        fail("item_hint_082");
        return;
    }
    JsonBox::JsonArray& fresh = newList["data"].arrayRef();
    const HotUpdateList::Comparison comparison = HotUpdateList::compare(newList, installedList);
    JsonBox::JsonArray good;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        JsonValue& entry = fresh[i];
        // Unchanged entries are trusted without reading the file.
        if (!comparison.unchanged[i]) {
            const std::string local = localResourcePath(entry["path"].stringOrEmpty());
            if (!exists(local) || hexOf(fileMd5(local)) != entry["md5"].stringOrEmpty()) {
                ++filesToLoad;
                continue;
            }
        }
        good.push_back(std::move(entry));
        entry = JsonValue();
    }
    if ((filesToLoad > 0 || !comparison.gone.empty()) &&
        !installOnlyGoodEntries(installedList, std::move(good))) {
        fail("item_hint_121");
        return;
    }
    for (const std::string& path : comparison.gone) {
        const std::string local = localResourcePath(path);
        if (exists(local))
            std::remove(local.c_str());
        CCTextureCache::forgetPrefetchedImage(local.c_str());
    }
    // The entries left in the new list are the files still to fetch.
    removeUnlistedParts(newList);
    targetPercent = 0;
    currentIndex = 0;
    downloadNextFile();
}

void UpgradeLayer::downloadNextFile()
{
    const JsonValue& list = entries(newList);
    while (currentIndex >= 0 && std::size_t(currentIndex) < list.size()) {
        if (!list[std::size_t(currentIndex)].holdsNull()) {
            retryCount = 0;
            requestCurrentEntryAgain();
            return;
        }
        ++currentIndex;
    }
    finishUpdate();
}

void UpgradeLayer::finishUpdate()
{
    std::vector<char> bytes;
    if (!CCFileUtils::readFile(writablePathFor(kNewList), bytes) ||
        !writeWhole(writablePathFor(kInstalledList), bytes)) {
        fail("item_hint_121");
        return;
    }
    DatModule* data = DatModule::sharedDatModule();
    data->_hotUpdateVersion = newList["version"].intOrZero();
    // The city is built once the player's data comes; its pictures and its
    // HUD's are decoded meanwhile, from the files just installed.
    CityBg::prefetchPictures();
    prefetchPanelPictures("hud_c.ccbi");
    m_partPath.clear();
    NetModule* net = NetModule::create(getParent(), 1);
    // Its failure is this layer's to show, with the title's buttons back,
    // rather than a silent restart of the title.
    net->answerFailuresHere();
    net->addRequest(this, NET_REPLY_HANDLER(UpgradeLayer::onPlayerInitResponse), "player.init", nullptr);
    net->send();
    data->loadDataTables();
    data->loadCityTable();
}

void UpgradeLayer::onPlayerInitResponse(NetModule* module, JsonValue& result)
{
    if (!isLive())
        return;
    if (!module || !module->takePlayerData(result)) {
        fail("item_hint_082");
        return;
    }
    DatModule* data = DatModule::sharedDatModule();

    reportPlayerAccount(data->_userDataServer["city"]["hq"]["lv"].intOrZero());

    // The city is built now, while the title still shows, and handed over
    // ready; without a city the switch is asked for one by type.
    m_closed = true;
    TransitionScene* next = TransitionScene::create();
    if (next) {
        if (CCScene* city = createSceneOfKind(SceneKind::City))
            next->setNextSceneObject(city);
        else
            next->setNextScene(TransitionScene::kSceneCity, -1);
        if (CCTransitionFade* fade = CCTransitionFade::create(kCityFadeSeconds, next, ccBLACK))
            CCDirector::sharedDirector()->replaceScene(fade);
    }
    // The scene fades out from here and the timer no longer runs: the bar
    // is shown full beside its "100%".
    if (m_pLabelProgress)
        m_pLabelProgress->setString("100%");
    targetPercent = 100;
    if (progressTimer)
        progressTimer->setPercentage(100);

    data->startPushRewardCheck();
    data->_loginRecordBlocked = false;
    data->recordLogin();
}
