/*
 * Fills the top bar from the player's server data, plays broadcasts and opens the screens behind
 * the menu buttons. The layout reader binds the label and node fields by name, so the methods that
 * use them have to run after loading and skip a field that stayed null. Buttons lead two ways:
 * openFullScreen lays a panel over the hub, which is this panel's parent, while leaveFor replaces
 * the whole scene.
 */
#include "game/arena/shared/ArenaHubPanel.h"

#include <string>

#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "engine/ui/CCControlButton.h"
#include "game/arena/shared/ArenaBroadcastBoard.h"
#include "game/arena/shared/ArenaHub.h"
#include "game/ui/actions/CCLabelCountTo.h"
#include "game/ui/links/ShopLink.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/scenes/TransitionScene.h"
#include "game/ui/text/NameLabels.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

// These names are matched against the layout file, so renaming a field or a control here without
// changing the layout breaks the binding.
PANEL_BINDINGS(ArenaHubPanel, PanelBinding, PANEL_MEMBER(ArenaHubPanel, m_pNodeBottomRight),
    PANEL_MEMBER(ArenaHubPanel, m_pNodeTop), PANEL_MEMBER(ArenaHubPanel, m_pNodeBoardcast),
    PANEL_MEMBER(ArenaHubPanel, m_pLabelUsername), PANEL_MEMBER(ArenaHubPanel, m_pLabelLevel),
    PANEL_MEMBER(ArenaHubPanel, m_pLabelCoin), PANEL_MEMBER(ArenaHubPanel, m_pLabelKizuna),
    PANEL_MEMBER(ArenaHubPanel, m_pLabelPopulation), PANEL_MEMBER(ArenaHubPanel, m_pLabelGold),
    PANEL_MEMBER(ArenaHubPanel, m_pSpriteCoin), PANEL_MEMBER(ArenaHubPanel, m_pSpriteKizuna),
    PANEL_MEMBER(ArenaHubPanel, m_pSpriteGold), PANEL_MEMBER(ArenaHubPanel, m_pSpritePopulation),
    PANEL_MEMBER(ArenaHubPanel, _labelDailyScore), PANEL_MEMBER(ArenaHubPanel, _labelWeeklyScore),
    PANEL_MEMBER(ArenaHubPanel, _labelCurrentRank), PANEL_MEMBER(ArenaHubPanel, _labelDailyScoreValue),
    PANEL_MEMBER(ArenaHubPanel, _labelWeeklyScoreValue), PANEL_MEMBER(ArenaHubPanel, _labelCurrentRankValue),
    PANEL_MEMBER(ArenaHubPanel, _btnMenuHome), PANEL_MEMBER(ArenaHubPanel, _btnMenuForm),
    PANEL_MEMBER(ArenaHubPanel, _btnMenuSamuri), PANEL_CONTROL(ArenaHubPanel, "onButtonBack", onButtonBack),
    PANEL_CONTROL(ArenaHubPanel, "onButtonFormation", onButtonFormation),
    PANEL_CONTROL(ArenaHubPanel, "onButtonSamuri", onButtonSamuri),
    PANEL_CONTROL(ArenaHubPanel, "onButtonStore", onButtonStore),
    PANEL_CONTROL(ArenaHubPanel, "onButtonInfo", onButtonInfo))

bool ArenaHubPanel::init()
{
    return CCLayer::init();
}

void ArenaHubPanel::placeHubBars()
{
    const CCSize size = CCDirector::sharedDirector()->getWinSize();
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    // The 144 is in pixels and is divided by the scale to get points: at scale 2 and a width of
    // 480 the menu stands at x 552.
    if (m_pNodeBottomRight)
        m_pNodeBottomRight->setPosition(CCPoint(size.width + 144 / scale, 0));
    if (m_pNodeTop)
        m_pNodeTop->setPosition(CCPoint(size.width / 2, size.height));
}

void ArenaHubPanel::refreshUsername()
{
    // An empty name leaves the label as it was.
    const std::string name = arenaPlayer()["user"]["username"].stringOrEmpty();
    if (name.empty() || !m_pLabelUsername)
        return;
    m_pLabelUsername->setString(name.c_str());
    // The text must be set before fitting, since the fit measures it; the size it returns is
    // reused for the single characters.
    const float size = fitLabelWidth(m_pLabelUsername, kNameWidth);
    if (!hasWideCharacter(name))
        return;
    // The box is measured while the label still holds the name. Only then is the label emptied, so
    // that the name does not appear twice.
    const CCSize box = m_pLabelUsername->getContentSize();
    drawNameByCharacters(
        m_pLabelUsername, name, size, -box.width / 2, box.height / 2, 0, 1, kNameCharacterTag);
    m_pLabelUsername->setString("");
}

void ArenaHubPanel::showPlayerFigures(bool immediate)
{
    const JsonValue& player = arenaPlayer();
    const struct {
        CCLabelTTF* label;
        int value;
    } counted[] = {{m_pLabelGold, player["user"]["gold"].intOrZero()},
        {m_pLabelCoin, player["user"]["coin"].intOrZero()},
        {m_pLabelPopulation, player["user"]["population"].intOrZero()},
        {m_pLabelKizuna, player["user"]["kizuna"].intOrZero()}};
    for (const auto& figure : counted) {
        if (!figure.label)
            continue;
        if (immediate) {
            figure.label->setString(std::to_string(figure.value).c_str());
        } else {
            // A count still running stops where it is and the new one starts from there.
            figure.label->stopAllActions();
            figure.label->runAction(CCLabelCountTo::create(kCountSeconds, figure.value));
        }
    }
    // The level is written at once in both modes, never counted up.
    if (m_pLabelLevel)
        m_pLabelLevel->setString(std::to_string(player["city"]["hq"]["lv"].intOrZero()).c_str());
}

// The elapsed time is ignored: a visible board makes the call do nothing, so this can be called at
// any rate without cutting a message short.
void ArenaHubPanel::updateBroadcast(float)
{
    showNextBroadcast(m_pNodeBoardcast);
}

void ArenaHubPanel::leaveFor(int sceneType)
{
    // The change goes through a TransitionScene that is told its destination before it replaces
    // the running scene. If it cannot be created, the player stays where they are.
    TransitionScene* next = TransitionScene::create();
    if (!next)
        return;
    next->setNextScene(sceneType, -1);
    CCDirector::sharedDirector()->replaceScene(CCTransitionFade::create(0.01f, next, ccc3(0, 0, 0)));
}

void ArenaHubPanel::openFullScreen(const char* file, const char* className, int storeTab)
{
    playClickSound();
    CCNode* hub = getParent();
    if (!hub)
        return;
    // The class has to be registered before the file is read, or the reader could not build the
    // panel.
    registerPanelLoader(library(), className);
    CCNode* panel = loadCCBPanel(file, this, library(), nullptr);
    if (!panel)
        return;
    // The tab is chosen before the panel joins the hub, so the store enters with it already set.
    // Only the store button passes a tab, 2; the others pass -1.
    if (storeTab >= 0)
        ShopLinks::get().setStoreTab(panel, storeTab);
    centerPanel(panel);
    // At z 1000 the panel covers the hub's other pages, whose tags and z orders run from 0 to 5.
    hub->addChild(panel, ArenaHub::kFullScreenTag, ArenaHub::kFullScreenTag);
}

void ArenaHubPanel::onButtonFormation(CCObject*, unsigned int)
{
    openFullScreen("menu_form.ccbi", "MHqFormation", -1);
}

void ArenaHubPanel::onButtonSamuri(CCObject*, unsigned int)
{
    openFullScreen("menu_samuri_list.ccbi", "MSamuriList", -1);
}

void ArenaHubPanel::onButtonStore(CCObject*, unsigned int)
{
    openFullScreen("menu_store.ccbi", "CMStore", 2);
}

void ArenaHubPanel::onButtonInfo(CCObject*, unsigned int)
{
    // Played here because leaveFor makes no sound, unlike openFullScreen.
    playClickSound();
    leaveFor(TransitionScene::kSceneInfo);
}
