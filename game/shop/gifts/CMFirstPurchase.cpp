/*
 * Shows the first-purchase offer held in _fRecharge: its text, and the rewards of the mission that
 * its "missionlink" names. Loading the layout only settles whether the link label shows; the text
 * and the reward icons are built on entering the scene. From there the player closes the panel,
 * opens the web link, or goes to the store, which takes this panel's place.
 */
#include "game/shop/gifts/CMFirstPurchase.h"

#include "engine/base/CCPointExtension.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/shop/shared/ItemCells.h"
#include "game/shop/store/CMStore.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/text/TextColours.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// Returns a reference into DatModule's data; the cast makes the lookups use the const operator[].
const JsonValue& offer()
{
    return static_cast<const JsonValue&>(DatModule::sharedDatModule()->_fRecharge)["base"]["base"];
}

}  // namespace

PANEL_BINDINGS(CMFirstPurchase, PanelBinding, PANEL_MEMBER(CMFirstPurchase, _descLableBg),
    PANEL_MEMBER(CMFirstPurchase, _rewardPanel), PANEL_MEMBER(CMFirstPurchase, _mlinkLable),
    PANEL_MENU(CMFirstPurchase, "onButtonCloseView", onButtonCloseView),
    PANEL_MENU(CMFirstPurchase, "onButtonLink", onButtonLink),
    PANEL_MENU(CMFirstPurchase, "onButtonStore", onButtonStore))

CMFirstPurchase* CMFirstPurchase::create()
{
    return createPanelWithOwnInit<CMFirstPurchase>();
}

// The reward icons were loaded for this panel alone: they go with it.
CMFirstPurchase::~CMFirstPurchase()
{
    // The children must go first: their sprites still hold the icons, and the base class would
    // release them only after this body, too late for dropUnusedPictures.
    removeAllChildrenWithCleanup(true);
    dropUnusedPictures();
}

bool CMFirstPurchase::init()
{
    return CCLayer::init();
}

void CMFirstPurchase::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (_mlinkLable && offer()["weblink"].stringOrEmpty().empty())
        _mlinkLable->setVisible(false);
}

bool CMFirstPurchase::touchBegan(CCTouch*, CCEvent*)
{
    // Claims each touch the layer is offered.
    return true;
}

void CMFirstPurchase::onSceneEnter()
{
    CCLayer::onSceneEnter();
    DatModule* data = DatModule::sharedDatModule();
    if (_descLableBg) {
        const float height = _descLableBg->getContentSize().height;
        const std::string text = offer()["desc" + data->getLanguageSuffix()].stringOrEmpty();
        const std::string font = data->getFontName();
        // A width of 0 lets the label grow with its text, while the height is that of the box.
        // Anchored at its top left corner and placed at y = height, it fills the box from top to
        // bottom; at a scale factor of 2 the left margin is 7.5.
        if (CCLabelTTF* label =
                CCLabelTTF::create(text.c_str(), font.c_str(), 30, CCSize(0, height), kCCTextAlignmentLeft)) {
            label->setAnchorPoint(ccp(0, 1));
            label->setColor(kPaperInk);  // on the paper box
            label->setPosition(ccp(15 / CCDirector::sharedDirector()->getContentScaleFactor(), height));
            _descLableBg->addChild(label, 1, 1);
            label->setVerticalAlignment(kCCVerticalTextAlignmentCenter);
        }
    }
    const JsonValue* mission = getRowById(static_cast<const JsonValue&>(data->_mission)["base"]["base"],
        offer()["missionlink"].stringOrEmpty());
    // Reward fields "item1" to "item5" match the cells tagged 1 to 5. Without a mission row the
    // loop does not run at all.
    for (int i = 1; mission && _rewardPanel && i <= 5; ++i) {
        const JsonValue& entry = (*mission)["item" + std::to_string(i)];
        const std::string id = entry["id"].stringOrEmpty();
        CCNode* cell = _rewardPanel->getChildByTag(i);
        // An empty id or "0" marks an unused slot, whose cell stays as the layout made it.
        if (id.empty() || id == "0" || !cell)
            continue;
        const std::string icon = itemTableRow(id)["image"]["imageicon"].stringOrEmpty();
        if (!icon.empty() && icon != "0") {
            if (CCSprite* picture = CCSprite::create(getDownloadPath("item/" + icon).c_str())) {
                picture->setAnchorPoint(ccp(0, 0));
                cell->addChild(picture, 1, 1);
            }
        }
        if (CCLabelTTF* count = dynamic_cast<CCLabelTTF*>(cell->getChildByTag(0))) {
            count->setString(entry["count"].stringOrEmpty().c_str());
            // The icon was added at order 1, so 2 draws the count on top of it.
            cell->reorderChild(count, 2);
        }
        cell->sortAllChildren();
    }
}

void CMFirstPurchase::onButtonCloseView(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}

void CMFirstPurchase::onButtonLink(CCObject*)
{
    DeviceHelper::sharedDeviceHelper()->openUrl(offer()["weblink"].stringOrEmpty());
}

void CMFirstPurchase::onButtonStore(CCObject*)
{
    playClickSound();
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    // Registered before the load so that the layout can yield a CMStore; otherwise the cast below
    // gives null.
    registerPanelLoader(library, "CMStore");
    CMStore* store = dynamic_cast<CMStore*>(loadCCBPanel("menu_store.ccbi", this, library, nullptr));
    CCNode* parent = getParent();
    if (store && parent) {
        centerPanel(store);
        // Set before addChild, so the store already has its tab when it enters the scene.
        store->m_nCurrentTab = 2;
        parent->addChild(store, kStoreTag, kStoreTag);
    }
    // The panel closes even when the store could not be loaded.
    removeFromParentAndCleanup(true);
}
