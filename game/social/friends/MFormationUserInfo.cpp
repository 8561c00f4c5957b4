/*
 * Shows another player's formation, samurai, skills and family mark in a form. Entering the scene
 * requests the player's details; a good reply is stored in five JSON members, from which the
 * formation list and the nine-cell grid are built. Building the list also selects the leader, and
 * selecting fills the labels, experience bar and skill lines. Tapping an occupied grid cell
 * selects its samurai through the key stored on the cell. The skill button then steps through
 * pages for that selection, and the info button hands the same stored data to a second panel.
 * Until the reply is stored there is nothing to select or page through.
 */
#include "game/social/friends/MFormationUserInfo.h"

#include <cstdlib>

#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/social/shared/SocialPanels.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/lists/HGUILayer.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using namespace socialpanels;
using JsonBox::JsonValue;

namespace {

// Black marks a skill that is unlocked or a samurai that is present; the grey below marks the
// opposite.
const ccColor3B kActive = {0, 0, 0};
const ccColor3B kInactive = {128, 128, 128};

DatModule* data()
{
    return DatModule::sharedDatModule();
}

// A missing row yields a shared null value instead of a null pointer, so callers can chain column
// lookups and end up with an empty string or zero. The result is a reference, so it must not
// outlive the table it came from.
const JsonValue& rowById(const JsonValue& rows, const std::string& id)
{
    const JsonValue* row = getRowById(rows, id);
    return row ? *row : sharedNullValue();
}

const JsonValue& samuraiBaseRow(const std::string& sid)
{
    const JsonValue& table = data()->_samuriBase;
    return rowById(table["base"]["base"], sid);
}

// Text columns exist once per language: the suffix is appended to the plain column name before the
// lookup, and a missing column gives an empty string.
std::string localized(const JsonValue& row, const std::string& column)
{
    return row[column + languageSuffix()].stringOrEmpty();
}

std::string skillName(const std::string& id)
{
    const JsonValue& table = data()->_skillBase;
    return localized(rowById(table["base"]["base"], id), "SkillName");
}

// The cast lets callers pass a null or a node that is not a text label; in both cases nothing
// happens.
void colour(CCNode* label, const ccColor3B& value)
{
    if (CCLabelTTF* text = dynamic_cast<CCLabelTTF*>(label))
        text->setColor(value);
}

// The tables write "no entry" either as an empty string or as "0", so both count as unset, while
// "12" counts as set.
bool isSet(const std::string& value)
{
    return !value.empty() && value != "0";
}

// The first family-mark entry: its key and its value; a shared null when
// there is none.
std::pair<std::string, const JsonValue*> firstFamily(const JsonValue& family)
{
    // Returns during the first pass, so further entries are ignored.
    for (const auto& member : family.objectOrEmpty())
        return {member.first, &member.second};
    // The pointer is null here, so callers must test it before dereferencing.
    return {std::string(), nullptr};
}

}  // namespace

// Ties the fields and the four button handlers to names the layout can refer to. Renaming a field
// or a handler string here without changing the layout to match breaks the connection.
PANEL_BINDINGS(MFormationUserInfo, PanelBinding, PANEL_MEMBER(MFormationUserInfo, m_pVListFormation),
    PANEL_MEMBER(MFormationUserInfo, m_pNodeFamily), PANEL_MEMBER(MFormationUserInfo, m_pLabelName),
    PANEL_MEMBER(MFormationUserInfo, m_pLabelLevel), PANEL_MEMBER(MFormationUserInfo, m_pLabelExp),
    PANEL_MEMBER(MFormationUserInfo, m_pLabelTrooper), PANEL_MEMBER(MFormationUserInfo, m_pLayerExp),
    PANEL_MEMBER(MFormationUserInfo, m_pLabelLeaderShip), PANEL_MEMBER(MFormationUserInfo, m_pLabelAtk),
    PANEL_MEMBER(MFormationUserInfo, m_pLabelDef), PANEL_MEMBER(MFormationUserInfo, m_pLabelAtkAdd),
    PANEL_MEMBER(MFormationUserInfo, m_pLabelDefAdd), PANEL_MEMBER(MFormationUserInfo, m_pLabelDefence),
    PANEL_MEMBER(MFormationUserInfo, m_pLabelPower), PANEL_MEMBER(MFormationUserInfo, m_pLabelIntelligent),
    PANEL_MEMBER(MFormationUserInfo, m_pNodeSkills), PANEL_MEMBER(MFormationUserInfo, m_pLabelSkill1),
    PANEL_MEMBER(MFormationUserInfo, m_pLabelSkill2), PANEL_MEMBER(MFormationUserInfo, m_pLabelSkill3),
    PANEL_MEMBER(MFormationUserInfo, m_pLabelSkillTitle),
    PANEL_MEMBER(MFormationUserInfo, m_pButtonSkillRight), PANEL_MEMBER(MFormationUserInfo, m_pNodeSamuris),
    PANEL_MEMBER(MFormationUserInfo, m_pLabelSamuri1), PANEL_MEMBER(MFormationUserInfo, m_pLabelSamuri2),
    PANEL_MEMBER(MFormationUserInfo, m_pLabelSamuri3), PANEL_MEMBER(MFormationUserInfo, m_pSpriteAchieved),
    PANEL_MEMBER(MFormationUserInfo, m_pSpriteUp), PANEL_MEMBER(MFormationUserInfo, m_pSpriteDown),
    PANEL_MEMBER(MFormationUserInfo, m_pLevelText), PANEL_MEMBER(MFormationUserInfo, m_pMenuFormation),
    PANEL_MENU(MFormationUserInfo, "onButtonClose", onButtonClose),
    PANEL_MENU(MFormationUserInfo, "onButtonSamuriSelected", onButtonSamuriSelected),
    PANEL_MENU(MFormationUserInfo, "onButtonSkillRight", onButtonSkillRight),
    PANEL_MENU(MFormationUserInfo, "onButtonSamuriInfo", onButtonSamuriInfo))

MFormationUserInfo* MFormationUserInfo::create()
{
    return createPanelWithOwnInit<MFormationUserInfo>();
}

bool MFormationUserInfo::init()
{
    return NUIForm::init();
}

void MFormationUserInfo::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pVListFormation)
        m_pVListFormation->setKnobImage(nullptr);
}

// m_playerUuid and m_bTopPlayer must be set before the form enters the scene, because the request
// is built from them here. Entering again sends a new request.
void MFormationUserInfo::onSceneEnter()
{
    NUIForm::onSceneEnter();
    NetModule* net = NetModule::create(this, 0);
    const NetReplyHandler handler = NET_REPLY_HANDLER(MFormationUserInfo::onDetailResponse);
    // The form of the id picks the request: one without an underscore goes to
    // "player.player_detail", one with an underscore to "country.player_detail", which gets an
    // extra "1" for a top player. The final nullptr ends the variable argument list.
    if (m_playerUuid.find('_') == std::string::npos)
        net->addRequest(this, handler, "player.player_detail", m_playerUuid.c_str(), nullptr);
    else if (m_bTopPlayer)
        net->addRequest(this, handler, "country.player_detail", m_playerUuid.c_str(), "1", nullptr);
    else
        net->addRequest(this, handler, "country.player_detail", m_playerUuid.c_str(), nullptr);
    net->send();
    showLoadingOverlay(this, this, 1);
}

// All five members are stored before anything is built, since the list selects the leader and that
// already reads the samurai, corps and family data. The overlay is removed after success and
// failure alike, otherwise it would stay over the form.
void MFormationUserInfo::onDetailResponse(NetModule*, JsonValue& reply)
{
    ReplyStep step(reply);
    if (step.succeeded()) {
        const JsonValue& response = step.response();
        m_samuraiData = response["samurai"];
        m_itemData = response["item"];
        m_corpData = response["corp"];
        m_formationData = response["formation"];
        m_familyData = response["family"];
        buildFormationList();
        buildGrid();
        step.mergeBaseData();
    } else {
        step.showError(this);
    }
    removeLoadingOverlay(this);
    step.takeNews();
}

// Adds one row per formation in the reply, marks the one in use, then selects the leader and shows
// the skill page. The selection runs even when there is no list to fill.
void MFormationUserInfo::buildFormationList()
{
    if (m_pVListFormation) {
        m_pVListFormation->setClippingEnabled(true);
        const JsonValue& rows = data()->_formation["formation"]["base"];
        // The frames must be in the cache before the loop, which looks up each icon by name.
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable.plist");
        for (const auto& member : m_formationData.objectOrEmpty()) {
            const std::string& id = member.first;
            CCNode* row = loadCCBPanel("menu_form_formation_item.ccbi", this, library(), nullptr);
            if (!row)
                continue;
            setLabel(childOf(row, 2), localized(rowById(rows, id), "name"));
            m_pVListFormation->addItem(row);
            if (id == m_corpData["formation"].stringOrEmpty())
                show(childOf(row, 3), true);
            // The icon name is derived from the formation id: id "3" gives
            // "ui__formation__te3.png". If the cache has no such frame, the row keeps the icon
            // from its layout.
            const std::string frameName = "ui__formation__te" + id + ".png";
            if (CCSpriteFrame* frame =
                    CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(frameName.c_str()))
                if (CCSprite* icon = dynamic_cast<CCSprite*>(childOf(row, 1)))
                    icon->setDisplayFrame(frame);
        }
    }
    selectSamurai(m_corpData["leader"].stringOrEmpty());
    show(m_pVListFormation, true);
    show(m_pSpriteUp, true);
    show(m_pSpriteDown, true);
    show(m_pNodeSkills, true);
    show(m_pNodeFamily, false);
}

// Fills the nine cells in two steps: the corps data decides which samurai stands in a cell, then
// the formation row decides whether the cell is visible. A samurai in a position the formation
// does not use therefore stays hidden.
void MFormationUserInfo::buildGrid()
{
    if (!m_pMenuFormation)
        return;
    const std::string formation = m_corpData["formation"].stringOrEmpty();
    // The value stored under the formation's id is its learned level, which limits how many of its
    // positions are open.
    const int learned = numberOf(m_formationData[formation]);
    const JsonValue& row = rowById(data()->_formation["formation"]["base"], formation);
    for (int f = 1; f <= 9; ++f) {
        // Positions count from 1 but the cells' tags from 0, so position 5 is the cell with tag 4.
        CCMenuItem* cell = dynamic_cast<CCMenuItem*>(m_pMenuFormation->getChildByTag(f - 1));
        if (!cell)
            continue;
        // Each cell is reset first, so that a rebuild leaves no old portrait or samurai key
        // behind.
        cell->setVisible(false);
        cell->setEnabled(false);
        cell->removeChildByTag(kSamuraiPanelTag, true);
        cell->setUserObject(nullptr);
        CCNode* item = loadCCBPanel("menu_form_samuri_item.ccbi", this, library(), nullptr);
        const std::string key = m_corpData[std::to_string(f)].stringOrEmpty();
        // A position can be empty, "0", or name a samurai the reply did not include; such a cell
        // gets no portrait and no key.
        if (item && isSet(key) && m_samuraiData.hasMember(key)) {
            item->setVisible(true);
            const JsonValue& record = m_samuraiData[key];
            // The sprite is created just to load the downloaded picture; its frame is then put on
            // the sprite the layout already placed.
            if (CCSprite* portrait = CCSprite::create(
                    getDownloadPath("char/isa" + record["sid"].stringOrEmpty() + ".png").c_str()))
                if (CCSprite* target = dynamic_cast<CCSprite*>(childOf(item, 0)))
                    target->setDisplayFrame(portrait->displayFrame());
            show(childOf(item, 2), key == m_corpData["leader"].stringOrEmpty());
            setLabel(childOf(item, 1), "Lv." + std::to_string(record["lv"].intOrZero()));
            item->setPosition(ccp(0, 0));
            cell->addChild(item, 0, kSamuraiPanelTag);
            cell->setEnabled(true);
            // onButtonSamuriSelected reads this key back to learn which samurai was tapped.
            cell->setUserObject(CCString::create(key));
        }
        // Columns b1 to b7 hold the positions the formation uses, in the order they are learned.
        // With b3 equal to 5 and a learned level of 2, cell 5 is shown but disabled, even if a
        // samurai stands there.
        for (int j = 1; j <= 7; ++j) {
            if (numberOf(row["b" + std::to_string(j)]) != f)
                continue;
            cell->setVisible(true);
            if (j > learned)
                cell->setEnabled(false);
        }
    }
}

// Gives the progress from this level's threshold to the next, both scaled by the samurai's growth.
// With scaled thresholds of 100 and 300, 150 experience gives 50 / 200 = 0.25, and 80 would be
// negative and is held at 0.
float MFormationUserInfo::experienceShare(int exp, float growth, int level)
{
    const float current = growth * static_cast<float>(getSamuraiNeedExp(level));
    const float next = growth * static_cast<float>(getSamuraiNeedExp(level + 1));
    // Equal or falling thresholds would mean dividing by zero or a negative span, so the bar
    // counts as full. A growth of 0 ends up here, since both thresholds are then 0.
    if (next <= current)
        return 1.0f;
    const float share = (static_cast<float>(exp) - current) / (next - current);
    return share < 0.0f ? 0.0f : share;
}

// Shows one of the samurai's numbered skills, or hides the label if the slot is unset. A skill
// unlocking at level 20 is grey at level 19 and black from level 20.
void MFormationUserInfo::fillSkillLabel(CCLabelTTF* label, const JsonValue& row, int index, int level)
{
    const std::string id = row["Skill" + std::to_string(index)].stringOrEmpty();
    if (id.empty() || id == "0") {
        show(label, false);
        return;
    }
    show(label, true);
    setLabel(label, skillName(id));
    const int unlock = numberOf(row["Skill" + std::to_string(index) + "UnlockLevel"]);
    colour(label, unlock > level ? kInactive : kActive);
}

// Refreshes everything that depends on the chosen samurai and goes back to the first skill page.
// The key is one from the reply's samurai data, not a base table id; the record's "sid" leads to
// the base row.
void MFormationUserInfo::selectSamurai(const std::string& key)
{
    setSelectedSamurai(key);
    const JsonValue& record = m_samuraiData[key];
    const JsonValue& row = samuraiBaseRow(record["sid"].stringOrEmpty());
    const int level = record["lv"].intOrZero();
    setLabel(m_pLabelLevel, std::to_string(level));
    setLabel(m_pLabelName, localized(row, "Name"));
    setLabel(m_pLabelDefence, std::to_string(record["led"].intOrZero()));
    setLabel(m_pLabelPower, std::to_string(record["pow"].intOrZero()));
    setLabel(m_pLabelIntelligent, std::to_string(record["int"].intOrZero()));

    if (m_pLayerExp) {
        m_pLayerExp->setClippingEnabled(true);
        CCNode* bar = m_pLayerExp->getChildByTag(0);
        if (bar) {
            // A negative width means not measured yet. The bar's full width is taken once and
            // kept, and later selections scale from it.
            if (m_fullExpWidth < 0.0f)
                m_fullExpWidth = bar->getContentSize().width;
            const float growth = static_cast<float>(std::atof(row["ExpAdd"].stringOrEmpty().c_str()));
            const float width = m_fullExpWidth * experienceShare(record["exp"].intOrZero(), growth, level);
            const int height = static_cast<int>(bar->getContentSize().height);
            // The clipping layer around the bar is resized, not the bar, so the bar is cut off at
            // the right length. A full width of 200 and a share of 0.25 leave 50 visible.
            m_pLayerExp->setContentSize(CCSize(
                static_cast<float>(static_cast<int>(width)), static_cast<float>(height < 0 ? 0 : height)));
        }
    }

    fillSkillLabel(m_pLabelSkill1, row, 1, level);
    fillSkillLabel(m_pLabelSkill2, row, 2, level);
    fillSkillLabel(m_pLabelSkill3, row, 3, level);
    m_skillPage = 0;
    setLabel(m_pLabelSkillTitle, getLocalizedString("skill_title001"));

    int bonusAtk = 0;
    int bonusDef = 0;
    // The family mark adds attack and defence on top of the samurai's own values. Its row in the
    // mark list names the JSON file holding the per-level bonuses, which is read again at each
    // selection.
    if (hasFamily()) {
        const auto first = firstFamily(m_familyData);
        if (first.second) {
            const JsonValue& entry = *first.second;
            const JsonValue& markRows = data()->_markList["base"]["mark"];
            const JsonValue& mark = rowById(markRows, entry["family_mark_id"].stringOrEmpty());
            JsonValue levels;
            DatModule::readJsonFile(
                getDownloadPath("json/" + mark["link"].stringOrEmpty() + ".json"), levels);
            const JsonValue& rows = static_cast<const JsonValue&>(levels)["base"]["base"];
            const int markLevel = numberOf(entry["level"]);
            // Mark levels start at 1 and the rows at 0, so level 3 reads row 2. A level outside
            // the table leaves both bonuses at 0.
            if (markLevel >= 1 && markLevel <= static_cast<int>(rows.arrayOrEmpty().size())) {
                bonusAtk = numberOf(rows[static_cast<size_t>(markLevel - 1)]["ubatk"]);
                bonusDef = numberOf(rows[static_cast<size_t>(markLevel - 1)]["ubdef"]);
            }
        }
        show(m_pButtonSkillRight, true);
    } else {
        // Without a family the button has a page to turn to only if the samurai has a fourth
        // skill.
        show(m_pButtonSkillRight, isSet(row["Skill4"].stringOrEmpty()));
    }
    const int atk = getTroopBaseAtk(record);
    const int def = getTroopBaseDef(record);
    setLabel(m_pLabelAtk, std::to_string(atk));
    setLabel(m_pLabelDef, std::to_string(def));
    // The first figure is the troop's base value and the one in brackets is the full total, not
    // the increase: a base of 100, 40 from other sources and a mark bonus of 10 show "(150)".
    setLabel(m_pLabelAtkAdd, "(" + std::to_string(atk + getAtkWithoutTroop(record) + bonusAtk) + ")");
    setLabel(m_pLabelDefAdd, "(" + std::to_string(def + getDefWithoutTroop(record) + bonusDef) + ")");
    const JsonValue& soldiers = data()->_soldierBase;
    setLabel(
        m_pLabelTrooper, localized(rowById(soldiers["base"]["base"], record["tid"].stringOrEmpty()), "Name"));
}

// Null and an empty string both mean no family. An object without entries still counts as one;
// showFamilyPage then shows its empty state.
bool MFormationUserInfo::hasFamily() const
{
    if (m_familyData.holdsNull())
        return false;
    if (m_familyData.holdsString() && m_familyData.stringOrEmpty().empty())
        return false;
    return true;
}

// Decides whether the fourth skill is in effect: the selected samurai must stand in the corps, and
// so must each partner its base row names. Unset partner columns are skipped, so Sid1 "12", Sid2
// "0" and Sid3 "30" require just 12 and 30.
bool MFormationUserInfo::comboActive(const JsonValue& row) const
{
    bool placed = false;
    for (int i = 0; i <= 9; ++i)
        if (m_corpData[std::to_string(i)].stringOrEmpty() == m_selectedSamurai)
            placed = true;
    if (!placed)
        return false;
    for (int i = 1; i <= 3; ++i) {
        const std::string sid = row["Sid" + std::to_string(i)].stringOrEmpty();
        if (sid.empty() || sid == "0")
            continue;
        bool found = false;
        // Corps slots hold samurai keys while the partner columns hold base ids, so each key is
        // translated through its record's "sid" before comparing.
        for (int j = 0; j <= 9 && !found; ++j) {
            const std::string key = m_corpData[std::to_string(j)].stringOrEmpty();
            found = !key.empty() && m_samuraiData.hasMember(key) &&
                m_samuraiData[key]["sid"].stringOrEmpty() == sid;
        }
        if (!found)
            return false;
    }
    return true;
}

// Restores the first page after the other pages have hidden or reused its nodes.
void MFormationUserInfo::showOwnSkillsPage()
{
    const JsonValue& record = m_samuraiData[m_selectedSamurai];
    const JsonValue& row = samuraiBaseRow(record["sid"].stringOrEmpty());
    show(m_pVListFormation, true);
    show(m_pSpriteUp, true);
    show(m_pSpriteDown, true);
    show(m_pNodeSkills, true);
    show(m_pNodeFamily, false);
    show(m_pNodeSamuris, false);
    setLabel(m_pLabelSkillTitle, getLocalizedString("skill_title001"));
    // The first label is filled again because the combo page puts the fourth skill's name and
    // colour on it. The other two were merely hidden and still carry what selectSamurai wrote, so
    // showing them is enough.
    fillSkillLabel(m_pLabelSkill1, row, 1, record["lv"].intOrZero());
    if (isSet(row["Skill2"].stringOrEmpty()))
        show(m_pLabelSkill2, true);
    if (isSet(row["Skill3"].stringOrEmpty()))
        show(m_pLabelSkill3, true);
}

// Borrows the first skill label for the fourth skill and hides the other two.
void MFormationUserInfo::showComboSkillPage()
{
    const JsonValue& row = samuraiBaseRow(m_samuraiData[m_selectedSamurai]["sid"].stringOrEmpty());
    show(m_pVListFormation, true);
    show(m_pSpriteUp, true);
    show(m_pSpriteDown, true);
    show(m_pNodeSkills, true);
    show(m_pNodeFamily, false);
    show(m_pNodeSamuris, false);
    setLabel(m_pLabelSkill1, skillName(row["Skill4"].stringOrEmpty()));
    show(m_pLabelSkill1, true);
    show(m_pLabelSkill2, false);
    show(m_pLabelSkill3, false);
    // Unlike the first three skills, this one is coloured by who stands in the corps, not by an
    // unlock level.
    colour(m_pLabelSkill1, comboActive(row) ? kActive : kInactive);
}

// Swaps the formation list and skill lines for the family node and its three samurai names.
void MFormationUserInfo::showFamilyPage()
{
    show(m_pVListFormation, false);
    show(m_pSpriteUp, false);
    show(m_pSpriteDown, false);
    show(m_pNodeSkills, false);
    show(m_pNodeFamily, true);
    show(m_pNodeSamuris, true);
    const auto first = firstFamily(m_familyData);
    // With no family entry, child 7 replaces children 0 to 6, and the mark's details are not
    // looked up.
    if (first.first.empty() || !first.second) {
        for (int i = 0; i <= 6; ++i)
            show(childOf(m_pNodeFamily, i), false);
        show(childOf(m_pNodeFamily, 7), true);
        return;
    }
    const JsonValue& entry = *first.second;
    const std::string mark = entry["family_mark_id"].stringOrEmpty();
    const int level = numberOf(entry["level"]);
    const std::string image = getFamilyMarkImage(mark, level);
    if (!image.empty())
        if (CCSprite* picture = CCSprite::create(getDownloadPath("item/" + image).c_str()))
            if (CCSprite* target = dynamic_cast<CCSprite*>(childOf(m_pNodeFamily, 1)))
                target->setDisplayFrame(picture->displayFrame());
    const JsonValue& markRow = rowById(data()->_markList["base"]["mark"], mark);
    setLabel(childOf(m_pNodeFamily, 3), localized(markRow, "name"));
    setLabel(childOf(m_pNodeFamily, 4), "Lv. " + std::to_string(level));
    std::string names[3];
    bool has[3] = {false, false, false};
    getFamilyMarkSamuraiNames(mark, names[0], names[1], names[2]);
    checkFamilyMarkSamurai(mark, has[0], has[1], has[2]);
    std::string description, skill1, skill1Text, skill2, skill2Text;
    // The call fills all five strings, but this page displays just the second skill's name and
    // text.
    getFamilyMarkLevelInfo(mark, level, description, skill1, skill1Text, skill2, skill2Text);
    // The achieved sign needs all three of the mark's samurai; the names below are coloured one by
    // one, so a partial set shows which are missing.
    show(m_pSpriteAchieved, has[0] && has[1] && has[2]);
    setLabel(childOf(m_pNodeFamily, 5), skill2);
    setLabel(childOf(m_pNodeFamily, 6), skill2Text);
    CCLabelTTF* labels[3] = {m_pLabelSamuri1, m_pLabelSamuri2, m_pLabelSamuri3};
    for (int i = 0; i < 3; ++i) {
        setLabel(labels[i], names[i]);
        colour(labels[i], has[i] ? kActive : kInactive);
    }
}

void MFormationUserInfo::onButtonClose(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}

void MFormationUserInfo::onButtonSamuriSelected(CCObject* sender)
{
    playClickSound();
    CCNode* cell = dynamic_cast<CCNode*>(sender);
    // A cell without a samurai has no user object, so the cast gives null and the selection stays
    // as it was.
    CCString* key = cell ? dynamic_cast<CCString*>(cell->getUserObject()) : nullptr;
    if (key)
        selectSamurai(key->getCString());
}

// Steps to the next page that exists for the selected samurai. With both a fourth skill and a
// family the order is own skills, combo, family, then own skills again; with one of them, page 1
// is that page and the next press returns to own skills. So m_skillPage 1 can mean either combo or
// family.
void MFormationUserInfo::onButtonSkillRight(CCObject*)
{
    const JsonValue& row = samuraiBaseRow(m_samuraiData[m_selectedSamurai]["sid"].stringOrEmpty());
    const bool combo = isSet(row["Skill4"].stringOrEmpty());
    const bool family = hasFamily();
    setLabel(m_pLabelSkillTitle, getLocalizedString("skill_title002"));
    if (m_skillPage == 0) {
        if (combo) {
            showComboSkillPage();
            m_skillPage = 1;
        } else if (family) {
            showFamilyPage();
            m_skillPage = 1;
        } else {
            m_skillPage = 0;
        }
    } else if (m_skillPage == 1 && combo && family) {
        showFamilyPage();
        m_skillPage = 2;
    } else {
        showOwnSkillsPage();
        m_skillPage = 0;
    }
}

// Opens the detailed samurai panel beside this form, under the same parent, for the current
// selection. Nothing changes if the form has no parent or the panel cannot be loaded.
void MFormationUserInfo::onButtonSamuriInfo(CCObject*)
{
    playClickSound();
    CCNode* parent = getParent();
    if (!parent)
        return;
    // The panel's class has to be known to the library before its layout is loaded.
    registerPanelLoader(library(), "MSamuriUserInfo");
    CCNode* panel = loadCCBPanel("menu_info_userinfo.ccbi", parent, library(), nullptr);
    if (!panel)
        return;
    centerPanel(panel);
    // The four data sets are handed over before the panel is added and asked to show the samurai,
    // so that they are in place when it looks the samurai up.
    SamuraiLink& samurai = SamuraiLinks::get();
    samurai.setUserInfoSamuraiData(panel, m_samuraiData);
    samurai.setUserInfoItemData(panel, m_itemData);
    samurai.setUserInfoFamilyData(panel, m_familyData);
    samurai.setUserInfoCorpData(panel, m_corpData);
    // Entering builds the panel's equipment strip, which showing fills.
    parent->addChild(panel, kSamuraiPanelTag, kSamuraiPanelTag);
    const bool shown = samurai.showUserInfoSamurai(panel, m_selectedSamurai);
    samurai.setUserInfoParentForm(panel, this);
    // The form hides only behind a panel that will show it again.
    if (shown)
        setVisible(false);
}
