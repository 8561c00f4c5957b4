/*
 * Plays table-driven sprite effects on a host node and tracks them in a fixed array of slots.
 * playEffect looks the name up in the shared effects table, takes a slot, has createEffectNode
 * build the sprite on the host under the slot's tag, then finds the sprite again by that tag to
 * place it and run its actions. A one-shot ends by calling back onEffectFinished, which passes the
 * node's tag to releaseSlot; a looping effect stays until it is stopped. The tag is the only link
 * between slot and sprite, so each lookup goes through the current _host, which must be set before
 * an effect can play.
 */
#include "game/ui/panels/NUIEffectsView.h"

#include <GLES2/gl2.h>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCHandlers.h"
#include "engine/hierarchies/CCHierarchiesAnimate.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "game/foundation/data/DatModule.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/WindowHold.h"

using namespace engine;

namespace {

const char kDummyFrame[] = "ui__app__dummy.png";
const char kEffectImageDirectory[] = "anim/";
// Large enough for the one-point dummy frame to cover any window.
const float kDummyScale = 4096.0f;
const float kPopInStartScale = 0.1f;
const float kPopInDuration = 1.0f;

// Source plus destination times (1 - source): 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75, and black
// leaves the background as it was. So art on a black ground needs no alpha under this blend, while
// kAlphaBlend weighs both sides by the source's alpha.
const ccBlendFunc kBrightBlend = {GL_ONE, GL_ONE_MINUS_SRC_COLOR};
const ccBlendFunc kAlphaBlend = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};

}  // namespace

NUIEffectsView::NUIEffectsView()
{
    // -1 marks a free slot. The array has no initialiser of its own, so without this loop takeSlot
    // would compare against indeterminate values.
    for (int& tag : _effectTags)
        tag = -1;
}

NUIEffectsView* NUIEffectsView::create(CCNode* host)
{
    NUIEffectsView* view = new NUIEffectsView();
    if (!view->initWithHost(host)) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

void NUIEffectsView::onSceneEnter()
{
    CCLayer::onSceneEnter();
}

void NUIEffectsView::onSceneEnterTransitionDone()
{
    CCLayer::onSceneEnterTransitionDone();
}

void NUIEffectsView::onSceneExit()
{
    CCLayer::onSceneExit();
}

bool NUIEffectsView::initWithHost(CCNode* host)
{
    _host = host;
    return init();
}

void NUIEffectsView::prefetchPictures()
{
    CCSpriteFrameCache::sharedSpriteFrameCache()->prefetchSheetPicture(kUiSheet);
}

bool NUIEffectsView::init()
{
    if (!CCLayer::init())
        return false;

    // The sheet's frames must be in the cache before the dummy is looked up by name on the next
    // line.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(kUiSheet);
    CCSprite* dummy = CCSprite::createWithSpriteFrameName(kDummyFrame);
    if (!dummy) {
        CCConsoleLog("NUIEffectsView: no frame %s in %s", kDummyFrame, kUiSheet);
        return false;
    }
    dummy->setScale(kDummyScale);

    // A window-sized item that is never enabled: it claims no touch, so
    // whatever lies under the effects stays usable. Its one image, the
    // dummy, is hidden once the item is disabled (which shows it): it draws
    // nothing. A node has one parent, so the dummy cannot serve as the
    // selected image as well.
    CCMenuItemSprite* item = CCMenuItemSprite::create(dummy, nullptr);
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    item->setPosition(CCPoint(window.width * 0.5f, window.height * 0.5f));
    item->setContentSize(window);
    item->setEnabled(false);
    dummy->setVisible(false);

    CCMenu* menu = CCMenu::createWithItem(item);
    // This z order ranks the menu among the view's own children only; the effect sprites are
    // children of the host.
    addChild(menu, kOverlayZOrder, kOverlayTag);
    _overlayMenu = menu;
    _overlayItem = item;
    return true;
}

int NUIEffectsView::takeSlot()
{
    // The lowest free slot wins, so tags are reused: with slots 0 to 2 busy, k is 3 and the tag
    // 20003; once slot 1 is freed, the next effect gets 20001.
    for (int k = 0; k < kMaxEffects; ++k) {
        if (_effectTags[k] == -1) {
            _effectTags[k] = kFirstEffectTag + k;
            return _effectTags[k];
        }
    }
    return -1;
}

int NUIEffectsView::getSlotTag(int slot) const
{
    return slot >= 0 && slot < kMaxEffects ? _effectTags[slot] : -1;
}

int NUIEffectsView::playEffect(const std::string& name, const CCPoint& position, int blend,
    const std::string& animation, int loop, float scale, int popIn, float delay)
{
    // Read without inserting: an unknown name must not grow the shared index.
    const JsonBox::JsonValue& effects = DatModule::sharedDatModule()->_effects;
    const int index = effects["dict"][name].intOrZero();

    // With every slot taken this is -1, which createEffectNode refuses, so a full table leaves
    // through the same failure branch as a bad row.
    const int tag = takeSlot();
    if (!createEffectNode(index, tag, scale)) {
        // Nothing was added: only the slot is given back.
        if (tag != -1)
            _effectTags[tag - kFirstEffectTag] = -1;
        return -1;
    }

    CCHierarchiesSprite* node = dynamic_cast<CCHierarchiesSprite*>(_host->getChildByTag(tag));
    if (!node) {
        CCConsoleLog("NUIEffectsView: the host holds another node under tag %d", tag);
        releaseSlot(tag);
        return -1;
    }
    node->setPosition(position);
    node->setBlendFunc(blend == 1 ? kBrightBlend : kAlphaBlend);

    // Without its animation the effect would sit on the host as a still
    // frame holding its slot for ever: it is taken off again instead.
    CCHierarchiesAnimate* animate = CCHierarchiesAnimate::create(animation.c_str(), node->animation());
    if (!animate) {
        CCConsoleLog("NUIEffectsView: effect %s has no animation %s", name.c_str(), animation.c_str());
        releaseSlot(tag);
        return -1;
    }

    CCAction* action = nullptr;
    // A looping effect starts at once: the delay is read only in the other branch, and no finish
    // callback is attached, so its slot stays taken until it is stopped.
    if (loop == 1) {
        action = CCSequence::create(CCRepeatForever::create(animate), nullptr);
    } else {
        CCFiniteTimeAction* play = CCSequence::create(animate,
            CCCallFuncN::create(this, CC_CALLFUNCN_HANDLER(NUIEffectsView::onEffectFinished)), nullptr);
        // Delay, animation, callback, in that order. The sprite is already on the host and holds
        // its slot while the delay runs.
        action = CCSequence::create(CCDelayTime::create(delay), play, nullptr);
    }
    node->runAction(action);

    // This runs beside the action above, not after its delay: with a delay of 2 the sprite has
    // reached full size a second before its animation starts. Both scales replace the one
    // createEffectNode set, content scale factor included.
    if (popIn == 1) {
        node->setScale(kPopInStartScale);
        node->runAction(CCScaleTo::create(kPopInDuration, 1.0f));
    }
    return tag;
}

int NUIEffectsView::playResultEffect(const std::string& name, const CCPoint& position, int blend,
    const std::string& animation, float scale, int popIn, float delay)
{
    // Loop is fixed at 0 because the hold lasts as long as the node does: a repeating effect would
    // never take itself off and the window would stay held.
    const int tag = playEffect(name, position, blend, animation, 0, scale, popIn, delay);
    if (tag != -1 && _host)
        holdWindowWhile(_host->getChildByTag(tag));
    return tag;
}

bool NUIEffectsView::createEffectNode(int index, int tag, float scale)
{
    if (index < 0 || tag < 0)
        return false;
    if (!_host) {
        CCConsoleLog("NUIEffectsView: no host to play effects on");
        return false;
    }

    const JsonBox::JsonValue& effects = DatModule::sharedDatModule()->_effects;
    const JsonBox::JsonValue row = effects["base"]["base"][index];
    const JsonBox::JsonValue& sheet = row["spr"];
    const JsonBox::JsonValue& animation = row["ani"];
    if (!sheet.holdsString() || !animation.holdsString()) {
        CCConsoleLog("NUIEffectsView: effect row %d names no sheet and animation", index);
        return false;
    }

    // The cache keys are the full paths: each is copied before the next
    // lookup, which may reuse the text's storage.
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string sheetPath = files->fullPathFromRelativePath(sheet.stringOrEmpty().c_str());
    const std::string animationPath = files->fullPathFromRelativePath(animation.stringOrEmpty().c_str());

    CCHierarchiesSprite* sprite = new CCHierarchiesSprite();
    if (!sprite->initWithFiles(sheetPath.c_str(), animationPath.c_str(), nullptr, kEffectImageDirectory)) {
        CCConsoleLog("NUIEffectsView: cannot load effect %s / %s", sheetPath.c_str(), animationPath.c_str());
        sprite->release();
        return false;
    }
    sprite->autorelease();
    // A scale of 1 at a content scale factor of 2 sets 0.5.
    sprite->setScale(scale / CCDirector::sharedDirector()->getContentScaleFactor());
    // The tag doubles as z order, so a higher slot draws over a lower one whatever the order they
    // started in: an effect that reuses slot 1 lies under an older one in slot 2.
    _host->addChild(sprite, tag, tag);
    return true;
}

void NUIEffectsView::releaseSlot(int tag)
{
    for (int k = 0; k < kMaxEffects; ++k) {
        // Free slots hold -1 themselves, so without the first test a tag of -1 would match one of
        // them and go on to remove a host child carrying that tag.
        if (tag == -1 || _effectTags[k] != tag)
            continue;
        if (_host) {
            if (CCNode* node = _host->getChildByTag(tag)) {
                node->stopAllActions();
                _host->removeChild(node, true);
            }
        }
        _effectTags[k] = -1;
        return;
    }
}

void NUIEffectsView::onEffectFinished(CCNode* node)
{
    if (node)
        releaseSlot(node->getTag());
}

// A tag is good only while its effect lives. Once a one-shot has gone, the same number may name a
// newer effect in the reused slot, and a caller that kept the old tag would stop that one.
void NUIEffectsView::stopEffect(int tag)
{
    CCNode* node = _host ? _host->getChildByTag(tag) : nullptr;
    if (!node)
        return;
    node->stopAllActions();
    releaseSlot(tag);
}

void NUIEffectsView::stopAllEffects()
{
    if (!_host)
        return;
    for (int k = 0; k < kMaxEffects; ++k) {
        CCNode* node = _host->getChildByTag(kFirstEffectTag + k);
        if (!node)
            continue;
        node->stopAllActions();
        _host->removeChild(node, true);
        // Stopping the actions also drops a one-shot's pending onEffectFinished, so the slot has
        // to be freed here.
        _effectTags[k] = -1;
    }
}
