#include "game/shop/ShopNavigation.h"

#include "game/shop/CMGiftPackage.h"
#include "game/ui/links/ShopLink.h"
#include "game/ui/panels/PanelLoaders.h"

namespace {

// The shop operations the other features call; each panel that answers one
// overrides it here.
class ShopLinkImpl : public ShopLink { };

}  // namespace

void registerShopNavigation()
{
    static ShopLinkImpl link;
    ShopLinks::install(&link);
    providePanelLoader<CMGiftPackageLoader>("CMGiftPackage");
}
