#include "game/flow/account/UpgradeLayer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/base/CCCommon.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/network/CCHttpClient.h"
#include "engine/network/CCHttpRequest.h"
#include "engine/network/CCHttpResponse.h"
#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCProgressTimer.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "game/flow/account/FormFields.h"
#include "game/flow/account/TitleHost.h"
#include "game/foundation/crypto/MD5.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/foundation/net/NetModule.h"
#include "game/foundation/plugins/GameEventTracker.h"
#include "game/foundation/store/IapModule.h"
#include "game/ui/dialogs/NUIAlert.h"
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
const char* const kShippedAdvert = "res_hd/ui_update_adv.png";
const char* const kTipColour = "##C(38,10,7)##";
const float kParticleRestX = -47.5f;
const float kTipFontSize = 20.0f;

bool exists(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

long fileSize(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? long(info.st_size) : -1;
}

bool readWhole(const std::string& path, std::vector<char>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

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
    if (!readWhole(path, bytes))
        return std::string();
    MD5_CTX context;
    context.update(bytes.data(), unsigned(bytes.size()));
    unsigned char digest[16];
    context.finish(digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

// ------------------------------------------------------------ the layout

UpgradeLayer* UpgradeLayer::create()
{
    return createPanelWithLayerInit<UpgradeLayer>();
}

PANEL_BINDINGS(UpgradeLayer, PanelBinding, PANEL_MEMBER(UpgradeLayer, m_pLabelProgress),
    PANEL_MEMBER(UpgradeLayer, m_pLabelText), PANEL_MEMBER(UpgradeLayer, m_pProgressAvatar),
    PANEL_MEMBER(UpgradeLayer, m_pParticleProgress), PANEL_MEMBER(UpgradeLayer, m_pLabelTip),
    PANEL_MENU(UpgradeLayer, "onButtonCancel", onButtonCancel))

std::string UpgradeLayer::tipKey(int number)
{
    return (number < 10 ? "game_tips_000" : "game_tips_00") + std::to_string(number);
}

void UpgradeLayer::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    const std::string downloaded = localResourcePath("ad/ui_update_adv.png");
    CCSprite* advert = CCSprite::create(exists(downloaded) ? downloaded.c_str() : kShippedAdvert);
    if (advert) {
        if (CCNode* place = getChildByTag(kAdvertTag))
            advert->setPosition(place->getPosition());
        addChild(advert);
    }

    if (m_pProgressAvatar && m_pProgressAvatar->getParent()) {
        CCSprite* bar = CCSprite::createWithSpriteFrame(m_pProgressAvatar->displayFrame());
        progressTimer = bar ? CCProgressTimer::create(bar) : nullptr;
        if (progressTimer) {
            progressTimer->setMidpoint(CCPoint(0, 0));
            progressTimer->setBarChangeRate(CCPoint(1, 0));
            progressTimer->setType(kCCProgressTimerTypeBar);
            progressTimer->setPercentage(0);
            progressTimer->setPosition(m_pProgressAvatar->getPosition());
            m_pProgressAvatar->getParent()->addChild(progressTimer);
        }
    }
    scheduleTimer(CC_TIMER_HANDLER(UpgradeLayer::updateProgress), kProgressInterval);

    if (m_pParticleProgress) {
        m_pParticleProgress->stopSystem();
        m_pParticleProgress->setPosition(CCPoint(kParticleRestX, m_pParticleProgress->getPosition().y));
    }

    m_tipKey = tipKey(std::rand() % 10 + 1);
    // Made here so the store's observer sees transactions from now on.
    IapModule::sharedIapModule()->getImpl();

    if (m_pLabelTip) {
        m_pLabelTip->setString("");
        const CCSize size = m_pLabelTip->getContentSize();
        const std::string text = kTipColour + getLocalizedString(m_tipKey);
        if (NUITextBox* box = NUITextBox::create(text.c_str(),
                DatModule::sharedDatModule()->getFontName().c_str(), kTipFontSize, CCSize(size.width, 0))) {
            box->setPosition(CCPoint(0, size.height * 0.5f + box->getContentSize().height));
            m_pLabelTip->addChild(box);
        }
    }
}

// ------------------------------------------------------------ progress

void UpgradeLayer::updateProgress(float delta)
{
    if (m_pParticleProgress && !m_pParticleProgress->isActive())
        m_pParticleProgress->resetSystem();
    if (m_pLabelProgress) {
        // Repeats raise the target past the whole; the label never says so.
        const int shown = std::min(100, int(targetPercent));
        m_pLabelProgress->setString((std::to_string(shown) + "%").c_str());
    }
    if (!progressTimer)
        return;
    progressTimer->setPercentage(std::min(progressTimer->getPercentage() + delta * 100.0f, targetPercent));
    if (m_pParticleProgress)
        m_pParticleProgress->setPosition(CCPoint((progressTimer->getPercentage() + kParticleRestX) *
                progressTimer->getContentSize().width / 100.0f,
            m_pParticleProgress->getPosition().y));
}

void UpgradeLayer::raiseTargetPercent(float step)
{
    if (targetPercent < 100.0f)
        targetPercent += step;
}

// ------------------------------------------------------------ the list and the files

void UpgradeLayer::onSceneEnter()
{
    CCLayer::onSceneEnter();
    if (m_closed)
        return;
    const std::string installed = writablePathFor(kInstalledList);
    if (exists(installed))
        DatModule::readJsonFile(installed, installedList);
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
    const long received = fileSize(writablePathFor(relativePath) + ".part");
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
    if (!response || !response->getRequest()) {
        fail("item_hint_082");
        return;
    }
    const std::string tag = response->getRequest()->getTag();
    const std::string target = writablePathFor(tag);
    const std::string part = target + ".part";
    const int status = response->getStatusCode();
    std::vector<char>& body = *response->getBody();

    if (!response->succeeded() || (status != 200 && status != 206)) {
        makeDownloadDirectories(tag);
        if (status == -1) {
            // Cut off in the body: what came is kept for the next try.
            if (body.empty()) {
                std::remove(part.c_str());
            } else {
                std::vector<char> joined;
                readWhole(part, joined);
                joined.insert(joined.end(), body.begin(), body.end());
                writeWhole(part, joined);
            }
        } else if (status == 416) {
            // The server has no bytes past the part: it is no beginning of
            // this file.
            std::remove(part.c_str());
        }
        const int before = retryCount++;
        if (before >= kRepeatsPerFile || currentIndex == -1) {
            fail("item_hint_082");
            return;
        }
        requestCurrentEntryAgain();
        return;
    }

    makeDownloadDirectories(tag);
    std::vector<char> content;
    // A 200 answers a resumed request with the whole file.
    if (status == 206 && exists(part))
        readWhole(part, content);
    content.insert(content.end(), body.begin(), body.end());
    if (!writeWhole(target, content)) {
        fail("item_hint_120");
        return;
    }
    std::remove(part.c_str());

    if (currentIndex == -1) {
        onListDownloaded();
        return;
    }
    const JsonValue& entry = entries(newList)[std::size_t(currentIndex)];
    if (hexOf(fileMd5(target)) == entry["md5"].stringOrEmpty()) {
        ++currentIndex;
        downloadNextFile();
        return;
    }
    const int before = retryCount++;
    if (before < kRepeatsPerFile)
        requestCurrentEntryAgain();
    else
        fail("item_hint_119");
}

bool UpgradeLayer::isSafeListPath(const std::string& path)
{
    return !path.empty() && path[0] != '/' && path.find("..") == std::string::npos &&
        path.find('\\') == std::string::npos;
}

void UpgradeLayer::onListDownloaded()
{
    newList = JsonValue();
    DatModule::readJsonFile(writablePathFor(kNewList), newList);
    // One entry that would reach outside the download folder refuses the
    // whole list, before any file is seeded, fetched or deleted.
    bool usable = newList.holdsObject() && entries(newList).holdsArray();
    if (usable) {
        for (const JsonValue& entry : entries(newList).arrayOrEmpty())
            usable = usable && entry.holdsObject() && entry["path"].holdsString() &&
                isSafeListPath(entry["path"].stringOrEmpty());
    }
    if (!usable) {
        CCConsoleLog("UpgradeLayer: the hot-update list is refused (not a list, or a path outside the "
                     "download folder)");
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
        }
        CCFileUtils::setFailureAlertEnabled(false);
        auto next = std::find_if(list.begin(), list.end(), [](const JsonValue& e) { return !e.holdsNull(); });
        if (next != list.end()) {
            const std::string path = (*next)["path"].stringOrEmpty();
            const std::string local = localResourcePath(path);
            if (!exists(local)) {
                CCFileUtils* files = CCFileUtils::sharedFileUtils();
                const std::string shipped = files->fullPathFromRelativePath((kDownloadFolder + path).c_str());
                unsigned long size = 0;
                unsigned char* bytes = files->loadFileData(shipped.c_str(), "rb", &size);
                if (bytes) {
                    makeDownloadDirectories(kDownloadFolder + path);
                    CCFileUtils::writeFileAtomically(local, bytes, size);
                    delete[] bytes;
                }
            }
            *next = JsonValue();
        } else {
            CCFileUtils::setFailureAlertEnabled(m_alertBeforeSeeding);
            m_seeding = false;
            defaults->setBoolForKey(kSeedFlagKey, false);
            defaults->flush();
        }
        raiseTargetPercent(list.empty() ? 0.1f : 100.0f / float(list.size()));
        return;
    }

    // Seeding nulled entries in memory only.
    newList = JsonValue();
    DatModule::readJsonFile(writablePathFor(kNewList), newList);
    JsonBox::JsonArray& fresh = newList["data"].arrayRef();
    auto listed = [&fresh](const std::string& path) {
        return std::any_of(fresh.begin(), fresh.end(),
            [&path](const JsonValue& e) { return e["path"].stringOrEmpty() == path; });
    };
    for (const JsonValue& old : entries(installedList).arrayOrEmpty()) {
        const std::string path = old["path"].stringOrEmpty();
        // A path the installed list should never have held is left alone.
        if (!isSafeListPath(path) || listed(path))
            continue;
        const std::string local = localResourcePath(path);
        if (exists(local))
            std::remove(local.c_str());
    }
    for (JsonValue& entry : fresh) {
        const std::string path = entry["path"].stringOrEmpty();
        for (const JsonValue& old : entries(installedList).arrayOrEmpty()) {
            if (old["path"].stringOrEmpty() != path)
                continue;
            if (old["md5"].stringOrEmpty() == entry["md5"].stringOrEmpty())
                entry = JsonValue();
            break;
        }
    }
    for (JsonValue& entry : fresh) {
        if (entry.holdsNull())
            continue;
        const std::string local = localResourcePath(entry["path"].stringOrEmpty());
        if (exists(local) && hexOf(fileMd5(local)) == entry["md5"].stringOrEmpty())
            entry = JsonValue();
        else
            ++filesToLoad;
    }
    unscheduleTimer(CC_TIMER_HANDLER(UpgradeLayer::checkFiles));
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
    if (!readWhole(writablePathFor(kNewList), bytes) || !writeWhole(writablePathFor(kInstalledList), bytes)) {
        fail("item_hint_121");
        return;
    }
    DatModule* data = DatModule::sharedDatModule();
    data->_hotUpdateVersion = newList["version"].intOrZero();
    NetModule* net = NetModule::create(getParent(), 1);
    net->addRequest(this, NET_REPLY_HANDLER(UpgradeLayer::onPlayerInitResponse), "player.init", nullptr);
    net->send();
    data->loadDataTables();
    data->loadCityTable();
}

void UpgradeLayer::onPlayerInitResponse(NetModule*, JsonValue& result)
{
    if (!isLive())
        return;
    const JsonValue& response = result["response"];
    if (!response.holdsObject() || response.hasMember("err")) {
        fail("item_hint_082");
        return;
    }
    DatModule* data = DatModule::sharedDatModule();
    data->_userDataServer = response;

    const JsonValue& login = data->_loginData;
    GameEventTracker::AccountHandle account =
        GameEventTracker::setAccount(login["data"]["player_data"]["uid"].stringOrEmpty().c_str());
    if (data->_accountInfo["is_visitor"].boolOrFalse()) {
        GameEventTracker::setAccountType(account, 0);
    } else {
        GameEventTracker::setAccountType(account, 1);
        GameEventTracker::setAccountName(
            account, CCUserDefault::sharedUserDefault()->getStringForKey("username", "").c_str());
    }
    GameEventTracker::setLevel(account, data->_userDataServer["city"]["hq"]["lv"].intOrZero());
    const int lastServer = CCUserDefault::sharedUserDefault()->getIntegerForKey("sever_id_last_used", -1);
    for (const JsonValue& server : login["data"]["game_server"].arrayOrEmpty()) {
        if (!server.holdsNull() && server["server_id"].intOrZero() == lastServer) {
            GameEventTracker::setGameServer(account, server["server_name"].stringOrEmpty().c_str());
            break;
        }
    }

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
    if (m_pLabelProgress)
        m_pLabelProgress->setString("100%");
    targetPercent = 100;

    data->startPushRewardCheck();
    data->_loginRecordBlocked = false;
    data->recordLogin();
}

// ------------------------------------------------------------ leaving

void UpgradeLayer::onSceneExit()
{
    // Seeding cut short by a cancel or a change of scene.
    if (m_seeding) {
        CCFileUtils::setFailureAlertEnabled(m_alertBeforeSeeding);
        m_seeding = false;
    }
    CCLayer::onSceneExit();
}

void UpgradeLayer::fail(const char* key)
{
    m_closed = true;
    retain();
    if (CCNode* parent = getParent()) {
        if (NUIAlert* alert = NUIAlert::createWithText(
                this, getLocalizedString(key).c_str(), getLocalizedString("globe_accpect").c_str()))
            parent->addChild(alert, kPlacedZOrder, kPlacedTag);
        if (TitleHost* title = titleHostIn(parent))
            title->hideMenuLogin();
    }
    removeFromParentAndCleanup(true);
    release();
}

void UpgradeLayer::onButtonCancel(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    m_closed = true;
    retain();
    if (CCNode* parent = getParent()) {
        if (CCNode* login =
                loadCCBPanel("menu_login.ccbi", this, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr)) {
            centerPanel(login);
            parent->addChild(login, kPlacedZOrder, kPlacedTag);
        }
    }
    removeFromParentAndCleanup(true);
    release();
}
