/*
 * Builds a level's map from its data file and the server's state for each enemy position, then
 * handles touches, clouds and the saved view. initWithLevel creates the pan-zoom layer, lets
 * createFigure make one menu item per known position, and tags each item with its index in the
 * level data. onEnemyTouched turns that tag back into the data entry to fill the start panel.
 * Entering the scene starts the clouds; leaving it stops their timer and stores scale and
 * position, which the next initWithLevel for the same level reads.
 */
#include "game/battle/map/LevelLayer.h"

#include <cstdlib>

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/hierarchies/CCHierarchiesAnimate.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/layout/CCBAnimationManager.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCLayerPanZoom.h"
#include "game/battle/map/CMLevelMain.h"
#include "game/battle/map/CMStart.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/ItemIcons.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/ui/lists/HGMenu.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/text/LabelText.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

int tutorialStep()
{
    return DatModule::sharedDatModule()->_userDataServer["tutorial"]["tutorial"].intOrZero();
}

// The item's icon where the placeholder `slot` stands; the placeholder
// keeps the id for the start panel's description.
void putIcon(CCNode* slot, const std::string& id)
{
    // The icon becomes a sibling of the slot, so a slot without a parent has nowhere to put it.
    if (!slot || !slot->getParent())
        return;
    // The id is stored before the icon is tried, so the slot carries it even when no icon can be
    // made.
    slot->setUserObject(CCString::create(id));
    if (CCSprite* icon = createItemIcon(id)) {
        icon->setPosition(slot->getPosition());
        slot->getParent()->addChild(icon);
    }
}

int randomInt()
{
    return std::rand();
}

float cloudSpeed()
{
    // The remainder is 0 to 99, which gives 0.50 to 1.49 map units per timer call.
    return static_cast<float>(randomInt() % 100) / 100.0f + 0.5f;
}

}  // namespace

// Each run of three icon types shares a colour and goes through soldier, general, boss. For t = 8,
// (8 - 1) % 3 is 1, a general, and (8 - 1) / 3 is 2, blue. Outside -1 to 24 the colour stays
// empty, so the animation file names carry none.
LevelLayer::FigureLook LevelLayer::figureLook(int t, bool beaten)
{
    // The remainder keeps the dividend's sign: 0 and -1 are bosses, -2 a soldier.
    const int kind = (t - 1) % 3;
    const char* word = kind == 0 ? "soldier" : kind == 1 ? "general" : "boss";
    std::string colour;
    if (t >= -1 && t <= 24) {
        static const char* const kColours[] = {
            "red", "green", "blue", "yellow", "red_mc", "green_mc", "blue_mc", "yellow_mc"};
        colour = kColours[t <= 3 ? 0 : (t - 1) / 3];
    }
    FigureLook look;
    look.image = std::string("level/npc_") + word + ".png";
    look.sheet = "anim/npc_" + colour + ".sprites";
    look.animations = "anim/npc_" + colour + ".hanims";
    look.animation = (beaten ? "d_" : "") + std::string(word);
    return look;
}

LevelLayer::LevelLayer() : m_levelData(JsonValue())
{ }

LevelLayer::~LevelLayer() = default;

// The new layer is autoreleased, so the caller has to add it to a parent or retain it to keep it.
LevelLayer* LevelLayer::create(int levelId)
{
    LevelLayer* layer = new LevelLayer();
    if (!layer->initWithLevel(levelId)) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

std::string LevelLayer::viewKey(int levelId, const char* what)
{
    // Level 3 and "posx" give "level_3_posx". Changing this form would orphan the views players
    // have already saved.
    return "level_" + std::to_string(levelId) + "_" + what;
}

// Looked up by tag on each call, so this is null until initWithLevel has added the layer; callers
// check for that. The const_cast is there so that a const method can do the lookup.
CCLayerPanZoom* LevelLayer::getPanZoom() const
{
    return dynamic_cast<CCLayerPanZoom*>(const_cast<LevelLayer*>(this)->getChildByTag(kPanZoomTag));
}

bool LevelLayer::initWithLevel(int levelId)
{
    if (!CCLayer::init())
        return false;
    m_levelId = levelId;
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    const std::string folder = "level/" + std::to_string(levelId) + "/";

    CCLayerPanZoom* panZoom = CCLayerPanZoom::create();
    m_pEffectsView = NUIEffectsView::create(panZoom);
    if (m_pEffectsView)
        addChild(m_pEffectsView, 0, kEffectsTag);
    CCLayer* mapLayer = CCLayer::create();
    // A level without its picture keeps the figures on an empty map.
    CCSprite* background = CCSprite::create(getDownloadPath(folder + "background.png").c_str());
    CCSize mapSize;
    // Without a picture mapSize keeps its default value, and the content size of the pan-zoom
    // layer is then set from that.
    if (background) {
        background->setAnchorPoint(ccp(0, 0));
        background->setPosition(ccp(0, 0));
        mapLayer->addChild(background);
        mapSize = background->getContentSize();
    }
    m_levelData = JsonValue();
    DatModule::readJsonFile(getDownloadPath(folder + "data.json"), m_levelData);
    const JsonValue& levelView = m_levelData;
    const JsonBox::JsonArray& enemies = levelView["EnemyPosList"]["EnemyPos"].arrayOrEmpty();

    HGMenu* menu = HGMenu::createEmpty();
    menu->setAnchorPoint(ccp(0, 0));
    menu->setPosition(ccp(0, 0));
    // Each createFigure call overwrites this, so after the loop it holds the point of the last
    // figure built, or (0, 0) when there was none. The fallback view is worked out from it.
    CCPoint centre(0, 0);
    // The cast selects the const lookup, so asking for a level or position the server did not send
    // adds nothing to the shared user data.
    const JsonValue& teams = static_cast<const JsonValue&>(
        DatModule::sharedDatModule()
            ->_userDataServer)["instance_attack_list"][std::to_string(levelId)]["team_info"];
    // Positions the server has no state for are skipped, but the others keep their index in the
    // data file. With entries 0, 1, 2 and no state for 1, the items are tagged 0 and 2.
    // Renumbering them would make onEnemyTouched open the wrong entry.
    for (std::size_t i = 0; i < enemies.size(); ++i) {
        const JsonValue& state = teams[enemies[i]["id"].stringOrEmpty()];
        if (state.holdsNull())
            continue;
        if (CCNode* item =
                createFigure(static_cast<int>(i), enemies[i], state, mapLayer, mapSize.height, &centre))
            menu->addChild(item, 0, static_cast<int>(i));
    }
    mapLayer->addChild(menu, 0);
    panZoom->addChild(mapLayer);
    panZoom->setContentSize(mapSize);
    panZoom->setAnchorPoint(ccp(0, 0));
    panZoom->setPanArea(CCRect(0, 0, win.width, win.height));
    panZoom->setLowerScaleLimit(kLowerScaleLimit);
    panZoom->setUpperScaleLimit(kUpperScaleLimit);
    // The smallest scale that leaves no gap in the window. It is applied first and stays in force
    // unless a larger saved scale replaces it.
    const float cover = panZoom->minScaleToCoverPanArea();
    panZoom->setScaleClamped(cover);

    // The view the player left, unless the tutorial points at the enemy.
    const CCPoint fallback(win.width * 0.5f - centre.x * cover, win.height * 0.5f - centre.y);
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    const bool tutorial = tutorialStep() == kTutorialStepFirstEnemy;
    // The default of -1 marks a level whose view was never saved. With a cover scale of 0.8, a
    // saved 1.2 is used, while a saved 0.5 is ignored because the map would no longer fill the
    // window.
    const float saved = defaults->getFloatForKey(viewKey(levelId, "scale").c_str(), -1.0f);
    if (saved > 0 && saved > cover && !tutorial)
        panZoom->setScaleClamped(saved);
    // Each coordinate falls back on its own when its key is absent.
    const CCPoint position(defaults->getFloatForKey(viewKey(levelId, "posx").c_str(), fallback.x),
        defaults->getFloatForKey(viewKey(levelId, "posy").c_str(), fallback.y));
    panZoom->setPositionInPanArea(tutorial ? fallback : position);
    // From here on getPanZoom finds the layer. The HUD is added at order 1 and so is drawn above
    // it.
    addChild(panZoom, 0, kPanZoomTag);

    placeHud();
    return true;
}

// Builds the touchable item for one enemy position and writes its map point to *centre. The item
// is returned for the caller to add to the menu, but the arrow is added to mapLayer right here.
// Null means no item could be made, and *centre is then left unchanged.
CCNode* LevelLayer::createFigure(int index, const JsonValue& entry, const JsonValue& state, CCNode* mapLayer,
    float backgroundHeight, CCPoint* centre)
{
    // The coordinates are stored as text; a missing or non-numeric one is read as 0.
    const int x = std::atoi(entry["pos"]["x"].stringOrEmpty().c_str());
    const int y = std::atoi(entry["pos"]["y"].stringOrEmpty().c_str());
    // A status other than 0 counts as beaten: it picks the "d_" animation above and leaves out the
    // arrow below. A missing status reads as 0, not beaten.
    const int status = state["status"].intOrZero();
    const FigureLook look = figureLook(std::atoi(entry["icontype"].stringOrEmpty().c_str()), status != 0);

    // A figure whose files or animation fail is left out; its touch area,
    // stars and arrow are still built.
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string sheetPath = files->fullPathFromRelativePath(look.sheet.c_str());
    const std::string animationPath = files->fullPathFromRelativePath(look.animations.c_str());
    // The sprite starts with one reference owned here: success hands it to the autorelease pool,
    // failure releases it at once.
    CCHierarchiesSprite* figure = new CCHierarchiesSprite();
    if (figure->initWithFiles(sheetPath.c_str(), animationPath.c_str(), nullptr, "anim/")) {
        figure->autorelease();
        figure->setScale(1.0f / contentScale());
        CCHierarchiesAnimate* animate =
            CCHierarchiesAnimate::create(look.animation.c_str(), figure->animation());
        if (animate) {
            figure->runAction(CCSequence::create(CCRepeatForever::create(animate), nullptr));
        } else {
            // Only the pointer is dropped. The sprite is already autoreleased and never gets a
            // parent, so the pool frees it.
            figure = nullptr;
        }
    } else {
        figure->release();
        figure = nullptr;
    }
    if (figure && index == 0 && tutorialStep() == kTutorialStepFirstEnemy) {
        if (CCNode* shadow = loadCCBPanel("menu_level_shadow.ccbi", this, library(), nullptr)) {
            const CCSize& size = shadow->getContentSize();
            shadow->setPosition(ccp(-size.width / 2, -size.height / 2));
            figure->addChild(shadow);
        }
    }

    // The picture only gives the touch area.
    auto touchArea = [&look]() {
        CCSprite* area = CCSprite::create(look.image.c_str());
        if (!area)
            area = CCSprite::create();
        // Fully transparent, so the picture is not seen while its size still sets the item's touch
        // area.
        area->setOpacity(0);
        return area;
    };
    // The normal and the selected state each need a sprite of their own, because a node can have
    // only one parent.
    CCSprite* image = touchArea();
    CCMenuItemSprite* item = CCMenuItemSprite::create(image, touchArea(), nullptr);
    if (!item)
        return nullptr;
    const CCSize imageSize = image->getContentSize();
    if (figure) {
        item->addChild(figure);
        // Puts the figure's anchor at the same fraction of the touch picture: an anchor of (0.5,
        // 0.5) on an 80 by 60 picture gives (40, 30).
        figure->setPosition(
            ccp(figure->getAnchorPoint().x * imageSize.width, figure->getAnchorPoint().y * imageSize.height));
    }
    *centre = ccp(x / contentScale(), y / contentScale());

    // Stars are shown when the flag is 0, and an absent flag also reads as 0.
    if (state["is_first_attack"].intOrZero() == 0) {
        if (CCNode* stars = loadCCBPanel("level_start.ccbi", this, library(), nullptr)) {
            const float figureWidth = figure ? figure->getContentSize().width : 0.0f;
            stars->setPosition(ccp((figureWidth - stars->getContentSize().width) * 0.5f + 2, 0));
            // Stars the layout does not have are left out.
            const int count = state["star"].intOrZero();
            // The layout's stars are tagged from 1 up, so a count of 2 shows tags 1 and 2.
            for (int star = 1; star <= count; ++star)
                if (CCNode* sprite = stars->getChildByTag(star))
                    sprite->setVisible(true);
            item->addChild(stars);
        }
    }

    if (status == 0) {
        CCNode* holder = CCNode::create();
        // The order falls as y rises, so arrows lower on the map are drawn over those higher up.
        // On a 640 high map, y = 100 gives 540 and y = 500 gives 140. The arrow sits in its own
        // holder because children of the item could not be ordered among other figures' arrows.
        mapLayer->addChild(holder, static_cast<int>(backgroundHeight - centre->y));
        if (NUIEffectsView* arrows = NUIEffectsView::create(holder)) {
            const int tag = arrows->playEffect("arrow", ccp(0, 0), 0, "idle", 1, 1.0f, 0, 0);
            // A tag of -1 means that no effect was started, so there is no arrow to move.
            if (tag != -1)
                if (CCNode* arrow = holder->getChildByTag(tag))
                    arrow->setPosition(ccp(centre->x, centre->y + imageSize.height * 0.5f));
        }
    }

    item->setPosition(*centre);
    item->setHandler(this, CC_MENU_HANDLER(LevelLayer::onEnemyTouched));
    return item;
}

// Loads the HUD and spreads its groups over the window. If the layout cannot be loaded the map
// simply goes without one, and refreshUserInfo then finds nothing to refresh.
void LevelLayer::placeHud()
{
    // The loader has to be registered before the layout is read, so that its root can be created
    // as a CMLevelMain.
    registerPanelLoader(library(), "CMLevelMain");
    CCBAnimationManager* manager = nullptr;
    CCNode* hud = loadCCBPanel("hud_level.ccbi", this, library(), &manager);
    if (!hud)
        return;
    hud->setTag(kHudTag);
    if (CMLevelMain* main = dynamic_cast<CMLevelMain*>(hud))
        main->setAnimationManager(manager);
    addChild(hud, 1, kHudTag);
    // The HUD is laid out for the design size; its corner groups go to the
    // window's corners.
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    // Tags 1, 3 and 5 go to the top left, 2 and 4 to the bottom right, 6 to the centre and 7 to
    // the top right. A group the layout lacks is skipped.
    const struct {
        int tag;
        CCPoint at;
    } corners[] = {{1, ccp(0, win.height)}, {3, ccp(0, win.height)}, {5, ccp(0, win.height)},
        {2, ccp(win.width, 0)}, {4, ccp(win.width, 0)}, {6, ccp(win.width * 0.5f, win.height * 0.5f)},
        {7, ccp(win.width, win.height)}};
    for (const auto& corner : corners)
        if (CCNode* group = hud->getChildByTag(corner.tag))
            group->setPosition(corner.at);
}

void LevelLayer::refreshUserInfo()
{
    if (CMLevelMain* hud = dynamic_cast<CMLevelMain*>(getChildByTag(kHudTag)))
        hud->refresh();
}

void LevelLayer::onSceneEnter()
{
    CCLayer::onSceneEnter();
    SndModule::sharedSndModule()->playBackgroundMusic("bgm_stage", true, true);
    createClouds();
}

void LevelLayer::onSceneExit()
{
    CCLayer::onSceneExit();
    // Stopped before the pan-zoom check, so that the early return cannot leave the timer running.
    unscheduleTimer(CC_TIMER_HANDLER(LevelLayer::updateClouds));
    CCLayerPanZoom* panZoom = getPanZoom();
    if (!panZoom)
        return;
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    defaults->setFloatForKey(viewKey(m_levelId, "scale").c_str(), panZoom->getScaleX());
    defaults->setFloatForKey(viewKey(m_levelId, "posx").c_str(), panZoom->getPosition().x);
    defaults->setFloatForKey(viewKey(m_levelId, "posy").c_str(), panZoom->getPosition().y);
    defaults->flush();
}

// Returning true claims the touch, but the map's own handlers below do nothing with it.
bool LevelLayer::touchBegan(CCTouch*, CCEvent*)
{
    return true;
}

void LevelLayer::touchMoved(CCTouch*, CCEvent*)
{ }
void LevelLayer::touchEnded(CCTouch*, CCEvent*)
{ }
void LevelLayer::touchCancelled(CCTouch*, CCEvent*)
{ }

// Opens the start panel for the touched position. The item's tag is the index initWithLevel gave
// it, which finds the entry in m_levelData. The texts and icons are filled in before the panel is
// added, then the ids and the script are handed to CMStart.
void LevelLayer::onEnemyTouched(CCObject* sender)
{
    playClickSound();
    CCNode* item = dynamic_cast<CCNode*>(sender);
    if (!item)
        return;
    registerPanelLoader(library(), "CMStart");
    CCNode* panel = loadCCBPanel("menu_level_start.ccbi", this, library(), nullptr);
    if (!panel)
        return;
    centerPanel(panel);
    const JsonValue& levelView = m_levelData;
    const JsonValue entry = levelView["EnemyPosList"]["EnemyPos"][static_cast<std::size_t>(item->getTag())];
    const std::string lang = DatModule::sharedDatModule()->getLanguageSuffix();
    CCNode* content = panel->getChildByTag(5);
    // Makes a missing content node look like a missing child, so the code below needs only one
    // kind of null check.
    auto child = [content](int tag) { return content ? content->getChildByTag(tag) : nullptr; };

    // The portrait sprite is only a means to load the picture: its frame is put into the layout's
    // own slot, which keeps its place and size settings. If the picture is missing, the slot stays
    // as the layout has it.
    if (CCSprite* portrait =
            CCSprite::create(getDownloadPath("char/" + entry["headicon"].stringOrEmpty()).c_str()))
        if (CCSprite* slot = dynamic_cast<CCSprite*>(child(4)))
            slot->setDisplayFrame(portrait->displayFrame());
    setLabel(child(1), entry["level"].stringOrEmpty());
    const std::string reward = entry["reward"].stringOrEmpty();
    // Both an empty text and "0" mean no reward; the layout's reward nodes are then left
    // untouched.
    if (!reward.empty() && reward != "0") {
        // The reward is one id or two split at the first comma: "12,40" gives "12" and "40", "12"
        // gives "12" and an empty second. With no comma, substr receives npos and takes the whole
        // text.
        const std::size_t comma = reward.find(',');
        const std::string first = reward.substr(0, comma);
        const std::string second = comma == std::string::npos ? std::string() : reward.substr(comma + 1);
        if (second.empty()) {
            // A single reward uses slot 9 with label 10, so the two slots of the pair are hidden.
            // The other branch does the reverse.
            for (int tag : {7, 8})
                if (CCNode* node = child(tag))
                    node->setVisible(false);
            if (!first.empty()) {
                setLabel(child(10), itemName(first));
                putIcon(child(9), first);
            }
        } else {
            if (CCNode* node = child(9))
                node->setVisible(false);
            if (!first.empty()) {
                setLabel(child(2), itemName(first));
                putIcon(child(7), first);
            }
            setLabel(child(3), itemName(second));
            putIcon(child(8), second);
        }
    }
    setLabel(child(6), entry["name" + lang].stringOrEmpty());
    addChild(panel, panel->getZOrder(), panel->getTag());
    if (CMStart* start = dynamic_cast<CMStart*>(panel)) {
        start->setLevel(std::to_string(m_levelId), entry["id"].stringOrEmpty());
        start->setScript(entry["script"].stringOrEmpty());
    }
}

void LevelLayer::createClouds()
{
    CCLayerPanZoom* panZoom = getPanZoom();
    if (!panZoom)
        return;
    const CCSize size = panZoom->getContentSize();
    // One starting offset from -200 to -185 is shared by the clouds of this call, which lies left
    // of the map's edge.
    const int x0 = randomInt() % 16 - 200;
    for (int i = 0; i < kCloudCount; ++i) {
        Cloud& cloud = m_clouds[i];
        // Picks one of eight columns: on a 1600 wide map they are 200 apart, so a cloud starts
        // between x0 and x0 + 1400.
        cloud.x = static_cast<float>(x0 + static_cast<int>(size.width * 0.125f) * (randomInt() % 8));
        cloud.y = static_cast<float>((i + 1) * static_cast<int>(size.height / 10));
        cloud.speed = cloudSpeed();
        const std::string name = "cloud_" + std::to_string(randomInt() % 6 + 1);
        // The effect's tag is stored as a float like the other fields and cast back in
        // updateClouds. -1 stands for a cloud without an effect node.
        cloud.tag = m_pEffectsView ? static_cast<float>(m_pEffectsView->playEffect(
                                         name, ccp(cloud.x, cloud.y), 1, "idle", 1, 1.0f, 0, 0))
                                   : -1.0f;
    }
    scheduleTimer(CC_TIMER_HANDLER(LevelLayer::updateClouds), kCloudInterval);
}

// Moves each cloud by its speed once per call and ignores the elapsed time. At 20 calls a second a
// speed of 0.5 makes 10 units a second, so changing kCloudInterval also changes how fast the
// clouds drift.
void LevelLayer::updateClouds(float)
{
    CCLayerPanZoom* panZoom = getPanZoom();
    if (!panZoom)
        return;
    const float width = panZoom->getContentSize().width;
    const int x0 = randomInt() % 16 - 200;
    for (Cloud& cloud : m_clouds) {
        cloud.x += cloud.speed;
        if (CCNode* node = panZoom->getChildByTag(static_cast<int>(cloud.tag)))
            node->setPosition(ccp(cloud.x, cloud.y));
        // A cloud 200 units past the right edge starts again left of the map with a new speed but
        // the same height and picture. Its node follows on the next call, because it was placed
        // before this check.
        if (cloud.x > width + 200) {
            cloud.x = static_cast<float>(x0);
            cloud.speed = cloudSpeed();
        }
    }
}
