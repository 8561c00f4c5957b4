/*
 * Sends an entered gift code together with the login user id and reports how it went.
 * CodeEntryPanel is the base; this class places the code field, makes the request and picks the
 * text for the reply. Success and failure both end in showCodeOutcome.
 */
#include "game/shop/gifts/CMGiftPackage.h"

#include <string>

#include "engine/menus/CCMenuItem.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/CodeEntry.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

PANEL_BINDINGS(CMGiftPackage, CodeEntryPanel)

CMGiftPackage* CMGiftPackage::create()
{
    return createPanelWithoutInit<CMGiftPackage>();
}

void CMGiftPackage::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    m_pCodeField = placeCodeField(m_pLabelCode, kFieldTag, kFieldTag, this);
}

void CMGiftPackage::sendCode(const std::string& code)
{
    if (NetModule* net = NetModule::create(this, 0)) {
        const JsonValue name("admin.get_gift_bag");
        // The account server's user id, which the game server's own data lacks.
        const JsonValue uid(DatModule::sharedDatModule()->getLoginUid());
        const JsonValue value(code);
        // The values go out in this order, name, user id, code, and the nullptr ends the list.
        net->addRequestWithValues(
            this, NET_REPLY_HANDLER(CMGiftPackage::onGiftBagResponse), &name, &uid, &value, nullptr);
        net->send();
    }
}

void CMGiftPackage::onGiftBagResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    std::string text;
    if (step.succeeded()) {
        // Player data is merged only on success; a failed code changes just the text that is
        // shown.
        step.mergeBaseData();
        text = getLocalizedString("item_hint_136");
    } else {
        text = step.errorText("item_hint_008");
    }
    showCodeOutcome(step, text);
}
