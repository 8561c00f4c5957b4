// The formation panel's details of the samurai picked: his figures, his
// skills' and combinations' pages, and his family.
#include "game/samurai/lineup/MHqFormation.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/render/ccTypes.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGMenu.h"
#include "game/ui/lists/HGUILayer.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace samuraipanels;

namespace {

// A skill column holds a skill id; "0" (or nothing) means no skill.
bool hasSkill(const std::string& id)
{
    return !id.empty() && id != "0";
}

// Black stands for a condition that is met and grey for one that is not: a level reached, a
// combination complete or a family samurai present.
void setColour(CCLabelTTF* label, bool black)
{
    if (label)
        label->setColor(black ? ccc3(0, 0, 0) : ccc3(128, 128, 128));
}

}  // namespace

// Works on one numbered column pair: column 2 reads "Skill2" and "Skill2UnlockLevel". The row
// passed in must be that of _curSamuriKey, because the level compared with it is read from that
// samurai.
void MHqFormation::paintSkillLabel(CCLabelTTF* label, const JsonValue& row, int column)
{
    if (!label)
        return;
    const std::string number = std::to_string(column);
    const std::string skill = row["Skill" + number].stringOrEmpty();
    if (!hasSkill(skill)) {
        // The label is only hidden and keeps its old text, so showing it again requires a skill to
        // be there.
        label->setVisible(false);
        return;
    }
    label->setVisible(true);
    label->setString(localized(rowOf(skillRows(), skill), "SkillName").c_str());
    // An empty unlock column becomes 0, which makes the skill count as unlocked from the start.
    const int unlock = std::atoi(row["Skill" + number + "UnlockLevel"].stringOrEmpty().c_str());
    const int level = player()["samuri"][_curSamuriKey]["lv"].intOrZero();
    // The unlock level itself is enough: with 10 in the table, level 9 paints the name grey and
    // level 10 black.
    setColour(label, level >= unlock);
}

// Fills the detail area from the player's data, not the working copy, so the figures do not depend
// on unsaved edits.
void MHqFormation::showSamuraiDetails(const std::string& key)
{
    // Has to be set before the labels are painted, since paintSkillLabel takes the samurai's level
    // through this key.
    _curSamuriKey = key;
    _skillPage = 0;
    setLabel(m_pLabelSkillTitle, getLocalizedString("skill_title001"));
    const JsonValue& record = player()["samuri"][key];
    if (record.holdsNull()) {
        // A key that names no samurai leaves the area empty.
        for (CCLabelTTF* label :
            {m_pLabelLevel, m_pLabelName, m_pLabelDefence, m_pLabelPower, m_pLabelIntelligent, m_pLabelAtk,
                m_pLabelDef, m_pLabelAtkAdd, m_pLabelDefAdd, m_pLabelTrooper})
            setLabel(label, "");
        for (CCLabelTTF* label : {m_pLabelSkill1, m_pLabelSkill2, m_pLabelSkill3})
            showNode(label, false);
        showNode(m_pButtonSkillRight, false);
        if (m_pLayerExp) {
            m_pLayerExp->setClippingEnabled(true);
            CCNode* bar = m_pLayerExp->getChildByTag(0);
            // The layer clips its bar, so a width of 0 hides the experience entirely while the
            // height stays that of the bar, cut to whole units.
            m_pLayerExp->setContentSize(
                CCSize(0, bar ? static_cast<float>(static_cast<int>(bar->getContentSize().height)) : 0));
        }
        return;
    }
    const JsonValue& row = rowOf(samuraiRows(), record["sid"].stringOrEmpty());
    const int level = record["lv"].intOrZero();
    setLabel(m_pLabelLevel, std::to_string(level));
    setLabel(m_pLabelName, localized(row, "Name"));
    setLabel(m_pLabelDefence, std::to_string(record["led"].intOrZero()));
    setLabel(m_pLabelPower, std::to_string(record["pow"].intOrZero()));
    setLabel(m_pLabelIntelligent, std::to_string(record["int"].intOrZero()));

    if (m_pLayerExp) {
        m_pLayerExp->setClippingEnabled(true);
        if (CCNode* bar = m_pLayerExp->getChildByTag(0)) {
            const CCSize barSize = bar->getContentSize();
            // The bar is never scaled. The layer around it is made as wide as the part to be seen,
            // and clipping cuts off the rest.
            const int shown =
                experienceBarWidth(barSize.width, experienceFactor(row), level, record["exp"].intOrZero());
            const int height = static_cast<int>(barSize.height);
            m_pLayerExp->setContentSize(
                CCSize(static_cast<float>(shown), static_cast<float>(height < 0 ? 0 : height)));
        }
    }

    paintSkillLabel(m_pLabelSkill1, row, 1);
    paintSkillLabel(m_pLabelSkill2, row, 2);
    paintSkillLabel(m_pLabelSkill3, row, 3);

    // The plain labels show the troop's share alone and the bracketed ones the total. With a troop
    // attack of 100, 40 from the samurai and a crest bonus of 5, they read "100" and "(145)".
    const int troopAttack = getTroopBaseAtk(key);
    const int attack = getAtkWithoutTroop(key);
    const int troopDefence = getTroopBaseDef(key);
    const int defence = getDefWithoutTroop(key);
    const CrestBonus bonus = crestBonus();
    const int bonusAttack = bonus.attack;
    const int bonusDefence = bonus.defence;
    // The button is offered only when there is a page to turn to: a family mark in use, which
    // holds for any samurai, or a combination skill in this samurai's "Skill4".
    if (!player()["use_family_mark"].stringOrEmpty().empty()) {
        showNode(m_pButtonSkillRight, true);
    } else {
        showNode(m_pButtonSkillRight, hasSkill(row["Skill4"].stringOrEmpty()));
    }
    setLabel(m_pLabelAtk, std::to_string(troopAttack));
    setLabel(m_pLabelDef, std::to_string(troopDefence));
    setLabel(m_pLabelAtkAdd, "(" + std::to_string(troopAttack + attack + bonusAttack) + ")");
    setLabel(m_pLabelDefAdd, "(" + std::to_string(troopDefence + defence + bonusDefence) + ")");
    const JsonValue& soldiers = DatModule::sharedDatModule()->_soldierBase;
    setLabel(
        m_pLabelTrooper, localized(rowOf(soldiers["base"]["base"], record["tid"].stringOrEmpty()), "Name"));
}

// Steps through the pages that exist for this samurai. With a combination and a mark the order is
// 0, 1, 2 and back to 0; with only one of them it is 0, 1, 0. Page 1 is therefore the combination
// when there is one and the family otherwise.
void MHqFormation::onButtonSkillRight(CCObject*)
{
    // Set before the switch, because showSkillsPage puts the first title back when the round ends
    // there.
    setLabel(m_pLabelSkillTitle, getLocalizedString("skill_title002"));
    const JsonValue& row = samuraiRowOfKey(_curSamuriKey);
    const bool combination = hasSkill(row["Skill4"].stringOrEmpty());
    const bool hasMark = !player()["use_family_mark"].stringOrEmpty().empty();
    switch (_skillPage) {
    case 0:
        if (combination)
            showCombinationPage();
        else if (hasMark)
            showFamilyPage(1);
        break;
    case 1:
        // Both conditions are needed: without a combination, page 1 was already the family page,
        // and without a mark there is no third page.
        if (combination && hasMark)
            showFamilyPage(2);
        else
            showSkillsPage();
        break;
    default:
        showSkillsPage();
        break;
    }
}

void MHqFormation::showSkillsPage()
{
    _skillPage = 0;
    for (CCNode* node : {static_cast<CCNode*>(m_pVListFormation), static_cast<CCNode*>(m_pSpriteUp),
             static_cast<CCNode*>(m_pSpriteDown), m_pNodeSkills})
        showNode(node, true);
    showNode(m_pNodeFamily, false);
    showNode(m_pNodeSamuris, false);
    setLabel(m_pLabelSkillTitle, getLocalizedString("skill_title001"));
    const JsonValue& row = samuraiRowOfKey(_curSamuriKey);
    // The combination page borrows the first label for its own name and colour, so it is painted
    // in full. The other two were merely hidden and still hold what showSamuraiDetails painted, so
    // showing them is enough.
    paintSkillLabel(m_pLabelSkill1, row, 1);
    showNode(m_pLabelSkill2, hasSkill(row["Skill2"].stringOrEmpty()));
    showNode(m_pLabelSkill3, hasSkill(row["Skill3"].stringOrEmpty()));
}

// Uses the same nodes as the skills page, with the first label naming the skill of "Skill4" and
// the other two hidden.
void MHqFormation::showCombinationPage()
{
    _skillPage = 1;
    for (CCNode* node : {static_cast<CCNode*>(m_pVListFormation), static_cast<CCNode*>(m_pSpriteUp),
             static_cast<CCNode*>(m_pSpriteDown), m_pNodeSkills})
        showNode(node, true);
    showNode(m_pNodeFamily, false);
    showNode(m_pNodeSamuris, false);
    const JsonValue& row = samuraiRowOfKey(_curSamuriKey);
    if (m_pLabelSkill1) {
        m_pLabelSkill1->setString(
            localized(rowOf(skillRows(), row["Skill4"].stringOrEmpty()), "SkillName").c_str());
        m_pLabelSkill1->setVisible(true);
    }
    showNode(m_pLabelSkill2, false);
    showNode(m_pLabelSkill3, false);

    // Complete only over the saved lineup: the samurai itself stands in it,
    // and so does a samurai of each partner's row.
    const JsonValue& corp = serverCorp();
    const JsonValue& samuri = player()["samuri"];
    // Tries each samurai standing in the saved lineup against a test on its key. Null members are
    // passed over, so an unset position cannot match.
    auto inLineup = [&](auto matches) {
        for (int position = 0; position <= kPositions; ++position) {
            const JsonValue& held = corp[std::to_string(position)];
            if (!held.holdsNull() && matches(held.stringOrEmpty()))
                return true;
        }
        return false;
    };
    bool complete = inLineup([&](const std::string& key) { return key == _curSamuriKey; });
    // An empty column or "0" asks for no partner. With "31", "0" and "" the combination needs only
    // this samurai and one whose "sid" is "31".
    for (const char* column : {"Sid1", "Sid2", "Sid3"}) {
        const std::string partner = row[column].stringOrEmpty();
        if (!hasSkill(partner))
            continue;
        // Partners are matched by kind, not by key, so any of the player's samurai with that "sid"
        // will do.
        complete = complete &&
            inLineup([&](const std::string& key) { return samuri[key]["sid"].stringOrEmpty() == partner; });
    }
    setColour(m_pLabelSkill1, complete);
}

// The page number is passed in because the family is page 1 or 2 depending on whether a
// combination page comes before it, and onButtonSkillRight needs the right one to find the next
// step.
void MHqFormation::showFamilyPage(int page)
{
    _skillPage = page;
    for (CCNode* node : {static_cast<CCNode*>(m_pVListFormation), static_cast<CCNode*>(m_pSpriteUp),
             static_cast<CCNode*>(m_pSpriteDown), m_pNodeSkills})
        showNode(node, false);
    showNode(m_pNodeFamily, true);
    showNode(m_pNodeSamuris, true);
    const JsonValue& me = player();
    const std::string family = me["use_family_mark"].stringOrEmpty();
    // The nodes are already switched by now; without a family mark in use their contents are left
    // untouched.
    if (me["family"].holdsNull() || family.empty())
        return;
    // Two ids are involved: "use_family_mark" selects the player's own entry, and that entry's
    // "family_mark_id" selects the row of the mark table. The level belongs to the player's entry.
    const JsonValue& entry = me["family"][family];
    const std::string mark = entry["family_mark_id"].stringOrEmpty();
    const int level = entry["level"].intOrZero();
    if (m_pNodeFamily) {
        setFrame(m_pNodeFamily->getChildByTag(1),
            frameOfFile(getDownloadPath("item/" + getFamilyMarkImage(mark, level))));
        const JsonValue& marks = DatModule::sharedDatModule()->_markList;
        setLabel(m_pNodeFamily->getChildByTag(3), localized(rowOf(marks["base"]["mark"], mark), "name"));
        setLabel(m_pNodeFamily->getChildByTag(4), "Lv. " + std::to_string(level));
    }
    std::string names[3];
    bool present[3] = {false, false, false};
    getFamilyMarkSamuraiNames(mark, names[0], names[1], names[2]);
    checkFamilyMarkSamurai(mark, present[0], present[1], present[2]);
    // Names, presence flags and labels run in parallel, so index 1 is the second samurai in all
    // three. Changing the order of one means changing the others.
    CCLabelTTF* labels[3] = {m_pLabelSamuri1, m_pLabelSamuri2, m_pLabelSamuri3};
    for (int i = 0; i < 3; ++i) {
        setLabel(labels[i], names[i]);
        setColour(labels[i], present[i]);
    }
    // The achieved mark takes all three samurai; two of three leave it hidden.
    showNode(m_pSpriteAchieved, present[0] && present[1] && present[2]);
    std::string description, firstName, firstDescription, secondName, secondDescription;
    // The lookup fills five texts, of which only the second name and its description are shown. If
    // it finds nothing, both labels keep their former text.
    if (getFamilyMarkLevelInfo(
            mark, level, description, firstName, firstDescription, secondName, secondDescription) &&
        m_pNodeFamily) {
        setLabel(m_pNodeFamily->getChildByTag(5), secondName);
        setLabel(m_pNodeFamily->getChildByTag(6), secondDescription);
    }
}
