/*
 * Draws the hot update's progress and handles the ways of leaving it before the city. Loading the
 * layout builds the bar, advert and tip and starts a repeating timer, which does the rest of the
 * drawing. The transfer code never touches the bar while files come in: it moves targetPercent and
 * names the current part in m_partPath, and the timer eases the bar towards the one and watches
 * the size of the other for silence. Cancelling and failing both set m_closed before removing the
 * layer, so a reply that arrives later does nothing.
 */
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

const char* const kShippedAdvert = "res_hd/ui_update_adv.png";
const char* const kTipColour = "##C(38,10,7)##";
// Serves twice: as a plain x coordinate when the layout loads, and as an offset in percent of the
// bar's width once updateProgress moves the particles.
const float kParticleRestX = -47.5f;
const float kTipFontSize = 20.0f;

}  // namespace

// False for a directory as well as for a missing path, since only a regular file counts.
bool UpgradeLayer::exists(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Keeps "no file" (-1) apart from an empty file (0); downloadFile asks for a resume only above 0.
long UpgradeLayer::fileSize(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? long(info.st_size) : -1;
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
    // The prefix drops a zero from 10 on, so the number fills four digits: 7 gives
    // "game_tips_0007" and 10 gives "game_tips_0010".
    return (number < 10 ? "game_tips_000" : "game_tips_00") + std::to_string(number);
}

void UpgradeLayer::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    const std::string downloaded = localResourcePath("ad/ui_update_adv.png");
    CCSprite* advert = CCSprite::create(exists(downloaded) ? downloaded.c_str() : kShippedAdvert);
    if (advert) {
        // The node tagged in the layout only lends its position; without it the advert stays where
        // a new sprite starts.
        if (CCNode* place = getChildByTag(kAdvertTag))
            advert->setPosition(place->getPosition());
        addChild(advert);
    }

    if (m_pProgressAvatar && m_pProgressAvatar->getParent()) {
        CCSprite* bar = CCSprite::createWithSpriteFrame(m_pProgressAvatar->displayFrame());
        progressTimer = bar ? CCProgressTimer::create(bar) : nullptr;
        if (progressTimer) {
            // Midpoint x 0 with a change rate of 1 across and 0 upwards makes the bar grow from
            // its left edge at full height.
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
        // Holds the particles back until the first tick of updateProgress, which restarts a system
        // that is not active.
        m_pParticleProgress->stopSystem();
        m_pParticleProgress->setPosition(CCPoint(kParticleRestX, m_pParticleProgress->getPosition().y));
    }

    // The remainder is 0 to 9, so adding 1 gives the tips 1 to 10.
    m_tipKey = tipKey(std::rand() % 10 + 1);
    // Made here so the store's observer sees transactions from now on.
    IapModule::sharedIapModule()->getImpl();

    if (m_pLabelTip) {
        // The label is emptied and serves as the place and width for the text box hung on it,
        // which shows the tip instead.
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
    // The path is empty between transfers, so silence is counted only while a reply is awaited.
    if (!m_partPath.empty() && !m_closed) {
        const long bytes = fileSize(m_partPath);
        // Any change of size counts as life, a part that shrinks or first appears included. A part
        // not yet created stays at -1, so waiting for the first byte counts as silence too.
        if (bytes != m_partBytesSeen) {
            m_partBytesSeen = bytes;
            m_silentSeconds = 0;
        } else {
            m_silentSeconds += delta;
        }
        // Shown once per transfer: downloadFile clears the flag and the count when the next one
        // starts.
        if (m_silentSeconds >= kWaitNoteSeconds && !m_waitNoteShown)
            showWaitNote();
    }
    if (m_pParticleProgress && !m_pParticleProgress->isActive())
        m_pParticleProgress->resetSystem();
    // The bar only ever fills: the target falls back to 0 between the
    // seeding and the downloads, which the bar waits out instead of
    // emptying. The label says what the bar shows; repeats raise the
    // target past the whole, which neither shows.
    const float target = std::min(100.0f, targetPercent);
    // With no bar to ease, the label follows the target directly, so here the number can fall
    // back.
    if (!progressTimer) {
        if (m_pLabelProgress)
            m_pLabelProgress->setString((std::to_string(int(target)) + "%").c_str());
        return;
    }
    const float shown = progressTimer->getPercentage();
    // Moves at most 100 points a second. From 40 with a target of 90, a tick of 0.03 s gives 43;
    // with a target of 0 the inner minimum is 0 and the outer maximum keeps 40.
    progressTimer->setPercentage(std::max(shown, std::min(shown + delta * 100.0f, target)));
    if (m_pLabelProgress)
        m_pLabelProgress->setString((std::to_string(int(progressTimer->getPercentage())) + "%").c_str());
    // The offset centres the range on the bar: for a width of 400, 0% gives x = -190 and 100%
    // gives x = 210.
    if (m_pParticleProgress)
        m_pParticleProgress->setPosition(CCPoint((progressTimer->getPercentage() + kParticleRestX) *
                progressTimer->getContentSize().width / 100.0f,
            m_pParticleProgress->getPosition().y));
}

void UpgradeLayer::showWaitNote()
{
    // Set before the label is checked, so a layout without the label does not bring the timer back
    // here on each tick.
    m_waitNoteShown = true;
    if (!m_pLabelText)
        return;
    // An index of -1 means the list itself is being fetched: one try, 15 seconds. A file gets 3 +
    // 1 = 4 tries and 4 * 15 = 60 seconds.
    const int tries = currentIndex == -1 ? 1 : kRepeatsPerFile + 1;
    const int most = currentIndex == -1 ? kStallSeconds : kMostStallSeconds;
    m_pLabelText->setString(fillTextTemplate(getLocalizedString("hot_update_waiting"),
        {std::to_string(std::min(retryCount + 1, tries)), std::to_string(tries), std::to_string(most)})
                                .c_str());
}

// Must run after requestCurrentEntryAgain, because downloadFile writes the file's name into the
// same label. The count is already raised by then, so the first repeat reads as try 2 of 4.
void UpgradeLayer::showRetryNote()
{
    if (m_pLabelText)
        m_pLabelText->setString(fillTextTemplate(getLocalizedString("hot_update_retrying"),
            {std::to_string(retryCount + 1), std::to_string(kRepeatsPerFile + 1)})
                                    .c_str());
}

// The check comes before the addition, so the sum can pass 100 once (90 + 25 = 115) and then stops
// growing; updateProgress caps what is shown.
void UpgradeLayer::raiseTargetPercent(float step)
{
    if (targetPercent < 100.0f)
        targetPercent += step;
}

// ------------------------------------------------------------ leaving

void UpgradeLayer::onSceneExit()
{
    // Seeding cut short by a cancel or a change of scene.
    if (m_seeding) {
        // The alert flag belongs to CCFileUtils, not to this layer, so leaving it off would
        // silence file failures after the layer is gone.
        CCFileUtils::setFailureAlertEnabled(m_alertBeforeSeeding);
        m_seeding = false;
    }
    CCLayer::onSceneExit();
}

void UpgradeLayer::fail(const char* key)
{
    m_closed = true;
    // Removal may drop the last reference to the layer; this one keeps it alive until the function
    // is done with it.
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
    playClickSound();
    // The transfer is not stopped here: its reply finds the layer closed and returns, and the part
    // on the disk stays for a later attempt to resume.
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
