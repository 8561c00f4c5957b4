/*
 * Draws the info panel in two passes. nodeDidLoad pins the groups to the window and fills in the
 * figures, the name and the leader from the player data already in memory; onSceneEnter then asks
 * the server for the account facts and raises the loading overlay. onPlayerInfoResponse adds one
 * list row per fact, or shows the error, and takes the overlay down in both cases. The page
 * buttons share openOverHub, which places the new panel beside this one under the same parent,
 * while the back button replaces the whole scene.
 */
#include "game/social/info/CMInfoMain.h"

#include <string>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "engine/ui/CCControlButton.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelOver.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/scenes/TransitionScene.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// A label the layout does not supply stays null and is skipped, so callers pass members unchecked.
void setNumber(CCLabelTTF* label, int value)
{
    if (label)
        label->setString(std::to_string(value).c_str());
}

// Draws the name one label per character on `label`: its font lacks the
// glyphs above three bytes, which the system font then draws. Characters of
// the label's own font are black, the others keep their own colours.
void layOutPerCharacter(CCLabelTTF* label, const JsonBox::JsonArray& characters, float fontSize)
{
    // The width must be read while the label still holds the whole name, since the last line
    // empties it. It sets the start of the row: a name 100 wide begins at -50. Parts are added
    // without removing earlier ones, so a label should go through here once.
    const CCSize size = label->getContentSize();
    float x = -size.width * 0.5f;
    for (const JsonValue& character : characters) {
        const std::string text = character.stringOrEmpty();
        CCLabelTTF* part = CCLabelTTF::create(text.c_str(), "Helvetica", fontSize);
        if (!part)
            continue;
        part->setAnchorPoint(CCPoint(0.0f, 1.0f));
        part->setPosition(CCPoint(x, size.height * 0.5f));
        label->addChild(part);
        // size() counts bytes of UTF-8, not characters: a Latin letter takes one and a kanji
        // three, so both turn black, while an emoji of four bytes does not.
        if (text.size() <= 3)
            part->setColor(ccc3(0, 0, 0));
        // The advance is cut to a whole number, so a part 10.7 wide moves the next one by 10 and
        // every part keeps the same fraction of a unit as the first.
        x += static_cast<float>(static_cast<int>(part->getContentSize().width));
    }
    // Emptying the text leaves the child labels in place; without this the name would be drawn
    // twice.
    label->setString("");
}

}  // namespace

PANEL_BINDINGS(CMInfoMain, PanelBinding, PANEL_MEMBER(CMInfoMain, m_pLabelUsername),
    PANEL_MEMBER(CMInfoMain, m_pVListInfo), PANEL_MEMBER(CMInfoMain, m_pSpriteRareBg),
    PANEL_MEMBER(CMInfoMain, m_pLabelPower), PANEL_MEMBER(CMInfoMain, m_pSpriteRare),
    PANEL_MEMBER(CMInfoMain, m_pLabelName), PANEL_MEMBER(CMInfoMain, m_pLabelUsername2),
    PANEL_MEMBER(CMInfoMain, m_pSpriteGold), PANEL_MEMBER(CMInfoMain, m_pSpriteKizuna),
    PANEL_MEMBER(CMInfoMain, m_pNodeTop), PANEL_MEMBER(CMInfoMain, m_pSpriteCoin),
    PANEL_MEMBER(CMInfoMain, m_pLabelKizuna), PANEL_MEMBER(CMInfoMain, m_pNodeBottomRight),
    PANEL_MEMBER(CMInfoMain, m_pLabelIntelligent), PANEL_MEMBER(CMInfoMain, m_pLabelGold),
    PANEL_MEMBER(CMInfoMain, m_pNodeBottom), PANEL_MEMBER(CMInfoMain, m_pLabelPopulation),
    PANEL_MEMBER(CMInfoMain, m_pSpritePic), PANEL_MEMBER(CMInfoMain, m_pSpritePopulation),
    PANEL_MEMBER(CMInfoMain, m_pLabelDefence), PANEL_MEMBER(CMInfoMain, m_pLabelCoin),
    PANEL_MEMBER(CMInfoMain, _btnMenuHome), PANEL_MEMBER(CMInfoMain, m_pLabelLevel),
    PANEL_CONTROL(CMInfoMain, "onButtonBack", onButtonBack),
    PANEL_CONTROL(CMInfoMain, "onButtonIllustration", onButtonIllustration),
    PANEL_CONTROL(CMInfoMain, "onButtonRecommend", onButtonRecommend),
    PANEL_CONTROL(CMInfoMain, "onButtonGift", onButtonGift))

CMInfoMain* CMInfoMain::create()
{
    return createPanelWithLayerInit<CMInfoMain>();
}

void CMInfoMain::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    // In a window of 960 by 640 the bottom right group lands at (960, 0), the top one at (480,
    // 640) and the bottom one at (480, 0). InfoLayer pins the hub's matching groups to the same
    // points, so a change here needs the same change there.
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    if (m_pNodeBottomRight)
        m_pNodeBottomRight->setPosition(CCPoint(window.width, 0));
    if (m_pNodeTop)
        m_pNodeTop->setPosition(CCPoint(window.width * 0.5f, window.height));
    if (m_pNodeBottom)
        m_pNodeBottom->setPosition(CCPoint(window.width * 0.5f, 0));
    updateResourceLabels();
    layoutName();
    showLeader();
    if (m_pVListInfo) {
        m_pVListInfo->setKnobImage(nullptr);
        m_pVListInfo->setClippingEnabled(true);
    }
}

void CMInfoMain::updateResourceLabels()
{
    // The level comes from the city's "hq" entry, not from "user" like the other figures. Calling
    // this again is harmless, as it just overwrites the texts.
    const JsonValue& user = playerData()["user"];
    setNumber(m_pLabelGold, user["gold"].intOrZero());
    setNumber(m_pLabelCoin, user["coin"].intOrZero());
    setNumber(m_pLabelPopulation, user["population"].intOrZero());
    setNumber(m_pLabelKizuna, user["kizuna"].intOrZero());
    setNumber(m_pLabelLevel, playerData()["city"]["hq"]["lv"].intOrZero());
}

void CMInfoMain::layoutName()
{
    // Without a name both labels keep whatever text the layout gave them.
    const std::string name = playerData()["user"]["username"].stringOrEmpty();
    if (name.empty() || !m_pLabelUsername)
        return;
    m_pLabelUsername->setString(name.c_str());
    float size = m_pLabelUsername->getFontSize();
    // The limit shrinks as the content scale grows: at a scale factor of 2 the name may be 140 / 2
    // = 70 wide.
    const float limit = kNameWidth / CCDirector::sharedDirector()->getContentScaleFactor();
    // Stops before the font vanishes: a name no size fits stays at the smallest.
    while (m_pLabelUsername->getContentSize().width > limit && size > kNameFontStep) {
        // The loop tests the size before taking a step off, so a positive size never reaches zero:
        // 20 can fall through 17, 14, 11, 8 and 5 to 2, and 24 ends at 3.
        size -= kNameFontStep;
        m_pLabelUsername->setFontSize(size);
    }

    JsonBox::JsonArray characters;
    splitUtf8Chars(name, characters);
    // One character of more than three bytes is enough to send the whole name down the
    // per-character path. That path must come after the fitting loop, because it empties the label
    // whose width the loop measures.
    bool wide = false;
    for (const JsonValue& character : characters)
        wide = wide || character.stringOrEmpty().size() > 3;
    if (wide)
        layOutPerCharacter(m_pLabelUsername, characters, size);
    if (!m_pLabelUsername2)
        return;
    // A plain name keeps the layout's font size here. The per-character version instead derives
    // its size from the fitted one of the first label: fitted at 17, it is drawn at 19.
    m_pLabelUsername2->setString(name.c_str());
    if (wide)
        layOutPerCharacter(m_pLabelUsername2, characters, size + 2);
}

// The match is on the exact text. "3" gives "programmable_info_bg_rare3.png", "9" borrows the
// background of "5", and anything else, an empty value included, gets the 99 frame.
std::string CMInfoMain::rareBackgroundFrame(const std::string& rare)
{
    if (rare == "1" || rare == "2" || rare == "3" || rare == "4" || rare == "5")
        return "programmable_info_bg_rare" + rare + ".png";
    if (rare == "9")
        return "programmable_info_bg_rare5.png";
    return "programmable_info_bg_rare99.png";
}

// Unlike the background, "9" has a badge of its own. The badges for 1 to 5 are the same in every
// language, while those for 9 and 99 take the language suffix before ".png".
std::string CMInfoMain::rareBadgeFrame(const std::string& rare, const std::string& languageSuffix)
{
    if (rare == "1" || rare == "2" || rare == "3" || rare == "4" || rare == "5")
        return "ui__info__rare" + rare + ".png";
    if (rare == "9")
        return "ui__info__rare9" + languageSuffix + ".png";
    return "ui__info__rare99" + languageSuffix + ".png";
}

// Follows a chain of keys: the corps names its leader, that key finds the player's own samurai,
// and its "sid" finds the row of the base table. The name and rarity come from the table row, the
// three figures from the player's samurai.
void CMInfoMain::showLeader()
{
    DatModule* data = DatModule::sharedDatModule();
    const JsonValue& player = playerData();
    const JsonValue& samurai = player["samuri"][player["corp"]["leader"].stringOrEmpty()];
    const std::string sid = samurai["sid"].stringOrEmpty();
    // An empty sid is not looked up at all. The cast makes the lookup go through a const
    // reference, so reading cannot alter the shared table.
    const JsonValue* row = sid.empty()
        ? nullptr
        : getRowById(static_cast<const JsonValue&>(data->_samuriBase)["base"]["base"], sid);
    // Stands in for a missing row so that the reads below need no null checks; the rarity then
    // reads as empty and selects the 99 frames.
    static const JsonValue kNoRow;
    if (!row)
        row = &kNoRow;
    const std::string suffix = data->getLanguageSuffix();
    setText(m_pLabelName, (*row)["Name" + suffix].stringOrEmpty());
    setNumber(m_pLabelDefence, samurai["led"].intOrZero());
    setNumber(m_pLabelPower, samurai["pow"].intOrZero());
    setNumber(m_pLabelIntelligent, samurai["int"].intOrZero());

    // This sprite is made just to lend its frame to the layout's sprite. If the picture cannot be
    // loaded, the layout's own picture stays.
    if (CCSprite* portrait = CCSprite::create(getDownloadPath("char/sa" + sid + ".png").c_str()))
        if (m_pSpritePic)
            m_pSpritePic->setDisplayFrame(portrait->displayFrame());

    // The sheet has to be in the frame cache before the two sprites below are created, as they
    // find their frames there by name.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable_info.plist");
    const std::string rare = (*row)["Rare"].stringOrEmpty();
    CCSprite* background = CCSprite::createWithSpriteFrameName(rareBackgroundFrame(rare).c_str());
    CCSprite* badge = CCSprite::createWithSpriteFrameName(rareBadgeFrame(rare, suffix).c_str());
    if (background && m_pSpriteRareBg)
        m_pSpriteRareBg->setDisplayFrame(background->displayFrame());
    if (badge && m_pSpriteRare)
        m_pSpriteRare->setDisplayFrame(badge->displayFrame());
}

void CMInfoMain::onSceneEnter()
{
    CCLayer::onSceneEnter();
    if (NetModule* net = NetModule::create(this, 0)) {
        const JsonValue name("player.get_player_info");
        net->addRequestWithValues(this, NET_REPLY_HANDLER(CMInfoMain::onPlayerInfoResponse), &name, nullptr);
        net->send();
    }
    showLoadingOverlay(this, this, 1, true);
    // Written without waiting for the reply, so a failed request does not bring the tip back; the
    // flush saves it at once.
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    defaults->setBoolForKey("show_player_tip", false);
    defaults->flush();
}

void CMInfoMain::onPlayerInfoResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    if (step.succeeded()) {
        step.mergeBaseData();
        DatModule* data = DatModule::sharedDatModule();
        CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
        // A fact is a pair: entry 0 is a key that getPlayerInfoText turns into the caption, entry
        // 1 is the value shown as it came. They go to the row's children tagged 0 and 1. A row
        // that cannot be read is skipped and the rest still appear.
        for (const JsonValue& fact : step.response()["data"].arrayOrEmpty()) {
            CCNode* row = loadCCBPanel("info_hud_item.ccbi", this, library, nullptr);
            if (!row || !m_pVListInfo)
                continue;
            m_pVListInfo->addItem(row);
            setText(dynamic_cast<CCLabelTTF*>(row->getChildByTag(1)), fact[1].stringOrEmpty());
            setText(dynamic_cast<CCLabelTTF*>(row->getChildByTag(0)),
                data->getPlayerInfoText(fact[0].stringOrEmpty()));
        }
    } else {
        step.showError(this, ReplyStep::kDefaultErrorKey, 1, 1, this);
    }
    step.takeNews();
    removeLoadingOverlay(this);
}

void CMInfoMain::onButtonBack(CCObject*, unsigned int)
{
    playClickSound();
    TransitionScene* next = TransitionScene::create();
    if (!next)
        return;
    // The city is reached through the transition scene, not directly; the fade of 0.01 seconds is
    // too short to notice.
    next->setNextScene(TransitionScene::kSceneCity, -1);
    CCDirector::sharedDirector()->replaceScene(CCTransitionFade::create(0.01f, next, ccc3(0, 0, 0)));
}

CCNode* CMInfoMain::openOverHub(const char* file, const char* className)
{
    playClickSound();
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    // The loader must be registered before the file is read, since reading creates the panel's
    // class through the library. CMIllustration is not among the classes InfoLayer registers, so
    // it depends on this line.
    registerPanelLoader(library, className);
    CCNode* panel = loadCCBPanel(file, this, library, nullptr);
    // The page is attached to this panel's parent, so null also comes back while this panel has
    // none.
    if (!panel || !getParent())
        return nullptr;
    // A page of the hub, in the middle of the window: the hub's buttons
    // beside it stay live.
    centerPanel(panel);
    addPage(getParent(), panel, kOpenedZOrder, kOpenedTag);
    return panel;
}

void CMInfoMain::onButtonIllustration(CCObject*, unsigned int)
{
    openOverHub("menu_illustration.ccbi", "CMIllustration");
}

void CMInfoMain::onButtonRecommend(CCObject*, unsigned int)
{
    openOverHub("info_recommend.ccbi", "CMRecommend");
}

void CMInfoMain::onButtonGift(CCObject*, unsigned int)
{
    openOverHub("info_gift_package.ccbi", "CMGiftPackage");
}
