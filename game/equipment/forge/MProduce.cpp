/*
 * Fits the shared ProducePanel to the blacksmith by supplying its fixed settings, the current and
 * next figures of an item, the upgrade caption and the two server requests. Replies go to
 * ProducePanel's own handlers, and this class keeps no state of its own.
 */
#include "game/equipment/forge/MProduce.h"

#include "engine/text/CCLabelTTF.h"
#include "game/equipment/shared/ItemRecords.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"

using JsonBox::JsonValue;
using namespace itemrecords;

PANEL_BINDINGS(MProduce, ProducePanel, PANEL_MENU(MProduce, "onButtonProduce", onButtonProduce))

MProduce* MProduce::create()
{
    return createPanelWithLayerInit<MProduce>();
}

const ProducePanel::Design& MProduce::design() const
{
    // Static, so the reference handed out stays valid after the call.
    static const Design kForge = {"blacksmith", 1800, "1", 1, 4, true, "forge_list_empty"};
    return kForge;
}

void MProduce::showFigures(const JsonValue& owned, const JsonValue& row)
{
    const JsonValue& equip = row["equip"];
    static const struct {
        const char* column;
        const char* name;
    } properties[] = {{"batk", "item_hint_034"}, {"bdef", "item_hint_033"}, {"bhp", "item_hint_032"}};
    for (const auto& property : properties) {
        // The first column that isn't zero wins, in the order batk, bdef, bhp; a row with none of
        // them leaves the labels as they were.
        const int base = intColumn(equip[property.column]);
        if (base == 0)
            continue;
        const int level = owned["lv"].intOrZero();
        const float growth = fractionColumn(equip["Ub1"]);
        const int bonus = evolutionBonus(owned);
        // At lv 5 the left label is computed with 4 and the right one with 5, both with the same
        // evolution bonus.
        setLabel(m_pLabelBasePropCurr, std::to_string(grownValue(base, growth, level - 1, bonus)) + ">");
        setLabel(m_pLabelBasePropNext, std::to_string(grownValue(base, growth, level, bonus)));
        setLabel(m_pLabelBasePropName, getLocalizedString(property.name));
        return;
    }
}

std::string MProduce::upgradeCaption(bool blocked) const
{
    return getLocalizedString(blocked ? "item_hint_048" : "item_hint_049");
}

void MProduce::addForgeRequest(NetModule* net, const std::string& uuid, const char* mode)
{
    net->addRequest(this, NET_REPLY_HANDLER(ProducePanel::onForgeResponse), "blacksmith.forge", uuid.c_str(),
        mode, nullptr);
}

void MProduce::addClearRequest(NetModule* net)
{
    net->addRequest(this, NET_REPLY_HANDLER(ProducePanel::onClearForgeTimeResponse),
        "blacksmith.clear_forge_time", nullptr);
}
