/*
 * Lists the evolution recipes whose time window is open, lets the player mark one and sends it to
 * the server. nodeDidLoad filters the recipe table once into m_recipes and adds empty rows tagged
 * with an index into it; buildRecipeRow fills them on the list's callback. The selection has no
 * field of its own: it is the visible mark in a row, which getSelectedRow finds for the price, the
 * info card and the request. A successful reply queues the result kind and starts timed actions
 * that take it from the queues to show the card and tell the HUD.
 */
#include "game/samurai/raising/MSEvolution.h"

#include <cstring>
#include <ctime>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TextTemplate.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/samurai/book/MIllustrationInfo.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/ui/actions/CCNodeFade.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGUILayer.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelOver.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace samuraipanels;

namespace {

// Given to openDialog for the result card; resultCard finds the card again by this tag.
constexpr int kCardTag = 50000;
// Shown when a failed reply carries no code, or a code without a text of its own.
const char kFailure[] = "进化失敗，請稍後再試";

// A wall-clock time read as if it were UTC: the same scale for the recipes'
// times and the present, whatever the machine's zone. -1 when it does not read.
std::time_t wallClock(const std::string& text)
{
    // strptime sets the fields its format names and may leave the others alone, so they have to
    // start at zero.
    std::tm parts;
    std::memset(&parts, 0, sizeof parts);
    const char* end = strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &parts);
    // Null means the text does not fit the format. Text left over after the seconds is accepted,
    // as the end position is not looked at further.
    if (!end)
        return -1;
    // mktime in its place would shift the result by the machine's zone and daylight saving.
    return timegm(&parts);
}

void removeCard(CCNode* card)
{
    if (card)
        card->removeFromParentAndCleanup(true);
}

// A callback action needs a CCObject and a member function to call, so this stateless class wraps
// removeCard for the end of the card's action sequence.
class CardRemover : public CCObject {
public:
    void remove(CCNode* card) { removeCard(card); }
};

}  // namespace

PANEL_BINDINGS(MSEvolution, PanelBinding, PANEL_MEMBER(MSEvolution, m_pEvolutionList),
    PANEL_MEMBER(MSEvolution, m_pLabelCoin), PANEL_MEMBER(MSEvolution, m_pResourceIcon),
    PANEL_MENU(MSEvolution, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(MSEvolution, "onButtonSamuriInfo", onButtonSamuriInfo),
    PANEL_MENU(MSEvolution, "onButtonEvolution", onButtonEvolution))

MSEvolution* MSEvolution::create()
{
    return createPanelWithLayerInit<MSEvolution>();
}

// Shifts `now` by eight hours instead of converting the bounds. A begin of "1970-01-02 00:00:00"
// reads as 86400, so the recipe opens at now = 57600, because 57600 + 28800 = 86400. A bound that
// does not read closes the recipe.
bool MSEvolution::isOpen(const std::string& begin, const std::string& end, std::time_t now)
{
    // The present as the wall clock of UTC+8 shows it, on the recipes' scale.
    const std::time_t here = now + 8 * 3600;
    const std::time_t from = wallClock(begin);
    const std::time_t to = wallClock(end);
    return from != -1 && to != -1 && from <= here && here <= to;
}

void MSEvolution::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if ((m_pEffects = NUIEffectsView::create(this)))
        addChild(m_pEffects, 0, 0);
    if (!m_pEvolutionList)
        return;
    m_pEvolutionList->setKnobImage(nullptr);
    m_pEvolutionList->setClippingEnabled(true);
    // This instance is loaded to measure a row and is not added to the list. Without the layout
    // there is no row size, so the list stays empty.
    CCNode* sample = loadCCBPanel("menu_evolution_list_item.ccbi", m_pEvolutionList, library(), nullptr);
    if (!sample)
        return;
    const CCSize size = sample->getContentSize();
    sample->cleanup();
    const std::time_t now = getSecondsSinceServerTime(0);
    const JsonValue& table = DatModule::sharedDatModule()->_scombo;
    JsonBox::JsonArray open;
    for (const JsonValue& row : table["combo"]["base"].arrayOrEmpty())
        if (isOpen(row["begin"].stringOrEmpty(), row["end"].stringOrEmpty(), now))
            open.push_back(row);
    // Has to be set before the rows are added, since buildRecipeRow reads it by index. The indices
    // count the open recipes, not the table's rows: with the table's first row closed, tag 0 means
    // its second row.
    m_recipes = JsonValue(open);
    for (size_t i = 0; i < open.size(); ++i) {
        HGListNode* row = HGListNode::create();
        row->setContentSize(size);
        // Rows start as empty nodes of the right size; the callback loads their content later, so
        // code walking the list must expect rows without a child.
        row->setShowCallback(this, CC_CALLFUNCN_HANDLER(MSEvolution::buildRecipeRow));
        row->setTag(static_cast<int>(i));
        m_pEvolutionList->addItem(row);
    }
}

CCNode* MSEvolution::resultCard()
{
    return getChildByTag(kCardTag);
}

// Looks for the visible mark, tag 6, inside the content, tag 0, of the list's rows. Rows not built
// yet have no content and are passed over; null when no mark shows.
CCNode* MSEvolution::getSelectedRow() const
{
    CCArray* rows = m_pEvolutionList ? m_pEvolutionList->getContainer()->getChildren() : nullptr;
    for (unsigned int i = 0; rows && i < rows->count(); ++i) {
        CCNode* row = static_cast<CCNode*>(rows->objectAtIndex(i));
        CCNode* content = row->getChildByTag(0);
        CCNode* mark = content ? content->getChildByTag(6) : nullptr;
        if (mark && mark->isVisible())
            return row;
    }
    return nullptr;
}

// Turns the marked row's tag back into its recipe. The reference points into m_recipes, or to a
// static empty value when nothing is selected or the tag is out of range, so callers can index it
// without a check.
const JsonValue& MSEvolution::selectedRecipe() const
{
    static const JsonValue none;
    CCNode* row = getSelectedRow();
    // A negative tag is refused here, before the cast to size_t would turn it into a huge index.
    if (!row || row->getTag() < 0)
        return none;
    const JsonBox::JsonArray& recipes = m_recipes.arrayOrEmpty();
    const size_t index = static_cast<size_t>(row->getTag());
    return index < recipes.size() ? recipes[index] : none;
}

// Searches by id because the reply handler has the id that was sent, while the marked row may have
// changed since. The first recipe with the id wins.
std::string MSEvolution::resultOf(const std::string& id) const
{
    for (const JsonValue& recipe : m_recipes.arrayOrEmpty())
        if (recipe["id"].stringOrEmpty() == id)
            return recipe["resultunit1"].stringOrEmpty();
    return std::string();
}

// Shows the cost and the icon of its kind of payment. A "costtype" other than "1" to "4" leaves
// the icon as it was, so an empty recipe clears the amount but keeps the old picture.
void MSEvolution::showPrice(const JsonValue& recipe)
{
    setLabel(m_pLabelCoin, recipe["cost"].stringOrEmpty());
    // The icon frames are looked up by name in the shared cache, so their sheet has to be loaded
    // first.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable.plist");
    const std::string type = recipe["costtype"].stringOrEmpty();
    const char* frame = type == "1" ? "ui__store_samuri__icon_coin.png"
        : type == "2"               ? "ui__store_samuri__icon_kizuna.png"
        : type == "3"               ? "ui__store_samuri__icon_gold.png"
        : type == "4"               ? "ui__store_samuri__icon_sore.png"
                                    : nullptr;
    if (frame)
        setFrame(m_pResourceIcon, frameNamed(frame));
}

// Fills one of a row's three cells: picture in tag 9, name in tag 7, level text in tag 8. An empty
// `text` leaves the layout's own text in tag 8, as for the result cell.
void MSEvolution::fillSamuraiCell(CCNode* cell, const std::string& id, const std::string& text)
{
    if (!cell)
        return;
    setFrame(cell->getChildByTag(9), frameOfFile(smallPicturePath(id)));
    setLabel(cell->getChildByTag(7), localized(rowOf(samuraiRows(), id), "Name"));
    if (!text.empty())
        setLabel(cell->getChildByTag(8), text);
}

void MSEvolution::buildRecipeRow(CCNode* row)
{
    if (!row)
        return;
    // The callback may come again for a row that is already filled; clearing it keeps the contents
    // from stacking up. This also drops the row's selection mark, which the check below puts back.
    row->removeAllChildrenWithCleanup(true);
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable.plist");
    CCNode* content = loadCCBPanel("menu_evolution_list_item.ccbi", this, library(), nullptr);
    if (!content)
        return;
    // The content's tag 0 is what getSelectedRow, onRecipeTapped and the reply's effects look for.
    row->addChild(content, 0, 0);
    const JsonBox::JsonArray& recipes = m_recipes.arrayOrEmpty();
    // A negative tag becomes a very large size_t here and fails the range check below.
    const size_t index = static_cast<size_t>(row->getTag());
    if (index >= recipes.size())
        return;
    const JsonValue& recipe = recipes[index];
    // With nothing selected, the row being built takes the selection and shows its price. So the
    // first row built becomes the default, and a selected row that is rebuilt selects itself
    // again.
    if (!getSelectedRow()) {
        showNode(content->getChildByTag(6), true);
        showPrice(recipe);
    }
    fillSamuraiCell(
        content->getChildByTag(1), recipe["texture1"].stringOrEmpty(), recipe["level1"].stringOrEmpty());
    fillSamuraiCell(
        content->getChildByTag(2), recipe["texture2"].stringOrEmpty(), recipe["level2"].stringOrEmpty());
    fillSamuraiCell(content->getChildByTag(3), recipe["resultunit1"].stringOrEmpty(), "");
    // onButtonSamuriInfo reads the result's kind from here, without going through the recipe.
    row->setUserObject(CCString::create(recipe["resultunit1"].stringOrEmpty()));
    CCNode* menu = content->getChildByTag(4);
    if (CCMenuItem* item = dynamic_cast<CCMenuItem*>(menu ? menu->getChildByTag(5) : nullptr))
        item->setHandler(this, CC_MENU_HANDLER(MSEvolution::onRecipeTapped));
}

// Hides the marks of all rows first, then shows the one of the tapped row, so that one recipe at
// most is selected. The row's content is two parents above the sender: item, menu, content, as
// buildRecipeRow wired it.
void MSEvolution::onRecipeTapped(CCObject* sender)
{
    CCArray* rows = m_pEvolutionList ? m_pEvolutionList->getContainer()->getChildren() : nullptr;
    for (unsigned int i = 0; rows && i < rows->count(); ++i)
        if (CCNode* content = static_cast<CCNode*>(rows->objectAtIndex(i))->getChildByTag(0))
            showNode(content->getChildByTag(6), false);
    CCNode* item = dynamic_cast<CCNode*>(sender);
    CCNode* menu = item ? item->getParent() : nullptr;
    CCNode* content = menu ? menu->getParent() : nullptr;
    if (!content)
        return;
    showNode(content->getChildByTag(6), true);
    // Comes after the new mark is shown, because selectedRecipe finds the recipe through that
    // mark.
    showPrice(selectedRecipe());
}

void MSEvolution::onButtonSamuriInfo(CCObject*)
{
    playClickSound();
    CCNode* row = getSelectedRow();
    CCString* id = row ? dynamic_cast<CCString*>(row->getUserObject()) : nullptr;
    if (!id)
        return;
    // The loader has to be registered before the layout is read, so that the library can create
    // the panel's class.
    registerPanelLoader(library(), "MIllustrationInfo");
    MIllustrationInfo* card = dynamic_cast<MIllustrationInfo*>(
        loadCCBPanel("menu_illustration_info.ccbi", this, library(), nullptr));
    if (!card)
        return;
    openDialog(this, card, 1, 1);
    card->showSamurai(id->getCString());
}

// Sends the marked recipe's id; without a selection nothing happens. The overlay put up here stays
// until a failed reply or the end of a success's effects.
void MSEvolution::onButtonEvolution(CCObject*)
{
    if (!getSelectedRow())
        return;
    const JsonValue name("samurai.samurai_evolution");
    // The second value of the request. onEvolutionReply reads it back as request()[1] to learn
    // which recipe the reply belongs to.
    const JsonValue id = selectedRecipe()["id"];
    NetModule* net = NetModule::create(this, 0);
    net->addRequestWithValues(this, NET_REPLY_HANDLER(MSEvolution::onEvolutionReply), &name, &id, nullptr);
    net->send();
    m_waiting = true;
    showLoadingOverlay(this, this, kOverlayTag, false, kOverlayTag);
}

// On success, queues the result, plays the effects over the row and starts three timers. The card
// appears after 2.0 seconds and takes 0.3 + 0.7 + 0.5 = 1.5 seconds, so it is gone at 3.5, the
// value of kEvolutionToldAfter. The overlay goes at 3.0. The actions run on this panel, so
// removing it with cleanup stops them.
void MSEvolution::onEvolutionReply(NetModule*, JsonValue& reply)
{
    ReplyStep step(reply);
    if (step.succeeded()) {
        SndModule::sharedSndModule()->playEffect("update");
        const std::string result = resultOf(step.request()[1].stringOrEmpty());
        // Both queues get the same kind, as the card and the message take theirs at different
        // times; a second success may be queued in between.
        m_cardsToShow.push_back(result);
        m_resultsToTell.push_back(result);
        CCNode* row = getSelectedRow();
        CCNode* content = row ? row->getChildByTag(0) : nullptr;
        const CCSize window = CCDirector::sharedDirector()->getWinSize();
        // Tags 1 and 2 are the materials' cells and 3 the result's, which plays "run" instead of
        // "fx1". The x follows the picture on screen, while the y is the middle of the window.
        for (int tag = 1; content && tag <= 3; ++tag) {
            CCNode* cell = content->getChildByTag(tag);
            CCNode* picture = cell ? cell->getChildByTag(9) : nullptr;
            if (!picture || !m_pEffects)
                continue;
            const CCPoint at = cell->convertToWorldSpace(picture->getPosition());
            m_pEffects->playEffect("fx_merge_card",
                ccp(at.x + 0.25f * picture->getContentSize().width, 0.5f * window.height), 1,
                tag == 3 ? "run" : "fx1", 0, 1.0f, 0, 0.0f);
        }
        runAction(CCSequence::create(CCDelayTime::create(2.0f),
            CCCallFunc::create(this, CC_CALLFUNC_HANDLER(MSEvolution::playGetCardEffect)),
            CCCallFunc::create(this, CC_CALLFUNC_HANDLER(MSEvolution::showResultCard)), nullptr));
        runAction(CCSequence::createWithTwoActions(CCDelayTime::create(3.0f),
            CCCallFunc::create(this, CC_CALLFUNC_HANDLER(MSEvolution::onEffectsFinished))));
        // The recipe stays listed (it may be used again): once the result's
        // card has gone, the player is told what it gave and that its
        // materials are used up.
        runAction(CCSequence::createWithTwoActions(CCDelayTime::create(kEvolutionToldAfter),
            CCCallFunc::create(this, CC_CALLFUNC_HANDLER(MSEvolution::tellEvolutionDone))));
        // The reply's data is merged first, so that the HUD refresh comes after it.
        step.mergeBaseData();
        if (NUIHud* hud = dynamic_cast<NUIHud*>(getParent()))
            hud->refreshUserInfo();
        // Reply and onEffectsFinished share one rule: whichever comes first clears m_waiting, and
        // the second removes the overlay. Normally the reply clears it here and the effects' timer
        // takes the overlay away.
        if (!m_waiting)
            removeChildByTag(kOverlayTag, true);
        m_waiting = false;
    } else {
        const JsonValue& response = step.response();
        // "data" is asked first and "err" stands in when it is 0. A reply with data 0 and err 12
        // looks up "sys_error12"; with both 0 the general failure text stays.
        int code = response["data"].intOrZero();
        if (code == 0)
            code = response["err"].intOrZero();
        std::string message = kFailure;
        // A code the string table has no text for keeps the message; an
        // unread reply says what is known of the evolution.
        if (code == NetModule::kRecordReread || code == NetModule::kRecordUnknown) {
            message = NetModule::getErrorTextOfCode(code, message);
        } else if (code != 0) {
            const std::string text = getLocalizedString("sys_error" + std::to_string(code));
            if (!text.empty())
                message = text;
        }
        if (NUIAlert* alert =
                NUIAlert::createWithText(this, message.c_str(), getLocalizedString("globe_accpect").c_str()))
            addChild(alert, 1, 1);
        // No effects follow a failure, so the overlay goes at once instead of waiting for a timer.
        removeChildByTag(kOverlayTag, true);
        m_waiting = false;
    }
    step.takeNews();
}

void MSEvolution::playGetCardEffect()
{
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    if (m_pEffects)
        m_pEffects->playEffect(
            "fx_get_card", ccp(0.5f * window.width, 0.5f * window.height), 1, "run1", 0, 1.0f, 0, 0.0f);
}

// Shows the oldest queued result on a card that fades in, stays, fades out and removes itself.
void MSEvolution::showResultCard()
{
    std::string id;
    if (!m_cardsToShow.empty()) {
        // Taken from the queue before the card is loaded: a layout that fails to load still uses
        // up its own entry, and the next card gets the right kind.
        id = m_cardsToShow.front();
        m_cardsToShow.pop_front();
    }
    CCNode* card = loadCCBPanel("samuri_card.ccbi", this, library(), nullptr);
    if (!card)
        return;
    centerPanel(card);
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    card->setPosition(ccp(0.5f * window.width, 0.5f * window.height));
    openDialog(this, card, kCardTag, kCardTag);
    const JsonValue& row = rowOf(samuraiRows(), id);
    CCNode* figure = card->getChildByTag(1);
    CCNode* texts = card->getChildByTag(2);
    if (texts) {
        setLabel(texts->getChildByTag(1), localized(row, "Name"));
        setLabel(texts->getChildByTag(2), row["Led"].stringOrEmpty());
        setLabel(texts->getChildByTag(3), row["Pow"].stringOrEmpty());
        setLabel(texts->getChildByTag(4), row["Int"].stringOrEmpty());
    }
    HGUILayer* clip = figure ? dynamic_cast<HGUILayer*>(figure->getChildByTag(2)) : nullptr;
    if (clip) {
        setFrame(clip->getChildByTag(1), frameOfFile(portraitPath(id)));
        clip->setClippingEnabled(true);
    }
    // The rarity background and badge are named frames of this sheet, so it is loaded before they
    // are looked up.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable_info.plist");
    const RarityFrames frames = rarityFrames(row["Rare"].stringOrEmpty());
    if (figure)
        setFrame(figure->getChildByTag(1), frameNamed(frames.background));
    if (texts)
        setFrame(texts->getChildByTag(5), frameNamed(frames.badge));
    // Static, so the target is still there when a card's sequence ends. Removal has to be the last
    // step, after the fade-out.
    static CardRemover remover;
    card->runAction(
        CCSequence::create(CCNodeFadeIn::create(0.3f), CCDelayTime::create(0.7f), CCNodeFadeOut::create(0.5f),
            CCCallFuncN::create(&remover, CC_CALLFUNCN_HANDLER(CardRemover::remove)), nullptr));
}

void MSEvolution::tellEvolutionDone()
{
    // As in showResultCard, the entry leaves the queue before anything can return early; without a
    // HUD as parent the message is dropped, but later ones stay matched.
    std::string result;
    if (!m_resultsToTell.empty()) {
        result = m_resultsToTell.front();
        m_resultsToTell.pop_front();
    }
    NUIHud* hud = dynamic_cast<NUIHud*>(getParent());
    if (!hud)
        return;
    hud->showMessage(fillTextTemplate(
        getLocalizedString("ui_evolution_done"), {localized(rowOf(samuraiRows(), result), "Name")}));
}

// The timer's half of the m_waiting rule described in onEvolutionReply.
void MSEvolution::onEffectsFinished()
{
    if (!m_waiting)
        removeChildByTag(kOverlayTag, true);
    m_waiting = false;
}

void MSEvolution::onButtonCloseForm(CCObject*)
{
    // Leaving the scene this way calls onSceneExit, which brings the samurai list back.
    removeFromParentAndCleanup(true);
}

// Opens the samurai list in the panel's place, whatever removed the panel. When the parent is not
// running, the whole scene is being left and nothing is opened.
void MSEvolution::onSceneExit()
{
    CCLayer::onSceneExit();
    CCNode* parent = getParent();
    if (!parent || !parent->isRunning())
        return;
    registerPanelLoader(library(), "MSamuriList");
    openPanel(parent, "menu_samuri_list.ccbi");
}
