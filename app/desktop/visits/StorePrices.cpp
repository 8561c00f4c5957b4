/*
 * Reads prices off the nodes a page or panel shows: a label gives the figure, the picture on an
 * icon gives the currency. shownNumber answers -1 for anything unreadable, which keeps 0 usable as
 * a price. The price readers give an empty ShownPrice when either half cannot be read; for samurai
 * draws the price may also hold an entry for the vouchers that pay first.
 */
#include "app/desktop/visits/StorePrices.h"

#include <algorithm>

#include "app/desktop/roadkit/SceneNodes.h"
#include "engine/render/CCProtocols.h"
#include "engine/render/CCTextureCache.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "game/equipment/research/MAccelerate.h"
#include "game/foundation/data/DatModule.h"
#include "game/shop/store/CMStoreArms.h"
#include "game/shop/store/CMStoreSamuri.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// The number a shown label says; -1 when it is hidden or says none.
long long shownNumber(CCNode* node)
{
    auto* label = dynamic_cast<CCLabelProtocol*>(node);
    long long figure = -1;
    if (!label || !roadkit::shown(node) || !label->getString() ||
        !ledgerNumberShown(label->getString(), figure))
        return -1;
    return figure;
}

// Whether the shown sprite `node` shows the picture `frame`.
bool showsPicture(CCNode* node, const char* frame)
{
    auto* sprite = dynamic_cast<CCSprite*>(node);
    CCSpriteFrame* picture =
        frame ? CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(frame) : nullptr;
    // A null name, or one the frame cache lacks, gives no match, as does a node that is no sprite.
    return sprite && picture && roadkit::shown(sprite) && sprite->isFrameDisplayed(picture);
}

}  // namespace

namespace visits {

bool armsSaleShown(CMStoreArms* page, const std::string& id)
{
    CCNode* slot = page ? page->goodsSlot(id) : nullptr;
    return slot && shownNumber(slot->getChildByTag(CMStoreArms::kSalePriceTag)) >= 0;
}

ShownPrice armsPriceShown(CMStoreArms* page, const std::string& id)
{
    CCNode* slot = page ? page->goodsSlot(id) : nullptr;
    if (!slot)
        return {};
    const long long sale = shownNumber(slot->getChildByTag(CMStoreArms::kSalePriceTag));
    // A sale price of 0 still wins; only -1, no readable sale label, falls back to the listed
    // price.
    const long long figure =
        sale >= 0 ? sale : shownNumber(slot->getChildByTag(CMStoreArms::kListedPriceTag));
    const struct {
        const char* picture;
        const char* currency;
    } currencies[] = {{CMStoreArms::kCoinPicture, "coin"}, {CMStoreArms::kKizunaPicture, "kizuna"},
        {CMStoreArms::kGoldPicture, "gold"}};
    for (const auto& currency : currencies)
        if (figure >= 0 && showsPicture(slot->getChildByTag(CMStoreArms::kCurrencyIconTag), currency.picture))
            return {{figure, currency.currency}};
    return {};
}

ShownPrice samuraiPriceShown(CMStoreSamuri* page, int slot, int draws)
{
    CCNode* card = page ? page->slotCard(slot) : nullptr;
    const JsonValue& row = static_cast<const JsonValue&>(
        DatModule::sharedDatModule()->_slotsBase)["slotsbase"]["slot"][static_cast<std::size_t>(slot)];
    const long long figure = card ? shownNumber(card->getChildByTag(CMStoreSamuri::kPriceTag)) : -1;
    if (figure < 0)
        return {};
    std::string currency;
    const char* const members[] = {"coin", "kizuna", "gold", "sore"};
    // Type numbers start at 1 and the array at 0, so type 2 is "kizuna".
    for (int type = 1; type <= 4; ++type)
        if (showsPicture(card->getChildByTag(CMStoreSamuri::kCurrencyIconTag),
                CMStoreSamuri::currencyPicture(std::to_string(type))))
            currency = members[type - 1];
    // Without a known currency there is no price, even when vouchers would cover every draw.
    if (currency.empty())
        return {};
    // The vouchers pay first, one a draw: the kinds the slot takes.
    const long long vouchers =
        std::max(0LL, shownNumber(card->getChildByTag(CMStoreSamuri::kVoucherCountTag)));
    // A hidden voucher count was raised from -1 to 0 above. With 3 vouchers, 10 draws and a figure
    // of 50, 3 draws go by voucher and the other 7 cost 350.
    const long long byVoucher = std::min<long long>(vouchers, draws);
    ShownPrice price;
    if (byVoucher > 0) {
        std::string kinds;
        // Empty and "0" links name no kind. Links "12" and "15" make "item:12,15", one entry for
        // both kinds.
        for (const char* link : {"itemlink", "itemlink2"}) {
            const std::string kind = row[link].stringOrEmpty();
            if (!kind.empty() && kind != "0")
                kinds += (kinds.empty() ? "" : ",") + kind;
        }
        price.push_back({byVoucher, "item:" + kinds});
    }
    if (draws > byVoucher)
        price.push_back({figure * (draws - byVoucher), currency});
    return price;
}

ShownPrice acceleratePriceShown(MAccelerate* panel, int index)
{
    const long long figure = panel ? shownNumber(panel->priceLabel(index)) : -1;
    CCSprite* icon = panel ? panel->currencyIcon(index) : nullptr;
    if (figure < 0 || !icon || !roadkit::shown(icon))
        return {};
    // The icon is matched by texture pointer: the cache hands back the same texture for a path
    // already loaded.
    for (const GoodsCurrency currency : {GoodsCurrency::Coin, GoodsCurrency::Kizuna, GoodsCurrency::Gold})
        if (icon->getTexture() ==
            CCTextureCache::sharedTextureCache()->addImage(MAccelerate::currencyPicture(currency)))
            return {{figure, goodsCurrencyMember(currency)}};
    return {};
}

}  // namespace visits
