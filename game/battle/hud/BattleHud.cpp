/*
 * Builds the battle's HUD layer on top of the replay core and plays the effects that open the
 * battle. init loads the layouts, adds the bars and queues the opening transition, whose callbacks
 * create the corps and raise the core to its ready state; the start effect later moves it on to
 * playing. Figures reach the screen through chains of child tags computed from the side, not
 * through bound members, so the layout's tags and the arithmetic here must agree. Effects are
 * children whose tags are slots of _effectTags, and each slot taken has to be given back.
 */
#include "game/battle/hud/BattleHud.h"

#include <GLES2/gl2.h>

#include <cstdio>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCHandlers.h"
#include "engine/hierarchies/CCHierarchiesAnimate.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/layout/CCBAnimationManager.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/render/CCProtocols.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCProgressTimer.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/battle/hud/BMMain.h"
#include "game/battle/hud/BMResult.h"
#include "game/battle/replay/BattleCore.h"
#include "game/battle/replay/BattleTables.h"
#include "game/battle/replay/CorpUnit.h"
#include "game/battle/replay/ReplayShared.h"
#include "game/battle/replay/SamuriUnit.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/actions/CCRemove.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

const char kBarFrame[] = "ui__battle__progress1.png";
const char kMissingPicture[] = "missing-texture.png";
const char kEffectImageDirectory[] = "anim/";
const int kTransitionFrame = 26;
const float kBannerFontSize = 24.0f;
const float kSkillLineFontSize = 16.0f;
const float kHpFontSize = 24.0f;

ccColor3B toColour(int packed)
{
    const BattleColour colour = colourFromInt(packed);
    return ccColor3B {colour.r, colour.g, colour.b};
}

// The node at the end of a chain of tags, or null where one is missing.
CCNode* nodeAt(CCNode* root, std::initializer_list<int> tags)
{
    // A null root gives null and an empty chain gives the root itself, so the result of one lookup
    // can be the root of the next without a check between them.
    CCNode* node = root;
    for (int tag : tags) {
        if (!node)
            return nullptr;
        node = node->getChildByTag(tag);
    }
    return node;
}

void setText(CCNode* node, const std::string& text)
{
    // The cast gives null for a missing node as well as for one that is no label, so a layout
    // without the label is passed over.
    if (CCLabelProtocol* label = dynamic_cast<CCLabelProtocol*>(node))
        label->setString(text.c_str());
}

std::string pair(int a, int b)
{
    // Two 32-bit numbers of up to 11 characters, the slash and the end mark need 24 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d", a, b);
    return text;
}

// A bar's share of its maximum; 0 % when there is no maximum.
float percentOf(int value, int maximum)
{
    if (maximum == 0)
        return 0.0f;
    // Both are converted before dividing: 50 of 200 gives 25, where integer division would give 0.
    // The share is not capped here, so 250 of 200 gives 125.
    return static_cast<float>(value) / static_cast<float>(maximum) * 100.0f;
}

// Tag 1 is the one addBar gives the bar inside its container; change both together.
void setBar(CCNode* container, int value, int maximum)
{
    if (CCProgressTimer* bar =
            dynamic_cast<CCProgressTimer*>(container ? container->getChildByTag(1) : nullptr))
        bar->setPercentage(percentOf(value, maximum));
}

// The localised start effect has the language suffix before the first ".".
std::string localised(const std::string& name, const std::string& suffix)
{
    // With suffix "_sc", "estart.plist" becomes "estart_sc.plist". The first dot counts, so a dot
    // in a directory name would take the suffix instead.
    const std::string::size_type dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot) + suffix + name.substr(dot);
}

}  // namespace

BattleHud* BattleHud::create()
{
    // The new object holds one reference. A failed init drops it at once; otherwise the
    // autorelease pool takes it over, and the HUD lives on only if a parent or a retain holds it
    // by then.
    BattleHud* hud = new BattleHud();
    if (!hud->init()) {
        hud->release();
        return nullptr;
    }
    hud->autorelease();
    return hud;
}

// create has already queued the opening transition, but its callbacks run from later action steps,
// so the core set here is in place before they ask for it. Adding the HUD as a child is what keeps
// it alive. Without a core the HUD comes back unattached.
BattleHud* BattleHud::createFor(BattleCore* core)
{
    BattleHud* hud = create();
    if (!hud || !core)
        return hud;
    core->_hud = hud;
    core->_events = hud;
    hud->setBattleCore(core);
    core->addChild(hud, 2, 2);
    return hud;
}

bool BattleHud::init()
{
    if (!CCLayer::init())
        return false;
    _effectTags.clear();

    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    // The loaders must be known before the first layout is read, because the library creates a
    // layout's custom classes through them.
    library->registerLoader("BMMain", BMMainLoader::create());
    library->registerLoader("BMResult", BMResultLoader::create());
    // The rewards panel belongs to another feature: it is known by name only.
    registerPanelLoader(library, "MRewards");

    if (CCNode* environment = loadCCBPanel("scene_env.ccbi", this, library, nullptr))
        addChild(environment, 0, 0);
    CCBAnimationManager* manager = nullptr;
    if (CCNode* panel = loadCCBPanel("hud_b.ccbi", this, library, &manager)) {
        // The panel needs its manager to play its own timelines and hear their ends; the
        // environment layout is loaded without asking for one.
        if (BMMain* control = dynamic_cast<BMMain*>(panel))
            control->setAnimationManager(manager);
        addChild(panel, 1, kPanelTag);
    }
    // Both calls find their containers through kPanelTag, so they have to follow the addChild
    // above. If the panel did not load, the lookups end in null and no bars are made.
    createCorpsBars();
    createUnitBars();
    playTransition();
    return true;
}

void BattleHud::setBattleCore(BattleCore* core)
{
    _core = core;
    // The panel is looked up by tag at each use instead of being kept in a member, so a panel that
    // is absent simply gets no call.
    if (BMMain* panel = dynamic_cast<BMMain*>(getChildByTag(kPanelTag)))
        panel->setBattleCore(core);
}

void BattleHud::setRoundPortraits(const std::vector<std::string>& names)
{
    // createFor made the HUD the core's event receiver; the HUD does not use the portraits itself
    // and hands the call on to the panel through the same interface.
    if (BattleEvents* panel = dynamic_cast<BattleEvents*>(getChildByTag(kPanelTag)))
        panel->setRoundPortraits(names);
}

void BattleHud::scrollRoundPortraits()
{
    if (BattleEvents* panel = dynamic_cast<BattleEvents*>(getChildByTag(kPanelTag)))
        panel->scrollRoundPortraits();
}

// --- Bars and stat panels -------------------------------------------------------

void BattleHud::addBar(CCNode* container)
{
    if (!container)
        return;
    CCSprite* sprite = CCSprite::createWithSpriteFrameName(kBarFrame);
    if (!sprite) {
        CCConsoleLog("BattleHud: no frame %s in %s", kBarFrame, kUiSheet);
        return;
    }
    CCProgressTimer* bar = CCProgressTimer::create(sprite);
    if (!bar)
        return;
    const CCSize& size = container->getContentSize();
    bar->setPosition(CCPoint(size.width * 0.5f, size.height * 0.5f));
    // Midpoint (0, 0) with change rate (1, 0) makes the bar grow from its left edge in width
    // alone, its height staying full.
    bar->setMidpoint(CCPoint(0.0f, 0.0f));
    bar->setBarChangeRate(CCPoint(1.0f, 0.0f));
    bar->setType(kCCProgressTimerTypeBar);
    bar->setPercentage(0.0f);
    container->addChild(bar, 1, 1);
}

void BattleHud::createCorpsBars()
{
    // addBar makes its sprite from a frame of this sheet, so the sheet has to be in the cache
    // first.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(kUiSheet);
    CCNode* panel = getChildByTag(kPanelTag);
    // Each level's tag begins with its parent's digits, apart from the last: box 1 is reached by
    // 1, 11, 112 and box 2 by 2, 21, 212.
    for (int box = 1; box <= 2; ++box)
        addBar(nodeAt(panel, {box, box * 10 + 1, box * 100 + 12}));
}

void BattleHud::createUnitBars()
{
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(kUiSheet);
    CCNode* panel = getChildByTag(kPanelTag);
    // The unit bar lies one level deeper than the corps bar: 1, 12, 122, 1222 for the first box
    // and 2, 22, 222, 2222 for the second.
    for (int box = 1; box <= 2; ++box)
        addBar(nodeAt(panel, {box, box * 10 + 2, box * 100 + 22, box * 1000 + 222}));
}

void BattleHud::showCorpsHp(const JsonValue& totals)
{
    const int side = totals["side"].intOrZero();
    // Sides count from 0 and boxes from 1. Side 1 writes to box 2, with the leader in tag 211, the
    // bar in 212 and the hit points in 213.
    const int box = side + 1;
    const int hp = totals["hp"].intOrZero();
    const int maximum = totals["hpmax"].intOrZero();
    CCNode* corps = nodeAt(getChildByTag(kPanelTag), {box, box * 10 + 1});
    setText(nodeAt(corps, {box * 100 + 11}), totals["leader"].stringOrEmpty());
    setText(nodeAt(corps, {box * 100 + 13}), pair(hp, maximum));
    if (side == 0 || side == 1)
        setBar(nodeAt(corps, {box * 100 + 12}), hp, maximum);
}

void BattleHud::showUnitStats(const JsonValue& stats)
{
    const int side = stats["side"].intOrZero();
    const int box = side + 1;
    CCNode* unitBox = nodeAt(getChildByTag(kPanelTag), {box, box * 10 + 2});

    if (CCNode* portrait = nodeAt(unitBox, {box * 100 + 21})) {
        const int pictureTag = box * 1000 + 211;
        // The old picture has to go before the new one takes its tag (1211 or 2211), or pictures
        // would pile up with each change of unit.
        if (CCNode* old = portrait->getChildByTag(pictureTag))
            portrait->removeChild(old, true);
        const std::string image = stats["img"].stringOrEmpty();
        if (CCSprite* picture = CCSprite::create(image.empty() ? kMissingPicture : image.c_str())) {
            const CCSize& size = portrait->getContentSize();
            picture->setPosition(CCPoint(size.width * 0.5f, size.height * 0.5f));
            portrait->addChild(picture, 0, pictureTag);
        }
    }

    // For side 0 this is node 122, which holds the two texts in 1221 and 1223, the bar in 1222 and
    // the hit points in 1225.
    CCNode* figures = nodeAt(unitBox, {box * 100 + 22});
    const int hp = stats["hp"].intOrZero();
    const int maximum = stats["hpmax"].intOrZero();
    setText(nodeAt(figures, {box * 1000 + 221}), stats["sid"].stringOrEmpty());
    setText(nodeAt(figures, {box * 1000 + 223}), stats["tid"].stringOrEmpty());
    setText(nodeAt(figures, {box * 1000 + 225}), pair(hp, maximum));

    // Each figure in brackets stands right after its base figure.
    const float scale = contentScale();
    auto placeAfter = [&](int baseTag, int baseValue, int valueTag, int value) {
        CCNode* base = nodeAt(figures, {baseTag});
        setText(base, std::to_string(baseValue));
        CCNode* label = nodeAt(figures, {valueTag});
        setText(label, "(" + std::to_string(value) + ")");
        if (base && label) {
            CCLabelTTF* sized = dynamic_cast<CCLabelTTF*>(base);
            // The width is that of the label's set dimensions, not of the drawn digits, so the
            // bracketed figure stands in the same place after 5 as after 5000.
            const float width = sized ? sized->getDimensions().width : 0.0f;
            // With a width of 40 the offset is (40 + 16) * 2 = 112 at content scale 1 and 56 at
            // content scale 2.
            label->setPositionX(base->getPositionX() + (width + 16.0f) * 2.0f / scale);
        }
    };
    placeAfter(box * 1000 + 227, stats["atkBase"].intOrZero(), box * 1000 + 228, stats["atk"].intOrZero());
    // The figure's index is appended to the container's digits, so in box 1 the figure after 1229
    // is the tenth, 12210, and not 1230.
    placeAfter(box * 1000 + 229, stats["defBase"].intOrZero(), box * 10000 + 2210, stats["def"].intOrZero());

    if (side == 0 || side == 1)
        setBar(nodeAt(figures, {box * 1000 + 222}), hp, maximum);
}

// --- Floating texts ---------------------------------------------------------------

void BattleHud::showFloatingText(const std::string& text, const CCPoint& position, float fadeTime,
    float fontSize, int colour, int shadowColour)
{
    CCLabelTTF* shadow = CCLabelTTF::create(text.c_str(), "", fontSize);
    CCLabelTTF* label = CCLabelTTF::create(text.c_str(), "", fontSize);
    if (!shadow || !label)
        return;
    shadow->setColor(toColour(shadowColour));
    shadow->setPosition(position);
    addChild(shadow, kTextShadowTag, kTextShadowTag);
    label->setColor(toColour(colour));
    // The given position is the shadow's; the text itself stands one unit to the left and one up.
    label->setPosition(CCPoint(position.x - 1.0f, position.y + 1.0f));
    addChild(label, kTextTag, kTextTag);
    // An action serves one target at a time, so each label gets a sequence of its own. The text
    // lives 0.4 seconds plus fadeTime: 12.4 seconds for a fadeTime of 12.
    for (CCLabelTTF* node : {shadow, label})
        node->runAction(
            CCSequence::create(CCDelayTime::create(0.1f), CCMoveBy::create(0.3f, CCPoint(0.0f, 20.0f)),
                CCFadeOut::create(fadeTime), CCRemove::create(), nullptr));
}

void BattleHud::showHpChange(const std::string& text, const CCPoint& position, float timeFactor, int colour)
{
    CCLabelTTF* shadow = CCLabelTTF::create(text.c_str(), "", kHpFontSize);
    CCLabelTTF* label = CCLabelTTF::create(text.c_str(), "", kHpFontSize);
    if (!shadow || !label)
        return;
    shadow->setColor(ccColor3B {200, 200, 0});
    // Here the text takes the exact position and the shadow is moved, the other way round from
    // showFloatingText.
    shadow->setPosition(CCPoint(position.x + 1.0f, position.y - 1.0f));
    addChild(shadow, kHpShadowTag, kHpShadowTag);
    label->setColor(toColour(colour));
    label->setPosition(position);
    addChild(label, kTextShadowTag, kTextShadowTag);
    // The rise and the growth run together and last as long as the longer one. A factor of 1 gives
    // 0.1 + 0.7 + 0.5 = 1.3 seconds and 0.5 gives 0.7, since the first delay is not scaled.
    for (CCLabelTTF* node : {shadow, label})
        node->runAction(CCSequence::create(CCDelayTime::create(0.1f),
            CCSpawn::create(CCMoveBy::create(0.7f * timeFactor, CCPoint(0.0f, 30.0f)),
                CCScaleTo::create(0.5f * timeFactor, 1.2f), nullptr),
            CCFadeOut::create(0.5f * timeFactor), CCRemove::create(), nullptr));
}

void BattleHud::showSkillName(
    const std::string& unitName, const std::string& skillName, const CCPoint& position, float fadeTime)
{
    CCLabelTTF* banner = dynamic_cast<CCLabelTTF*>(getChildByTag(kSkillBannerTag));
    // A banner still on the screen is kept when it bears the same name, so a unit's next skill is
    // listed under it. Another name, or an empty one, replaces it.
    if (!banner || unitName.empty() || unitName != banner->getString()) {
        if (CCNode* old = getChildByTag(kSkillBannerTag))
            removeChild(old, true);
        banner = CCLabelTTF::create(unitName.c_str(), "", kBannerFontSize);
        if (!banner)
            return;
        banner->setColor(ccColor3B {0, 0, 255});
        banner->setPosition(CCPoint(position.x, position.y + 80.0f / contentScale()));
        addChild(banner, kSkillBannerTag, kSkillBannerTag);
        // This is started for a new banner only. A skill added later does not prolong it, and its
        // line goes with the banner, being its child.
        banner->runAction(CCSequence::create(
            CCFadeIn::create(0.3f), CCFadeOut::create(fadeTime), CCRemove::create(), nullptr));
    }

    // Counted before the new line is added, so the count is also the new line's index: 0, 1 or 2.
    const unsigned int lines = banner->getChildrenCount();
    // Three skill lines at most under one name.
    if (lines > 2)
        return;
    CCLabelTTF* line = CCLabelTTF::create(skillName.c_str(), "", kSkillLineFontSize);
    if (!line)
        return;
    line->setColor(ccColor3B {0, 0, 255});
    const CCSize& size = banner->getContentSize();
    const float top = size.height <= 0.0f ? -7.75f : -0.5f * size.height;
    line->setPosition(
        CCPoint(size.width * 0.5f, top - line->getContentSize().height * static_cast<float>(lines)));
    banner->addChild(line);
    line->runAction(
        CCSequence::create(CCFadeIn::create(0.3f), CCFadeOut::create(fadeTime), CCRemove::create(), nullptr));
}

// --- Effects --------------------------------------------------------------------------

int BattleHud::takeEffectSlot()
{
    return _effectTags.take();
}

// For a slot whose effect could not be made; an effect that is on the screen goes through
// removeEffect, which also passes the layer.
void BattleHud::freeEffectSlot(int tag)
{
    _effectTags.release(tag);
}

bool BattleHud::createEffect(int row, int tag)
{
    // A negative row or tag counts as a failed load. After any false the tag is still the
    // caller's, who has to give it back.
    if (row < 0 || tag < 0)
        return false;
    const JsonValue& effect = tableRowAt(DatModule::sharedDatModule()->_effects, row);
    std::string sheet = effect["spr"].stringOrEmpty();
    std::string animations = effect["ani"].stringOrEmpty();
    if (sheet.find("estart.") != std::string::npos) {
        const std::string suffix = languageSuffix();
        sheet = localised(sheet, suffix);
        animations = localised(animations, suffix);
    }
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    // Each path is copied before the next lookup, which may reuse the text.
    const std::string sheetPath = files->fullPathFromRelativePath(sheet.c_str());
    const std::string animationPath = files->fullPathFromRelativePath(animations.c_str());
    CCHierarchiesSprite* sprite = new CCHierarchiesSprite();
    if (!sprite->initWithFiles(sheetPath.c_str(), animationPath.c_str(), nullptr, kEffectImageDirectory)) {
        CCConsoleLog(
            "BattleHud: cannot load effect row %d (%s, %s)", row, sheetPath.c_str(), animationPath.c_str());
        // The sprite is not yet in the autorelease pool here, so its one reference is dropped by
        // hand.
        sprite->release();
        return false;
    }
    sprite->autorelease();
    sprite->setScale(1.0f / contentScale());
    // The slot number serves as drawing order and as tag. The done callbacks rely on the tag to
    // know which slot to remove from the node they are given.
    addChild(sprite, tag, tag);
    return true;
}

void BattleHud::removeEffect(int tag)
{
    _effectTags.remove(this, tag);
}

void BattleHud::playTransition()
{
    const int row = tableRowIndex(DatModule::sharedDatModule()->_effects, "fx_transition");
    const int tag = takeEffectSlot();
    CCHierarchiesSprite* effect =
        createEffect(row, tag) ? dynamic_cast<CCHierarchiesSprite*>(getChildByTag(tag)) : nullptr;
    if (!effect) {
        // Without its picture the opening ends at once: the battle is set
        // up and the core moves on.
        freeEffectSlot(tag);
        // Queued as actions, not called directly: this runs inside init, before createFor has set
        // the core, and a direct call would find none to set up.
        runAction(
            CCSequence::create(CCCallFuncN::create(this, CC_CALLFUNCN_HANDLER(BattleHud::onSetupBattle)),
                CCCallFuncN::create(this, CC_CALLFUNCN_HANDLER(BattleHud::onTransitionDone)), nullptr));
        return;
    }
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    effect->setPosition(CCPoint(window.width * 0.5f, window.height * 0.5f));
    effect->displayFrame(kTransitionFrame);
    effect->refreshCurrentFrame();

    // The steps go into an array because the variadic create stops at the first null: a missing
    // animation would cut off all callbacks after it. This way just the animation is left out and
    // the battle is still set up.
    CCArray* steps = CCArray::create();
    if (CCFiniteTimeAction* play = CCHierarchiesAnimate::create("run3", effect->animation()))
        steps->addObject(play);
    steps->addObject(CCCallFuncN::create(this, CC_CALLFUNCN_HANDLER(BattleHud::onBlendGlow)));
    // The corps are created between the two animations, while the effect is still on the screen;
    // the half second after it holds the picture before "run2" plays.
    steps->addObject(CCCallFuncN::create(this, CC_CALLFUNCN_HANDLER(BattleHud::onSetupBattle)));
    steps->addObject(CCDelayTime::create(0.5f));
    if (CCFiniteTimeAction* play = CCHierarchiesAnimate::create("run2", effect->animation()))
        steps->addObject(play);
    steps->addObject(CCCallFuncN::create(this, CC_CALLFUNCN_HANDLER(BattleHud::onBlendAlpha)));
    // Has to be the last step, as it removes the node that runs the sequence.
    steps->addObject(CCCallFuncN::create(this, CC_CALLFUNCN_HANDLER(BattleHud::onTransitionDone)));
    effect->runAction(CCSequence::create(steps));
}

void BattleHud::onBlendGlow(CCNode* node)
{
    if (CCHierarchiesSprite* effect = dynamic_cast<CCHierarchiesSprite*>(node))
        effect->setBlendFunc(kGlowBlend);
}

void BattleHud::onBlendAlpha(CCNode* node)
{
    if (CCHierarchiesSprite* effect = dynamic_cast<CCHierarchiesSprite*>(node))
        effect->setBlendFunc(kAlphaBlend);
}

// Gives setupBattle the node parameter that CCCallFuncN calls its target with.
void BattleHud::onSetupBattle(CCNode*)
{
    setupBattle();
}

void BattleHud::setupBattle()
{
    if (_core) {
        const JsonValue& record = DatModule::sharedDatModule()->_battleData;
        const JsonValue& player = record["base"]["player"];
        const JsonValue& opponent = record["base"]["opp"];
        // The corps come first: registering the units and the loop below both need them to exist.
        _core->createCorps(player["corp"], player["samuri"], opponent["corp"], opponent["samuri"]);
        _core->registerUnits();
        // Until the first round names the units that act, each side's stat box
        // shows the corps' first samurai rather than an empty frame.
        for (unsigned int side = 0; _core->_corps && side < _core->_corps->count(); ++side) {
            // The casts are unchecked, so _corps must hold nothing but CorpUnit and _members
            // nothing but SamuriUnit. A corps without members is skipped and its box stays as the
            // layout has it.
            CorpUnit* corps = static_cast<CorpUnit*>(_core->_corps->objectAtIndex(side));
            if (corps && corps->_members && corps->_members->count() > 0)
                static_cast<SamuriUnit*>(corps->_members->objectAtIndex(0))->showStats(false);
        }
    }
    // Without a skip item a hint floats over the opening, whether or not there is a core.
    if (skipItemCount() < 1) {
        const CCSize window = CCDirector::sharedDirector()->getWinSize();
        showFloatingText(getLocalizedString("item_hint_022"),
            CCPoint(window.width * 0.5f, window.height * 0.618f), 12.0f, 24.0f, packColour(255, 255, 0),
            packColour(0, 0, 0));
    }
}

void BattleHud::onTransitionDone(CCNode* node)
{
    if (node)
        removeEffect(node->getTag());
    // The state is only ever raised here, so a core that has already moved past ready is not sent
    // back. This relies on the states being numbered in order.
    if (_core && _core->_state < BattleCore::kStateReady)
        _core->_state = BattleCore::kStateReady;
}

void BattleHud::playStartEffect()
{
    const int row = tableRowIndex(DatModule::sharedDatModule()->_effects, "fx_start");
    const int tag = takeEffectSlot();
    CCHierarchiesSprite* effect =
        createEffect(row, tag) ? dynamic_cast<CCHierarchiesSprite*>(getChildByTag(tag)) : nullptr;
    // Made before the effect is checked because both outcomes need it: the battle has to start
    // even when the effect cannot be shown.
    CCCallFuncN* done = CCCallFuncN::create(this, CC_CALLFUNCN_HANDLER(BattleHud::onStartEffectDone));
    if (!effect) {
        freeEffectSlot(tag);
        runAction(CCSequence::create(done, nullptr));
        return;
    }
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    effect->setPosition(CCPoint(window.width * 0.5f, window.height * 0.5f));
    CCFiniteTimeAction* play = CCHierarchiesAnimate::create("atk", effect->animation());
    // A null as the first argument would end the variadic list at once, so a missing animation
    // gets a sequence with the callback alone.
    effect->runAction(play ? CCSequence::create(play, done, nullptr) : CCSequence::create(done, nullptr));
}

void BattleHud::onStartEffectDone(CCNode* node)
{
    if (node)
        removeEffect(node->getTag());
    // A core past state 7 keeps its state and speed, and the panel's buttons are left as they are.
    if (!_core || _core->_state > 7)
        return;
    _core->_state = BattleCore::kStatePlaying;
    _core->setSpeed(1.0f);
    if (BMMain* panel = dynamic_cast<BMMain*>(getChildByTag(kPanelTag))) {
        panel->setDoubleSpeed();
        panel->updateSkipButton(true);
    }
}

// --- The end ----------------------------------------------------------------------------

void BattleHud::showResult()
{
    // This is a copy of the record's result, or an empty value when there is no core, so the panel
    // can be filled either way.
    const JsonValue result = _core ? _core->record()["base"]["result"] : JsonValue();
    CCNode* panel = loadCCBPanel("b_result.ccbi", this, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr);
    if (panel) {
        centerPanel(panel);
        // Drawn at 2, above the control panel at 1.
        addChild(panel, 2, kResultTag);
        if (BMResult* filled = dynamic_cast<BMResult*>(panel))
            filled->setResult(result);
    }
    // Waits 0.8 seconds before the core's shake and does not depend on the result panel having
    // loaded.
    if (_core)
        runAction(CCSequence::create(CCDelayTime::create(0.8f),
            CCCallFunc::create(_core, CC_CALLFUNC_HANDLER(BattleCore::startShake)), nullptr));
}

// Claims each touch offered to the layer; the handlers below then let its moves and end pass
// without effect.
bool BattleHud::touchBegan(CCTouch*, CCEvent*)
{
    return true;
}

void BattleHud::touchMoved(CCTouch*, CCEvent*)
{ }

void BattleHud::touchEnded(CCTouch*, CCEvent*)
{ }

void BattleHud::touchCancelled(CCTouch*, CCEvent*)
{ }
