#pragma once

// The prices the store's pages and the speed-up panel show, read as a
// player reads them: the
// figure a label shows and the currency its picture stands for, for the
// ledger to hold against what the server took (purchaseDifference).
#include <string>

#include "app/desktop/roadkit/Ledger.h"

class CMStoreArms;
class CMStoreSamuri;
class MAccelerate;

namespace visits {

// The price the arms page's slot of goods row `id` shows: the sale price
// while it shows over the listed one, else the listed one; none while the
// slot is not filled or shows no price a player can read.
ShownPrice armsPriceShown(CMStoreArms* page, const std::string& id);
// Whether that slot shows a sale price.
bool armsSaleShown(CMStoreArms* page, const std::string& id);
// The price the samurai page's card `slot` shows for `draws` draws: one
// voucher a draw while its card shows the player holds some (the slot's
// voucher kinds), its price in its currency for each draw left.
ShownPrice samuraiPriceShown(CMStoreSamuri* page, int slot, int draws);
// The price the speed-up panel shows for its item `index` (0 to 2) while
// the player holds none: its figure and its currency's picture.
ShownPrice acceleratePriceShown(MAccelerate* panel, int index);

}  // namespace visits
