/*
 * Supplies the horse-specific parts of ProducePanel: its design values, the two figures shown
 * before and after a feeding, the button caption and the two server requests. Replies go to
 * handlers named on ProducePanel, so this class sends requests but does not process their results.
 */
#include "game/equipment/horses/MHorseProduce.h"

#include "engine/text/CCLabelTTF.h"
#include "game/equipment/shared/ItemRecords.h"
#include "game/foundation/net/NetModule.h"

using JsonBox::JsonValue;
using namespace itemrecords;

PANEL_BINDINGS(MHorseProduce, ProducePanel, PANEL_MEMBER(MHorseProduce, m_pLabelBaseSpdCurr),
    PANEL_MEMBER(MHorseProduce, m_pLabelBaseSpdNext))

MHorseProduce* MHorseProduce::create()
{
    return createPanelWithLayerInit<MHorseProduce>();
}

const ProducePanel::Design& MHorseProduce::design() const
{
    // A function-local static is built on the first call and lives on, so the returned reference
    // stays valid.
    static const Design kFeeding = {"samuri", 3600, "20", 5, 5, false, "horse_feed_list_empty"};
    return kFeeding;
}

void MHorseProduce::showFigures(const JsonValue& owned, const JsonValue& row)
{
    const JsonValue& equip = row["equip"];
    const int level = owned["lv"].intOrZero();
    const int bonus = evolutionBonus(owned);
    const struct {
        const char* base;
        const char* growth;
        engine::CCLabelTTF* now;
        engine::CCLabelTTF* next;
    } figures[] = {{"bhp", "Ub1", m_pLabelBasePropCurr, m_pLabelBasePropNext},
        {"bspd", "Ub2", m_pLabelBaseSpdCurr, m_pLabelBaseSpdNext}};
    // Growth is counted from level 1, so level 5 shows the value after 4 steps beside the value
    // after 5, both with the same evolution bonus. A figure whose base is 0 is skipped and its
    // labels keep their text.
    for (const auto& figure : figures) {
        const int base = intColumn(equip[figure.base]);
        if (base == 0)
            continue;
        const float growth = fractionColumn(equip[figure.growth]);
        setLabel(figure.now, std::to_string(grownValue(base, growth, level - 1, bonus)) + ">");
        setLabel(figure.next, std::to_string(grownValue(base, growth, level, bonus)));
    }
}

std::string MHorseProduce::upgradeCaption(bool blocked) const
{
    // The captions read "speed up" when blocked and "feed" otherwise.
    return blocked ? "加速" : "喂养";
}

void MHorseProduce::addForgeRequest(NetModule* net, const std::string& uuid, const char* mode)
{
    // The uuid and then the mode follow the request's name; the null pointer ends the variable
    // argument list.
    net->addRequest(this, NET_REPLY_HANDLER(ProducePanel::onForgeResponse), "samuraibase.forge", uuid.c_str(),
        mode, nullptr);
}

void MHorseProduce::addClearRequest(NetModule* net)
{
    net->addRequest(this, NET_REPLY_HANDLER(ProducePanel::onClearForgeTimeResponse),
        "samuraibase.clear_forge_time", nullptr);
}
