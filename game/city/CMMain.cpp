/*
 * Fills the city's main form from the shared user data in DatModule. The layout loader hands over
 * the nodes by name through assignMemberVariable, then nodeDidLoad writes the first figures at
 * once and fits the player's name. Later refresh(false) calls count the figures up and compare the
 * new gold with the text in the gold label, so refresh(true) has to come first. Each refresh also
 * runs the role report and the level milestones, which hold themselves back by a member flag and
 * by CCUserDefault keys.
 */
#include "game/city/CMMain.h"

#include <GLES2/gl2.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/actions/CCActionInterval.h"
#include "engine/hierarchies/CCHierarchiesAnimate.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/plugins/GameEventTracker.h"
#include "game/foundation/plugins/PluginManager.h"
#include "game/foundation/plugins/ProtocolDynamic.h"
#include "game/ui/CCLabelCountTo.h"
#include "game/ui/HGHPages.h"
#include "game/ui/NUIEffectsView.h"
#include "game/ui/PanelMembers.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

bool CMMain::scrollMenuClosed = true;

namespace {

JsonValue& player()
{
    return DatModule::sharedDatModule()->_userDataServer;
}

int hqLevel()
{
    const JsonValue& data = player();
    return data["city"]["hq"]["lv"].intOrZero();
}

// Reads a figure of "user" without inserting it.
int userFigure(const char* key)
{
    const JsonValue& data = player();
    return data["user"][key].intOrZero();
}

void setNumber(CCLabelTTF* label, int value)
{
    if (label)
        label->setString(std::to_string(value).c_str());
}

void countTo(CCLabelTTF* label, int value)
{
    if (!label)
        return;
    // A count still running would go on writing to the label beside the new one.
    label->stopAllActions();
    label->runAction(CCLabelCountTo::create(CMMain::kCountUpSeconds, value));
}

// The reports of the ad-tracking service, each once per installation.
struct Milestone {
    int level;
    // CCUserDefault flag set when the report goes out; under a new key, installations that have
    // already reported would report again.
    const char* key;
    int event;
};
const Milestone kMilestones[] = {{2, "isleveltwo", 1}, {5, "islevelfive", 2}, {10, "islevelten", 3}};

}  // namespace

CMMain::~CMMain()
{
    // Each pointer here holds one reference that the form gives back. A member added to the BIND
    // list in assignMemberVariable belongs here too.
    CCObject* members[] = {m_pLabelUsername, m_pLabelLevel, m_pLabelCoin, m_pLabelGold, m_pLabelPopulation,
        m_pLabelKizuna, m_pLabelMsgNum, m_pLabelMagLens, m_pSpriteCoin, m_pSpriteKizuna, m_pSpriteGold,
        m_pSpritePopulation, m_pLayerColorUsername, m_pNodeBoardcast, m_pHPages, m_pButtonScale,
        m_pButtonOptions, m_pButtonStore, m_pButtonMission, m_pButtonSamuri, m_pButtonBag,
        m_pButtonAchievements, m_pButtonVassal, m_pButtonSocial, m_pButtonAnnouncement,
        m_pButtonFirstPurchase, m_pButtonPushReward, m_pButtonIllustration, m_pButtonArena,
        m_pNodeAnnouncement, m_pArenaEventTag, m_pBadgeNew, m_pRewardNew, m_pAchievementNew, m_pMissionNew,
        m_pStoreNew, m_pBoardNew, m_pRankNew, m_pArenaNew, m_pSocialNew, m_pFeedBackNew, mAnimationManager,
        cashEffectsView};
    for (CCObject* member : members)
        if (member)
            member->release();
}

CMMain* CMMain::create()
{
    return createPanelWithOwnInit<CMMain>();
}

bool CMMain::init()
{
    if (!CCLayer::init())
        return false;
    hasIncompleteInstance = DatModule::sharedDatModule()->hasIncompleteInstance();
    return true;
}

void CMMain::setAnimationManager(CCBAnimationManager* manager)
{
    // Retains before releasing: if the same manager is set again, releasing first could destroy it
    // while it is still wanted.
    if (manager)
        manager->retain();
    if (mAnimationManager)
        mAnimationManager->release();
    mAnimationManager = manager;
    if (mAnimationManager)
        mAnimationManager->attachDelegate(this);
}

void CMMain::onSceneEnter()
{
    CCLayer::onSceneEnter();
    addPlayerTip();
}

void CMMain::onSceneEnterTransitionDone()
{
    CCLayer::onSceneEnterTransitionDone();
}

void CMMain::onSceneExit()
{
    CCLayer::onSceneExit();
    // Gives the manager up on leaving the scene; the null keeps the destructor from releasing it a
    // second time.
    if (mAnimationManager) {
        mAnimationManager->release();
        mAnimationManager = nullptr;
    }
}

bool CMMain::touchBegan(CCTouch*, CCEvent*)
{
    return true;
}

void CMMain::touchMoved(CCTouch*, CCEvent*)
{ }
void CMMain::touchEnded(CCTouch*, CCEvent*)
{ }
void CMMain::touchCancelled(CCTouch*, CCEvent*)
{ }

void CMMain::sequenceDidComplete(const char*)
{ }

CCMenuHandler CMMain::resolveMenuItemSelector(CCObject*, const char*)
{
    return nullptr;
}

ControlHandler CMMain::resolveControlSelector(CCObject*, const char*)
{
    return nullptr;
}

bool CMMain::assignMemberVariable(CCObject* target, const char* name, CCNode* node)
{
    if (target != this || !name)
        return false;
// The layout's names are compared with the field's own name through #member, so renaming a field
// cuts it off from the layout file. A name outside the list returns false.
#define BIND(member)                                                                                         \
    if (std::strcmp(name, #member) == 0)                                                                     \
        return assignPanelMember(member, node, name);
    BIND(m_pLabelUsername)
    BIND(m_pLabelLevel)
    BIND(m_pLabelCoin)
    BIND(m_pLabelGold)
    BIND(m_pLabelPopulation)
    BIND(m_pLabelKizuna)
    BIND(m_pLabelMsgNum)
    BIND(m_pLabelMagLens)
    BIND(m_pSpriteCoin)
    BIND(m_pSpriteKizuna)
    BIND(m_pSpriteGold)
    BIND(m_pSpritePopulation)
    BIND(m_pLayerColorUsername)
    BIND(m_pNodeBoardcast)
    BIND(m_pHPages)
    BIND(m_pButtonScale)
    BIND(m_pButtonOptions)
    BIND(m_pButtonStore)
    BIND(m_pButtonMission)
    BIND(m_pButtonSamuri)
    BIND(m_pButtonBag)
    BIND(m_pButtonAchievements)
    BIND(m_pButtonVassal)
    BIND(m_pButtonSocial)
    BIND(m_pButtonAnnouncement)
    BIND(m_pButtonFirstPurchase)
    BIND(m_pButtonPushReward)
    BIND(m_pButtonIllustration)
    BIND(m_pButtonArena)
    BIND(m_pNodeAnnouncement)
    BIND(m_pArenaEventTag)
    BIND(m_pBadgeNew)
    BIND(m_pRewardNew)
    BIND(m_pAchievementNew)
    BIND(m_pMissionNew)
    BIND(m_pStoreNew)
    BIND(m_pBoardNew)
    BIND(m_pRankNew)
    BIND(m_pArenaNew)
    BIND(m_pSocialNew)
    BIND(m_pFeedBackNew)
#undef BIND
    return false;
}

void CMMain::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    // The labels hold no earlier figure to count from yet, so the first figures are written
    // without a count-up.
    refresh(true);
    layoutUsername();

    // The options button keeps its distance from the right edge on windows
    // wider than the layout.
    if (m_pButtonOptions) {
        const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
        // At content scale 2 the layout is 960 / 2 = 480 points wide; a window of 568 leaves 88
        // extra, and the button moves right by 88 * 0.4 = 35.2. A narrower window gives a negative
        // extra and moves it left.
        const float extra = CCDirector::sharedDirector()->getWinSize().width - 960.0f / scale;
        m_pButtonOptions->setPositionX(m_pButtonOptions->getPositionX() + extra * 0.4f);
    }

    DatModule* data = DatModule::sharedDatModule();
    if (m_pBadgeNew)
        m_pBadgeNew->setVisible(data->getUnreadMessageCount() != 0);
    if (m_pArenaEventTag)
        m_pArenaEventTag->setVisible(data->isEventOpen("3") || data->isEventOpen("4"));
}

void CMMain::refresh(bool initial)
{
    const int gold = userFigure("gold");
    if (initial) {
        setNumber(m_pLabelGold, gold);
    } else if (m_pLabelGold) {
        m_pLabelGold->stopAllActions();
        // The form keeps the last gold figure only as the label's text, so it is read back before
        // countTo starts to change it. With 1200 shown and 1500 in the data, 300 is reported as
        // gained; with 1500 shown and 1420 in the data, 80 is reported as spent. Equal figures
        // report nothing.
        const int old = std::atoi(m_pLabelGold->getString());
        if (gold - old >= 1 && old >= 0 && gold != 0)
            GameEventTracker::onReward(gold - old, "getGold");
        if (old - gold >= 1 && old >= 0 && gold >= 0)
            GameEventTracker::onItemPurchase("costGold", 1, old - gold);
        countTo(m_pLabelGold, gold);
    }

    struct {
        CCLabelTTF* label;
        const char* key;
    } counters[] = {{m_pLabelCoin, "coin"}, {m_pLabelPopulation, "population"}};
    for (const auto& counter : counters) {
        if (initial)
            setNumber(counter.label, userFigure(counter.key));
        else
            countTo(counter.label, userFigure(counter.key));
    }

    const int level = hqLevel();
    setNumber(m_pLabelLevel, level);
    sendRoleInfo();
    reportMilestones(level);

    if (initial)
        setNumber(m_pLabelKizuna, userFigure("kizuna"));
    else
        countTo(m_pLabelKizuna, userFigure("kizuna"));
}

void CMMain::sendRoleInfo()
{
    if (roleInfoSent)
        return;
    // Sent once per form whether or not a channel plug-in is there: a build
    // without one has nobody to tell.
    roleInfoSent = true;
    const std::string type = getProtocolType();
    // The cast also gives null when the plug-in found is of another type; the report is then
    // dropped for the life of this form, as the flag is already set.
    plugin::ProtocolDynamic* channel = dynamic_cast<plugin::ProtocolDynamic*>(
        plugin::PluginManager::sharedPluginManager()->getPlugin(type.c_str()));
    if (!channel)
        return;
    DatModule* data = DatModule::sharedDatModule();
    const JsonValue& user = player()["user"];
    const JsonValue& server = data->_currentServer;
    plugin::StringMap info;
    info["roleId"] = user["uid"].stringOrEmpty();
    info["roleName"] = user["username"].stringOrEmpty();
    info["roleLevel"] = std::to_string(hqLevel());
    info["zoneId"] = std::to_string(server["server_id"].intOrZero());
    info["zoneName"] = server["server_name"].stringOrEmpty();
    channel->configDeveloperInfo(info);
}

void CMMain::reportMilestones(int level)
{
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    for (const Milestone& milestone : kMilestones) {
        // The level has to match exactly: level 5 reports event 2 and sets "islevelfive", the next
        // refresh at 5 finds the flag set, and level 6 matches no row.
        if (level != milestone.level || defaults->getBoolForKey(milestone.key, false))
            continue;
        // Stored and flushed before the event goes out, so that a stop between the two cannot lead
        // to a second report.
        defaults->setBoolForKey(milestone.key, true);
        defaults->flush();
        trackCpaCustomEvent(milestone.event);
    }
}

void CMMain::layoutUsername()
{
    const JsonValue& data = player();
    const std::string name = data["user"]["username"].stringOrEmpty();
    if (name.empty() || !m_pLabelUsername)
        return;
    if (m_pLayerColorUsername)
        m_pLabelUsername->setColor(m_pLayerColorUsername->getColor());
    m_pLabelUsername->setString(name.c_str());

    // At content scale 2 the limit is 140 / 2 = 70 points.
    const float limit = kUsernameWidth / CCDirector::sharedDirector()->getContentScaleFactor();
    while (m_pLabelUsername->getContentSize().width > limit &&
        m_pLabelUsername->getFontSize() > kUsernameSmallestFont) {
        // Steps of 3 are cut off at 6: from 20 the sizes run 17, 14, 11, 8 and then 6 instead of
        // 5. The loop ends there even if the name is still too wide.
        const float smaller = m_pLabelUsername->getFontSize() - kUsernameFontStep;
        m_pLabelUsername->setFontSize(smaller > kUsernameSmallestFont ? smaller : kUsernameSmallestFont);
    }

    JsonBox::JsonArray characters;
    splitUtf8Chars(name, characters);
    bool wide = false;
    // A UTF-8 character takes four bytes only from U+10000 up, as many emoji do; kana and common
    // kanji take three.
    for (const JsonValue& character : characters)
        wide = wide || character.stringOrEmpty().size() > 3;
    if (!wide)
        return;

    // The label's font has no glyphs above three bytes; one label per
    // character lets the system font draw those.
    const CCSize size = m_pLabelUsername->getContentSize();
    const float fontSize = m_pLabelUsername->getFontSize();
    // The characters start half the fitted width to the left, each hung from its top-left corner
    // by the anchor (0, 1). A label 60 wide and 20 high starts them at x = -30, y = 10.
    float x = -size.width / 2;
    const float y = size.height / 2;
    for (const JsonValue& character : characters) {
        const std::string text = character.stringOrEmpty();
        CCLabelTTF* label = CCLabelTTF::create(text.c_str(), "Helvetica", fontSize);
        if (!label)
            continue;
        label->setAnchorPoint(CCPoint(0.0f, 1.0f));
        label->setPosition(CCPoint(x, y));
        m_pLabelUsername->addChild(label);
        if (text.size() <= 3)
            label->setColor(ccc3(0, 0, 0));
        // The advance is cut to whole points: a width of 17.6 moves on by 17.
        x += static_cast<int>(label->getContentSize().width);
    }
    m_pLabelUsername->setString("");
}

void CMMain::hideNewBadge()
{
    if (m_pBadgeNew)
        m_pBadgeNew->setVisible(false);
}

void CMMain::addPlayerTip()
{
    // The setting counts as true until it is stored as false, so a new installation shows the tip.
    if (!CCUserDefault::sharedUserDefault()->getBoolForKey("show_player_tip", true) || !m_pLayerColorUsername)
        return;
    CCNode* host = m_pLayerColorUsername->getChildByTag(0);
    if (!host)
        return;
    CCHierarchiesSprite* tip =
        CCHierarchiesSprite::create("anim/player_tip.sprites", "anim/player_tip.hanims", nullptr, "anim/");
    if (!tip)
        return;
    CCHierarchiesAnimate* run = CCHierarchiesAnimate::create("run", tip->animation());
    if (run)
        tip->runAction(CCRepeatForever::create(run));
    // Cancels the content scale: at 2 the tip is drawn at half size.
    tip->setScale(1.0f / CCDirector::sharedDirector()->getContentScaleFactor());
    const CCSize size = host->getContentSize();
    tip->setPosition(CCPoint(size.width / 2, size.height / 2));
    host->addChild(tip, -1);
    // Each channel becomes source + target * (1 - source): black in the tip leaves the background
    // as it is, white gives white, and 0.5 over 0.5 gives 0.75.
    tip->setBlendFunc(ccBlendFunc {GL_ONE, GL_ONE_MINUS_SRC_COLOR});
}
