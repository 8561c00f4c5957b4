// The bag's use of an item (a samurai card revealed, a chest opened, an
// item fed to the forge) and the samurai card's reveal.
#include "game/shop/bag/CMBag.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/hierarchies/CCHierarchiesAnimate.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/GameRules.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TextTemplate.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/shop/shared/CardReveal.h"
#include "game/shop/shared/ItemCells.h"
#include "game/ui/actions/CCNodeFade.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/links/EquipmentLink.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelOver.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/text/LabelText.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

// --- Use and forge ---

void CMBag::showHudMessage(const char* key)
{
    // Each of the bag's notices says an item cannot be used here.
    if (NUIHud* hud = dynamic_cast<NUIHud*>(getParent()))
        hud->showRefusal(getLocalizedString(key));
}

// Loads and centres the panel but neither adds it to the tree nor closes the bag: the caller does
// both, in that order. Null means there is no parent or the file did not load, and the caller must
// then leave the bag open.
CCNode* CMBag::replaceWith(const char* className, const char* file, const char* mode)
{
    CCNode* parent = getParent();
    if (!parent)
        return nullptr;
    // The class's loader has to be in the library before the file is read, since the file's root
    // is made through it.
    registerPanelLoader(library(), className);
    CCNode* panel = loadCCBPanel(file, parent, library(), nullptr);
    if (!panel) {
        CCConsoleLog("%s cannot be opened: the bag stays", file);
        return nullptr;
    }
    // The mode rides along as the panel's user object, telling one layout which of its uses is
    // meant.
    if (mode)
        panel->setUserObject(CCString::create(mode));
    centerPanel(panel);
    return panel;
}

// Picks what to do from the item's table row: a notice, a request to the server or another panel
// in place of the bag. The fixed item ids are tested before the types, so those items get their
// own notice whatever their type says.
void CMBag::onButtonUse(CCObject*)
{
    playClickSound();
    if (!getSelectedCell())
        return;
    const std::string key = getSelectedKey();
    if (key.empty())
        return;
    const std::string iid = playerData()["item"][key]["iid"].stringOrEmpty();
    const JsonValue& row = itemTableRow(iid);
    const std::string type = row["type"].stringOrEmpty();
    const std::string subtype = row["equip"]["subtype"].stringOrEmpty();
    if (iid == "301001" || iid == "301002" || iid == "301003") {
        showHudMessage("item_hint_041");
    } else if (iid == "302001") {
        showHudMessage("item_hint_040");
    } else if (type == "2") {
        showHudMessage("item_hint_039");
    } else if (type == "4") {
        NetModule* net = NetModule::create(this, 0);
        if (!net)
            return;
        // The method name goes first and the key second, so the reply handler reads the key at
        // index 1 of the request.
        const JsonValue name("backpack.use_item");
        const JsonValue entry(key);
        net->addRequestWithValues(this, NET_REPLY_HANDLER(CMBag::onUseItemResponse), &name, &entry, nullptr);
        net->send();
        showLoadingOverlay(this, this, 1, false);
    } else if (type == "7" || (type == "8" && subtype == "14")) {
        CCNode* list =
            replaceWith("MVassalList", "menu_vassal_list.ccbi", type == "7" ? "expcard" : "promotioncard");
        if (!list)
            return;
        // The parent is known to exist here, as replaceWith returns null without one. The list
        // must be added before the bag is removed, because afterwards getParent() no longer leads
        // to it.
        getParent()->addChild(list, 1000, 1000);
        removeFromParentAndCleanup(true);
    } else if (type == "8" && subtype == "15") {
        CCNode* evolution = replaceWith("MProduceEvolution", "menu_produce_evolution.ccbi", nullptr);
        if (!evolution)
            return;
        getParent()->addChild(evolution, 1000, 1000);
        removeFromParentAndCleanup(true);
    } else if (type == "1" || type == "20") {
        showHudMessage("item_hint_038");
    } else {
        // The bag has no use for it (an energy potion, a crest piece): the
        // player hears so rather than nothing.
        showHudMessage("bag_use_elsewhere");
    }
}

// Only equipment of type 1 goes to the forge with its key; type 20 opens the horse list, which is
// given no key, and the rest get a notice. The bag closes only once the new panel has loaded.
void CMBag::onButtonProduce(CCObject*)
{
    playClickSound();
    if (!getSelectedCell())
        return;
    const std::string key = getSelectedKey();
    const std::string type =
        itemTableRow(playerData()["item"][key]["iid"].stringOrEmpty())["type"].stringOrEmpty();
    if (type == "1") {
        CCNode* forge = replaceWith("MProduce", "menu_produce.ccbi", nullptr);
        if (!forge)
            return;
        // The forge is told its item while the bag is still there; the key is a local copy, so it
        // does not depend on the cell it came from.
        EquipmentLinks::get().setProduceItem(forge, key);
        getParent()->addChild(forge, 1000, 1000);
        removeFromParentAndCleanup(true);
    } else if (type == "20") {
        CCNode* parent = getParent();
        registerPanelLoader(library(), "MHorseList");
        // Unlike replaceWith, openPanel is not followed by an addChild here: only the bag's
        // removal is left to do.
        if (!parent || !openPanel(parent, "menu_horse_list.ccbi"))
            return;
        removeFromParentAndCleanup(true);
    } else {
        showHudMessage("item_hint_037");
    }
}

// On success the stack is taken out and the reply merged over the record, then the grid, the note
// and the reveal follow from the result. On failure the record stays untouched and an alert goes
// on the bag's parent.
void CMBag::onUseItemResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    const JsonValue& response = step.response();
    if (step.succeeded()) {
        const std::string key = step.request()[1].stringOrEmpty();
        JsonValue& player = DatModule::sharedDatModule()->_userDataServer;
        JsonBox::JsonObject items = playerData()["item"].objectOrEmpty();
        // The id is read before the stack leaves the record, since the name, description and
        // subtype used below are looked up by it.
        const std::string iid = playerData()["item"][key]["iid"].stringOrEmpty();
        // The whole stack is dropped and the merge puts back what the server still lists. Of 3
        // cards used once, the entry returns with 2; a last card stays gone.
        items.erase(key);
        player["item"] = JsonValue(items);
        step.mergeBaseData();
        // The card's reveal, if any, holds the window from here on.
        removeLoadingOverlay(this);
        refreshHud();
        // Only a stack that is used up needs the grid rebuilt. Otherwise just the number is
        // rewritten, which keeps the scroll and the selection.
        if (!playerData()["item"].hasMember(key)) {
            refreshItemList();
        } else if (CCNode* cell = getSelectedCell()) {
            setLabel(cell->getChildByTag(8), std::to_string(playerData()["item"][key]["num"].intOrZero()));
        }
        const JsonValue& row = itemTableRow(iid);
        const JsonValue& user = response["base_data"]["user"];
        std::string note;
        // The note is made only when the reply carries this field for the user; otherwise it stays
        // empty and nothing is shown for it.
        if (!user.holdsNull() && !user["sore"].holdsNull())
            note = row["name" + suffix()].stringOrEmpty() + "使用成功，" +
                row["itemdesc" + suffix()].stringOrEmpty();
        if (row["equip"]["subtype"].stringOrEmpty() == "9") {
            // The samurai is shown first; the words follow once it has gone.
            fillCardInfo(response["base_data"]["samuri"]);
            const CCSize size = getContentSize();
            playCardEffect("fx_get_card", ccp(size.width / 2, size.height / 2), m_cardInfo, note);
        } else if (!note.empty()) {
            showUseNote(note);
        }
    } else {
        std::string text = step.errorText();
        // A non-zero integer code takes precedence over the reply's own text, which is handed
        // along to the lookup.
        const JsonValue& err = response["err"];
        if (err.holdsInt() && err.intOrZero() != 0)
            text = NetModule::getErrorTextOfCode(err.intOrZero(), text);
        if (CCNode* parent = getParent())
            showAcceptAlert(parent, this, text, kRefusalTag, kRefusalTag);
        removeLoadingOverlay(this);
    }
    step.takeNews();
}

// --- The samurai card reveal ---

void CMBag::fillCardInfo(const JsonValue& samuri)
{
    // Turns the first samurai of the reply and its table row into the flat set of texts the card
    // shows. An empty reply leaves this value null, and the fields then read as empty texts or
    // "0".
    JsonValue samurai;
    const JsonBox::JsonObject& members = samuri.objectOrEmpty();
    if (!members.empty())
        samurai = members.begin()->second;
    SndModule::sharedSndModule()->playEffect("kaqia");
    const JsonValue& table = static_cast<const JsonValue&>(DatModule::sharedDatModule()->_samuriBase);
    const JsonValue* found = getRowById(table["base"]["base"], samurai["sid"].stringOrEmpty());
    // An unknown sid gives the shared null value, so the reads below need no check and yield empty
    // texts.
    const JsonValue& row = found ? *found : sharedNullValue();
    const std::string nameKey = "Name" + suffix();
    // Starts from a fresh value so that nothing of the last card remains, such as a name under
    // another language's key.
    m_cardInfo = JsonValue();
    m_cardInfo[nameKey] = row[nameKey].stringOrEmpty();
    m_cardInfo["rare"] = row["Rare"].stringOrEmpty();
    m_cardInfo["lead"] = std::to_string(samurai["led"].intOrZero());
    m_cardInfo["power"] = std::to_string(samurai["pow"].intOrZero());
    m_cardInfo["intel"] = std::to_string(samurai["int"].intOrZero());
    m_cardInfo["image"] = row["Samurai_Ani"].stringOrEmpty();
}

void CMBag::showUseNote(const std::string& text)
{
    if (NUIAlert* note = showAcceptAlert(this, this, text, 1, kAlertTag))
        note->setPosition(ccp(0, 0));
}

// Starts the effect and files the card and note under its tag, to be picked up by onShowCard and
// onCardEffectDone. Keeping a copy for each tag lets two reveals overlap without one showing the
// other's samurai, although m_cardInfo holds just the latest.
void CMBag::playCardEffect(
    const std::string& name, const CCPoint& position, const JsonValue& card, const std::string& note)
{
    const int tag = m_effects.playReveal(this, name, position, "run1", "run2", 0.8f, this,
        CC_CALLFUNCN_HANDLER(CMBag::onShowCard), CC_CALLFUNCN_HANDLER(CMBag::onCardEffectDone));
    // No effect means no callbacks, so the card and note are shown at once and nothing is stored
    // that would never be erased.
    if (tag == -1) {
        // Without its effect the samurai is still shown.
        showSamuriCard(card);
        if (!note.empty())
            showUseNote(note);
        return;
    }
    m_reveals[tag] = card;
    if (!note.empty())
        m_revealNotes[tag] = note;
}

// Called by the effect when the card is due; the effect's tag leads back to the card stored for
// it.
void CMBag::onShowCard(CCNode* effect)
{
    if (effect)
        showSamuriCard(m_reveals[effect->getTag()]);
}

// Ends a reveal: both maps lose the tag's entries, the effect is removed and only then does the
// note appear.
void CMBag::onCardEffectDone(CCNode* node)
{
    if (!node)
        return;
    // The tag is saved first, as the effect it is read from is removed further down.
    const int tag = node->getTag();
    m_reveals.erase(tag);
    const auto note = m_revealNotes.find(tag);
    std::string text;
    if (note != m_revealNotes.end()) {
        // The text is copied out before the erase, which destroys the stored string.
        text = note->second;
        m_revealNotes.erase(note);
    }
    m_effects.removeEffect(this, tag);
    if (!text.empty())
        showUseNote(text);
}

void CMBag::removeCard(CCNode* node)
{
    if (node)
        node->removeFromParentAndCleanup(true);
}

// Opens the card centred over the bag and lets it run by itself, with no tap needed. It takes its
// data as an argument, so it shows the card of its own reveal and not whatever m_cardInfo holds by
// then.
void CMBag::showSamuriCard(const JsonValue& info)
{
    CCNode* card = loadCCBPanel("samuri_card.ccbi", this, library(), nullptr);
    if (!card)
        return;
    centerPanel(card);
    const CCSize size = getContentSize();
    card->setPosition(ccp(size.width / 2, size.height / 2));
    openDialog(this, card, kCardTag, kCardTag);
    // Must be built just as in fillCardInfo, which stores the name under this same key.
    const std::string nameKey = "Name" + suffix();
    CCConsoleLog("name:::%s", nameKey.c_str());
    fillSamuraiCard(card, info, nameKey);
    // The card fades in for 0.3 seconds, stays for 0.7 and fades out for 0.5, so removeCard takes
    // it off the bag after 1.5 seconds. The callback has to stay last, or the card would go before
    // it has faded.
    card->runAction(CCSequence::create(
        CCSequence::create(CCNodeFadeIn::create(0.3f), CCDelayTime::create(0.7f), CCNodeFadeOut::create(0.5f),
            CCCallFuncN::create(this, CC_CALLFUNCN_HANDLER(CMBag::removeCard)), nullptr),
        nullptr));
}
