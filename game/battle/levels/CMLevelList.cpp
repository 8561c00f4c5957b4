/*
 * Shows the enterable levels in two tabs and opens the level scene for the chosen row. Switching
 * tabs refills the list with empty placeholders of the row's size, and each loads its real row
 * when the list shows it. While a row is built, its current time window is worked out and the
 * window's end is written to the stage table as "estimated", which a one-second timer reads back
 * for the countdown. The status node's user object, "yes" or "no", carries the open state to the
 * tap handlers. The table in use follows m_listType, so the type must be set before rows are read.
 */
#include "game/battle/levels/CMLevelList.h"

#include <cstdlib>
#include <cstring>

#include "engine/base/CCArray.h"
#include "engine/base/CCClock.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCProgressTimer.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "game/battle/levels/LevelTimes.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/device/SndModule.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/scenes/TransitionScene.h"
#include "game/ui/text/LabelText.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

const char* const kRowLayout = "menu_level_list_item.ccbi";
constexpr float kCountdownInterval = 1.0f;
// 7 * 24 * 3600, the same week that buildEventMark divides by as a double.
constexpr long long kWeekSeconds = 604800;

// Takes a null node, so lookups can be nested, as in rowButton, and a gap anywhere ends in null.
CCNode* childOf(CCNode* node, int tag)
{
    return node ? node->getChildByTag(tag) : nullptr;
}

std::string textOf(CCNode* node)
{
    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(node);
    return label && label->getString() ? label->getString() : std::string();
}

// Empty for a null node or a user object that is not a string; a status node never given a state
// therefore does not count as "no".
std::string userText(CCNode* node)
{
    CCString* text = node ? dynamic_cast<CCString*>(node->getUserObject()) : nullptr;
    return text ? text->getCString() : std::string();
}

// The row a placeholder holds once it has been built, or null.
CCNode* rowOf(CCNode* placeholder)
{
    CCArray* children = placeholder ? placeholder->getChildren() : nullptr;
    return children && children->count() > 0 ? static_cast<CCNode*>(children->objectAtIndex(0)) : nullptr;
}

// Visits the placeholders in container order until `visit` returns false. Those whose row is not
// built yet are visited too, so rowOf can give null inside the visitor.
template <class Visit> void forEachPlaceholder(HGVList* list, Visit visit)
{
    CCNode* container = list ? list->getContainer() : nullptr;
    CCArray* children = container ? container->getChildren() : nullptr;
    if (!children)
        return;
    for (unsigned int i = 0; i < children->count(); ++i)
        if (!visit(static_cast<CCNode*>(children->objectAtIndex(i))))
            return;
}

// A white copy of the label drawn over it, which the countdown refresh
// keeps in step with the label.
void addWhiteCopy(CCNode* node, float fontSize)
{
    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(node);
    if (!label)
        return;
    // A second call on the same label replaces the copy instead of stacking another.
    if (CCNode* old = label->getChildByTag(CMLevelList::kTagWhiteCopy))
        label->removeChild(old, true);
    CCLabelTTF* copy = CCLabelTTF::create(textOf(label).c_str(), "Helvetica-Bold", fontSize);
    if (!copy)
        return;
    copy->setColor(ccc3(255, 255, 255));
    copy->setAnchorPoint(ccp(0, 0.5f));
    // One point left of and above the label's lower left corner, so the label shows from under the
    // copy like a shadow. A copy 24 high is centred at y 13 and spans 1 to 25.
    copy->setPosition(ccp(-1, copy->getContentSize().height / 2 + 1));
    label->addChild(copy, 1, CMLevelList::kTagWhiteCopy);
}

// The state goes into the user object, where the tap handlers read it. A null `text` keeps the
// wording the layout gave the label.
void setStatus(CCNode* row, const char* state, const std::string* text)
{
    CCNode* status = childOf(row, CMLevelList::kTagStatus);
    if (!status)
        return;
    status->setUserObject(CCString::create(state));
    status->setVisible(true);
    if (text)
        setLabel(status, *text);
}

void closeRow(CCNode* row, const std::string& text)
{
    setStatus(row, "no", &text);
}

void openRow(CCNode* row)
{
    setStatus(row, "yes", nullptr);
    addWhiteCopy(childOf(row, CMLevelList::kTagStatus), 24);
}

// The countdown label of an open row: when the window's end is still ahead
// on the server clock the refresh fills it; otherwise it reads zero.
void showCountdown(CCNode* row, long long end)
{
    CCNode* countdown = childOf(row, CMLevelList::kTagCountdown);
    if (!countdown)
        return;
    if (getSecondsSinceServerTime(end) >= 0)
        setLabel(countdown, "00:00:00");
    countdown->setVisible(true);
    // Made after the text is set, because the copy takes its text from the label when it is
    // created.
    addWhiteCopy(countdown, 20);
}

}  // namespace

PANEL_BINDINGS(CMLevelList, PanelBinding, PANEL_MEMBER(CMLevelList, m_pMenu),
    PANEL_MEMBER(CMLevelList, m_pLevelList), PANEL_MEMBER(CMLevelList, m_pLabelLevelEnter),
    PANEL_MEMBER(CMLevelList, m_pLabelTypeNormal), PANEL_MEMBER(CMLevelList, m_pLabelTypeActivity),
    PANEL_MEMBER(CMLevelList, m_pButtonEnter), PANEL_MEMBER(CMLevelList, m_pButtonTypeNormal),
    PANEL_MEMBER(CMLevelList, m_pButtonTypeActivity),
    PANEL_MENU(CMLevelList, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(CMLevelList, "onButtonGotoLevel", onButtonGotoLevel),
    PANEL_MENU(CMLevelList, "onButtonSwitchToTypeNormal", onButtonSwitchToTypeNormal),
    PANEL_MENU(CMLevelList, "onButtonSwitchToTypeActivity", onButtonSwitchToTypeActivity))

std::vector<CCNode*> CMLevelList::builtRows() const
{
    std::vector<CCNode*> rows;
    forEachPlaceholder(m_pLevelList, [&rows](CCNode* placeholder) {
        if (CCNode* row = rowOf(placeholder))
            rows.push_back(row);
        return true;
    });
    return rows;
}

// Placeholders are tagged with their level id, so this finds a level whose row has not been built
// yet.
CCNode* CMLevelList::placeholderOfLevel(int level) const
{
    return m_pLevelList ? m_pLevelList->getContainer()->getChildByTag(level) : nullptr;
}

CCNode* CMLevelList::rowButton(CCNode* row)
{
    return childOf(childOf(row, kTagRowMenu), kTagRowButton);
}

// Selection has no field of its own: the visible mark is the only record of it, and a row not
// built yet cannot be selected.
bool CMLevelList::isRowSelected(CCNode* row)
{
    CCNode* mark = childOf(row, kTagSelected);
    return mark && mark->isVisible();
}

CMLevelList* CMLevelList::create()
{
    return createPanelWithOwnInit<CMLevelList>();
}

bool CMLevelList::init()
{
    return NUIForm::init();
}

void CMLevelList::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (!m_pLevelList)
        return;
    m_pLevelList->setClippingEnabled(true);
    m_pLevelList->setKnobImage(nullptr);
}

void CMLevelList::onSceneEnter()
{
    NUIForm::onSceneEnter();
    m_listType = kTypeNormal;
    // Set before switchType, which refuses a type above this count.
    m_typeCount = 2;
    switchType(kTypeNormal);
}

void CMLevelList::onSceneExit()
{
    NUIForm::onSceneExit();
    // The timer is started again by the rebuild that onSceneEnter triggers.
    unscheduleTimer(CC_TIMER_HANDLER(CMLevelList::updateCountdowns));
}

void CMLevelList::onButtonCloseForm(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}

void CMLevelList::onButtonSwitchToTypeNormal(CCObject*)
{
    switchType(kTypeNormal);
}

void CMLevelList::onButtonSwitchToTypeActivity(CCObject*)
{
    switchType(kTypeActivity);
}

void CMLevelList::switchType(int type)
{
    if (type < kTypeNormal || type > kTypeActivity || m_typeCount < type)
        return;
    // Must come before rebuildList, which picks its table and its filter by m_listType.
    m_listType = type;
    rebuildList();
    if (m_typeCount < 2)
        return;
    // The disabled tab is the type on show.
    if (m_pButtonTypeNormal)
        m_pButtonTypeNormal->setEnabled(type != kTypeNormal);
    if (m_pButtonTypeActivity)
        m_pButtonTypeActivity->setEnabled(type != kTypeActivity);
}

// Returns a reference into the shared data module, not a copy, so what a caller writes to a row
// stays there for later readers.
JsonValue& CMLevelList::stageRows()
{
    DatModule* data = DatModule::sharedDatModule();
    JsonValue& table = m_listType == kTypeActivity ? data->_eventStageList : data->_stageList;
    return table["base"]["base"];
}

std::string CMLevelList::defaultLevelId() const
{
    return std::to_string(CCUserDefault::sharedUserDefault()->getIntegerForKey("default_level_id", 1));
}

// The timer stops and both countdown vectors are emptied before anything else, because their
// indices belong to the table the previous list was built from.
void CMLevelList::rebuildList()
{
    unscheduleTimer(CC_TIMER_HANDLER(CMLevelList::updateCountdowns));
    m_countdownIndices.clear();
    m_countdownTags.clear();
    if (!m_pLevelList)
        return;
    m_pLevelList->removeAllItems();
    CCNode* container = m_pLevelList->getContainer();
    if (container)
        container->cleanup();

    const JsonValue rows = stageRows();
    const JsonValue& attacks = DatModule::sharedDatModule()->_userDataServer["instance_attack_list"];
    const bool normal = m_listType == kTypeNormal;

    // Every row has the size of the row layout; the layout itself is built
    // only when its row is first shown.
    CCSize rowSize;
    // Loaded only to be measured and never added to the list, so it goes with the autorelease
    // pool. If the layout cannot be read, the placeholders get a zero size.
    if (CCNode* sample = loadCCBPanel(kRowLayout, m_pLevelList, library(), nullptr)) {
        sample->cleanup();
        rowSize = sample->getContentSize();
    }

    std::string defaultId = defaultLevelId();
    if (normal && !attacks.hasMember(defaultId))
        defaultId = "1";

    const JsonBox::JsonArray& list = rows.arrayOrEmpty();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string id = list[i]["id"].stringOrEmpty();
        // The normal tab shows just the levels that have an entry in the player's attack list; the
        // activity tab takes each row of its table and leaves the open or closed verdict to
        // buildActivityState.
        if (normal && (id.empty() || !attacks.hasMember(id)))
            continue;
        HGListNode* placeholder = HGListNode::create();
        if (!placeholder)
            continue;
        placeholder->setContentSize(rowSize);
        placeholder->setShowCallback(this, CC_CALLFUNCN_HANDLER(CMLevelList::buildLevelItem));
        // The tag is the level id, by which rows are found; the user object is the index in the
        // unfiltered table. With ids 1, 2 and 3 and no attack entry for 2, level 3 is the second
        // placeholder but keeps index 2. Counting placeholders would give the wrong stage.
        placeholder->setTag(std::atoi(id.c_str()));
        placeholder->setUserObject(CCString::create(std::to_string(i)));
        m_pLevelList->addItem(placeholder);
        // Only the rows appended so far count: a long list starts with the
        // default row at the bottom of the view.
        if (id == defaultId && container && container->getChildrenCount() >= 4)
            container->setPositionY(placeholder->getPositionY() - 1);
    }
    scheduleTimer(CC_TIMER_HANDLER(CMLevelList::updateCountdowns), kCountdownInterval);
}

// Fills one placeholder when the list shows it: loads the row, its texts and icon, marks the
// default level, works out the progress and last the time state. The row becomes the placeholder's
// first child, which is where rowOf looks for it.
void CMLevelList::buildLevelItem(CCNode* placeholder)
{
    DatModule* data = DatModule::sharedDatModule();
    const JsonValue& events = data->_events;
    // Stays null when no event row has the id "2"; normal rows then get neither an event mark nor
    // a countdown entry.
    const JsonValue* eventRow = nullptr;
    for (const JsonValue& row : events["event"]["base"].arrayOrEmpty())
        if (row["id"].stringOrEmpty() == "2")
            eventRow = &row;

    // A null placeholder or missing text reads as index 0, which is why the placeholder is tested
    // along with the range.
    const int index = std::atoi(userText(placeholder).c_str());
    JsonValue& rows = stageRows();
    if (!placeholder || index < 0 || static_cast<std::size_t>(index) >= rows.size())
        return;
    // "estimated" is written straight into the data module's table: it
    // outlives the panel until the tables are read again.
    JsonValue& stage = rows[index];
    const std::string id = stage["id"].stringOrEmpty();

    CCNode* row = loadCCBPanel(kRowLayout, m_pLevelList, library(), nullptr);
    if (!row)
        return;
    placeholder->addChild(row);
    JsonValue level;
    DatModule::readJsonFile(getDownloadPath("level/" + id + "/data.json"), level);
    const JsonValue& enemies = static_cast<const JsonValue&>(level)["EnemyPosList"];
    const std::string suffix = data->getLanguageSuffix();

    setLabel(childOf(row, kTagName), static_cast<const JsonValue&>(stage)["name" + suffix].stringOrEmpty());
    setLabel(childOf(row, kTagDescription), enemies["desc" + suffix].stringOrEmpty());

    CCSprite* icon = CCSprite::create(getDownloadPath("level/" + id + "/icon.png").c_str());
    CCSprite* iconSlot = dynamic_cast<CCSprite*>(childOf(row, kTagIcon));
    // Only the frame is taken over, so the slot keeps the place the layout gave it.
    if (icon && iconSlot)
        iconSlot->setDisplayFrame(icon->displayFrame());

    if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(rowButton(row)))
        button->setHandler(this, CC_MENU_HANDLER(CMLevelList::onButtonLevelItem));
    // The row repeats the level id as its own tag, since enterRow and showClosedMessage are handed
    // the row and not the placeholder.
    row->setTag(std::atoi(id.c_str()));

    const JsonValue& attacks = static_cast<const JsonValue&>(data->_userDataServer)["instance_attack_list"];
    std::string defaultId = defaultLevelId();
    if (!attacks.hasMember(defaultId))
        defaultId = "1";
    if (id == defaultId) {
        showNode(childOf(row, kTagSelected), true);
        showNode(childOf(row, kTagSelectedGlow), true);
    }

    // Progress: positions cleared, and the perfect mark for three stars on each.
    const JsonBox::JsonArray& positions = enemies["EnemyPos"].arrayOrEmpty();
    const JsonValue& teams = attacks[id]["team_info"];
    int cleared = 0;
    long long stars = 0;
    for (const JsonValue& position : positions) {
        const JsonValue* team = teams.findMember(position["id"].stringOrEmpty());
        // A position without a team entry adds nothing here but still counts in `n`, so it holds
        // the percentage down.
        if (!team)
            continue;
        if ((*team)["status"].intOrZero() > 0)
            ++cleared;
        if ((*team)["star"].intOrZero() > 0)
            stars += (*team)["star"].intOrZero();
    }
    const long long n = static_cast<long long>(positions.size());
    // Rounded down: 2 of 3 positions cleared give 200 / 3 = 66. A level without positions reads
    // 100 and, as 0 stars equal 3 * 0, gets the perfect mark too. With 4 positions the mark takes
    // 12 stars.
    const int percent = n == 0 ? 100 : static_cast<int>(cleared * 100LL / n);
    if (stars == 3 * n)
        showNode(childOf(row, kTagPerfect), true);
    setLabel(childOf(row, kTagPercent), std::to_string(percent) + "%");
    CCSprite* barPicture = dynamic_cast<CCSprite*>(childOf(row, kTagBarPicture));
    CCNode* barHolder = childOf(row, kTagBarHolder);
    if (barPicture && barHolder) {
        CCProgressTimer* bar =
            CCProgressTimer::create(CCSprite::createWithSpriteFrame(barPicture->displayFrame()));
        if (bar) {
            bar->setAnchorPoint(barPicture->getAnchorPoint());
            // The midpoint at x 0 and a change rate in x alone make the bar grow from its left
            // edge: 75 percent shows the left three quarters of the picture.
            bar->setMidpoint(ccp(0, 0));
            bar->setBarChangeRate(ccp(1, 0));
            bar->setType(1);
            bar->setPercentage(static_cast<float>(percent));
            bar->setPosition(barPicture->getPosition());
            barHolder->addChild(bar);
        }
    }

    if (m_listType == kTypeActivity) {
        // The two vectors grow together, in the order rows are built: the tag finds the row on
        // screen, the index its stage in the table. Pushing to one alone would pair rows with the
        // wrong stage.
        m_countdownIndices.push_back(index);
        m_countdownTags.push_back(std::atoi(id.c_str()));
        buildActivityState(row, stage);
    } else if (eventRow) {
        m_countdownIndices.push_back(index);
        m_countdownTags.push_back(std::atoi(id.c_str()));
        buildEventMark(row, stage, *eventRow);
    }
}

// Decides whether an activity row is open. The headquarters level, the date range and the weekday
// can each close it; then two windows of the day, repeated every `period` seconds, are tried in
// turn. "estimated" is written only when a window is found open.
void CMLevelList::buildActivityState(CCNode* row, JsonValue& stage)
{
    const JsonValue& fields = stage;
    if (const JsonValue* limitText = fields.findMember("levellimit")) {
        const int limit = std::atoi(limitText->stringOrEmpty().c_str());
        const int headquarters =
            static_cast<const JsonValue&>(DatModule::sharedDatModule()->_userDataServer)["city"]["hq"]["lv"]
                .intOrZero();
        // A limit of 0, or a text that does not parse, sets no bar, and a negative one closes the
        // row for everybody. With a limit of 5, headquarters at level 4 are refused and at level 5
        // pass.
        if (limit < 0 || (limit > 0 && headquarters < limit)) {
            closeRow(row, "等级未到");
            return;
        }
    }

    std::tm nowFields {};
    // Fills `nowFields` as well, so it has to run before today's date and the weekday are taken
    // from them.
    const long long now = listTime(&nowFields);
    const std::string today = leveltimes::dateText(nowFields);
    const long long period = leveltimes::periodSeconds(fields["cycle"].stringOrEmpty());
    const long long open = leveltimes::parseLocal(fields["opentime"].stringOrEmpty(), "%Y-%m-%d %H:%M:%S");
    const long long limit = leveltimes::parseLocal(fields["timelimit"].stringOrEmpty(), "%Y-%m-%d %H:%M:%S");
    CCConsoleLog("currect:%s", leveltimes::dateTimeText(nowFields).c_str());

    const bool openToday = open <= now && now <= limit &&
        leveltimes::weekListsDay(fields["week"].stringOrEmpty(), nowFields.tm_wday);
    if (!openToday) {
        // Past the limit the row gets item_hint_150; too early, or on a day the week field does
        // not list, it gets item_hint_151.
        closeRow(row, getLocalizedString(now > limit && now >= open ? "item_hint_150" : "item_hint_151"));
        return;
    }

    const char* const kTimeFormat = "%Y-%m-%d %H:%M:%S";
    const long long s1 = leveltimes::parseLocal(today + fields["startTime1"].stringOrEmpty(), kTimeFormat);
    const long long e1 = leveltimes::parseLocal(today + fields["endTime1"].stringOrEmpty(), kTimeFormat);
    const long long k = leveltimes::periodsSince(s1, now, period);
    const long long kp = k > 0 ? k : 0;
    // The first window is moved on by `k` periods before the test. With 10:00 to 11:00, a period
    // of 7200 and k = 2, the window is 14:00 to 15:00, so 14:30 is inside it and "estimated"
    // becomes 15:00.
    if (now >= s1 + k * period) {
        const long long end1 = e1 + k * period;
        if (now <= end1) {
            stage["estimated"] = end1;
            openRow(row);
            const bool ahead = getSecondsSinceServerTime(end1) < 0;
            showCountdown(row, end1);
            // The end is checked once more on the server clock. If it has been reached there, the
            // row is not settled and the second window decides.
            if (ahead)
                return;
        }
    }

    const long long s2 = leveltimes::parseLocal(today + fields["startTime2"].stringOrEmpty(), kTimeFormat);
    const long long e2 = leveltimes::parseLocal(today + fields["endTime2"].stringOrEmpty(), kTimeFormat);
    const long long k2 = leveltimes::periodsSince(s2, now, period);
    // The second window is moved by at least as many periods as the first, so it cannot fall a
    // round behind. Take 11:30 to 12:00 with a period of 7200 at 15:10: k2 = 1 would give 13:30,
    // but kp = 2 makes it 15:30, and the row is closed with item_hint_151 until then.
    const long long m = k2 > kp ? k2 : kp;
    if (now < s2 + m * period) {
        closeRow(row, getLocalizedString("item_hint_151"));
        return;
    }
    const long long end2 = e2 + m * period;
    if (end2 < now) {
        closeRow(row, getLocalizedString("item_hint_150"));
        return;
    }
    stage["estimated"] = end2;
    openRow(row);
    showCountdown(row, end2);
}

// Shows the event mark on a normal row while the weekly event runs. An event without "isOpen", or
// with it at 0, leaves both the mark and "estimated" untouched.
void CMLevelList::buildEventMark(CCNode* row, JsonValue& stage, const JsonValue& event)
{
    const JsonValue* isOpen = event.findMember("isOpen");
    if (!isOpen || std::atoi(isOpen->stringOrEmpty().c_str()) == 0)
        return;
    const char* const kFormat = "%Y/%m/%d %H:%M:%S";
    const std::string date = event["date"].stringOrEmpty();
    const long long start = leveltimes::parseLocal(date + " " + event["startTime"].stringOrEmpty(), kFormat);
    const long long end = leveltimes::parseLocal(date + " " + event["endTime"].stringOrEmpty(), kFormat);
    // The weeks and the window are judged by this clock, the end also by the server clock; the
    // mark shows only when both agree.
    ccTimeValue clock {};
    ccGetTimeOfDay(&clock, nullptr);
    const long long now = clock.tv_sec;
    // Whole weeks since the first window, counted the way the event's
    // schedule has always counted them (through a single-precision float).
    const long long weeks =
        static_cast<long long>(static_cast<double>(static_cast<float>(now - start)) / 604800.0);
    // If 1,300,000 seconds have passed since the first start, the quotient is 2.15, so weeks = 2
    // and the end moves on by 1,209,600 seconds. In the week before the first start the quotient
    // truncates to 0, and the start test keeps the mark hidden.
    const long long endW = end + weeks * kWeekSeconds;
    // Written even when the mark stays hidden, so the refresh has an end to count towards.
    stage["estimated"] = endW;
    const bool running =
        getSecondsSinceServerTime(endW) < 0 && start + weeks * kWeekSeconds <= now && now <= endW;
    showNode(childOf(row, kTagEventMark), running);
}

// Runs once a second over the rows built so far. The stored indices fit the table stageRows gives
// because each change of type clears them.
void CMLevelList::updateCountdowns(float)
{
    const JsonValue& rows = stageRows();
    CCNode* container = m_pLevelList ? m_pLevelList->getContainer() : nullptr;
    if (!container)
        return;
    const long long now = listTime();
    for (std::size_t i = 0; i < m_countdownTags.size(); ++i) {
        CCNode* row = rowOf(container->getChildByTag(m_countdownTags[i]));
        if (!row)
            continue;
        // A stage without "estimated" reads as 0, which is long past, so a normal row then has its
        // time nodes hidden below.
        const JsonValue& estimatedValue = rows[m_countdownIndices[i]]["estimated"];
        const long long estimated = estimatedValue.holdsDouble()
            ? static_cast<long long>(estimatedValue.doubleOrZero())
            : estimatedValue.intOrZero();
        if (now < estimated) {
            const std::string text = formatTimeHMS(static_cast<double>(estimated - now));
            CCNode* countdown = childOf(row, kTagCountdown);
            setLabel(countdown, text);
            setLabel(childOf(countdown, kTagWhiteCopy), text);
        } else if (m_listType == kTypeNormal) {
            for (int tag : {kTagCountdown, kTagStatus, kTagEventMark})
                showNode(childOf(row, tag), false);
        }
    }
}

// The first tap selects a row and a tap on the selected row enters it. The row is reached from the
// button through its menu, the reverse of rowButton. The closed state is tested first, so a tap on
// a closed row explains itself and leaves the selection alone.
void CMLevelList::onButtonLevelItem(CCObject* sender)
{
    CCNode* button = dynamic_cast<CCNode*>(sender);
    CCNode* menu = button ? button->getParent() : nullptr;
    CCNode* row = menu ? menu->getParent() : nullptr;
    if (!row)
        return;
    if (userText(childOf(row, kTagStatus)) == "no") {
        showClosedMessage(row);
        return;
    }
    if (isRowSelected(row) && row->getTag() >= 0) {
        enterRow(row);
        return;
    }
    playClickSound();
    // Clears the marks on all rows before setting the new one, which keeps a single row selected.
    forEachPlaceholder(m_pLevelList, [](CCNode* placeholder) {
        CCNode* built = rowOf(placeholder);
        showNode(childOf(built, kTagSelected), false);
        showNode(childOf(built, kTagSelectedGlow), false);
        return true;
    });
    showNode(childOf(row, kTagSelected), true);
    showNode(childOf(row, kTagSelectedGlow), true);
}

// Enters the first selected row in list order. If the default level's row has not been built and
// nothing else was tapped, there is no selection and nothing happens.
void CMLevelList::onButtonGotoLevel(CCObject*)
{
    playClickSound();
    CCNode* selected = nullptr;
    forEachPlaceholder(m_pLevelList, [&selected](CCNode* placeholder) {
        CCNode* built = rowOf(placeholder);
        if (isRowSelected(built))
            selected = built;
        return selected == nullptr;
    });
    if (selected)
        enterRow(selected);
}

void CMLevelList::enterRow(CCNode* row)
{
    if (row->getTag() < 0)
        return;
    // Tested here again because onButtonGotoLevel does not look at the state, and buildLevelItem
    // marks the default level as selected even when it is closed.
    if (userText(childOf(row, kTagStatus)) == "no") {
        showClosedMessage(row);
        return;
    }
    TransitionScene* next = TransitionScene::create();
    if (!next)
        return;
    // The row's tag is the level id that the next scene is given.
    next->setNextScene(TransitionScene::kSceneLevel, row->getTag());
    CCDirector::sharedDirector()->replaceScene(CCTransitionFade::create(0.01f, next, ccBLACK));
    SndModule::sharedSndModule()->playEffect("sfx_startstage1");
}

void CMLevelList::showClosedMessage(CCNode* row)
{
    CCNode* parent = getParent();
    if (!parent)
        return;
    const JsonValue& rows = stageRows();
    // Searched by id, since the row does not carry its table index. An unknown id leaves the text
    // after the comma empty.
    const JsonValue* stage = getRowById(rows, std::to_string(row->getTag()));
    const std::string text =
        textOf(childOf(row, kTagStatus)) + "," + (stage ? (*stage)["dec"].stringOrEmpty() : std::string());
    NUIAlert* alert =
        NUIAlert::createWithText(this, text.c_str(), getLocalizedString("globe_accpect").c_str());
    if (!alert)
        return;
    centerPanel(alert);
    // Added beside the form and not inside it, which is why a form without a parent shows no
    // message.
    parent->addChild(alert, 1001, 1001);
}

// Seconds since time 0 on the server clock are the server's present time, from which the list's
// own time is made. `fields` is for callers that need the calendar parts; updateCountdowns goes
// without.
std::time_t CMLevelList::listTime(std::tm* fields)
{
    return leveltimes::listTime(getSecondsSinceServerTime(0), fields);
}
