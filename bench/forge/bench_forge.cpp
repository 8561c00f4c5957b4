// The blacksmith's forge and evolution steps with the veteran's bag (28
// entries) against the same steps with the bag grown to 600 entries (the
// development server's `veteran_scale` record), in the same run: the panel
// opened on a HUD, the piece dropped into the slot and the frames the tour
// waits for the figures (0.5 s for the forge, 0.7 s for each evolution slot),
// then the request sent and the frames until its reply is handled plus the
// 0.3 s the tour looks at the result. Frames are stepped at the fixed 1/60 s
// and drawn headless, so both bags draw the same number of them: what grows
// with the bag is the work per drop, per frame and per reply.
//
// The steps stand on the panel tests' kit (the game's layouts and tables,
// the development server in-process); rounds alternate the two bags and the
// player's record is seeded afresh before each. Prints the median of each
// part per bag and the 600 / 28 ratio of the step (drop and reply; the
// opening, which builds every row of the list, is printed apart).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/CCAutoreleasePool.h"
#include "game/equipment/equipment_panel_test.h"
#include "game/equipment/forge/MProduce.h"
#include "game/equipment/forge/MProduceEvolution.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "tools/devserver/GameTables.h"
#include "tools/devserver/StartRecords.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

struct Parts {
    std::vector<double> open, drop, reply;
    double step() const { return median(drop) + median(reply); }
};

class ForgeBench : public equipmenttest::EquipmentPanelTest {
protected:
    void SetUp() override
    {
        EquipmentPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        writeGamePanels("equipment",
            {"menu_produce", "menu_produce_evolution", "menu_produce_item", "menu_horse_list",
                "menu_horse_list_item"});
        writeGamePanels("flow", {"tutorial_single_func"});
        DatModule* data = DatModule::sharedDatModule();
        loadGameTables({{"samuri_base", &data->_samuriBase}, {"effects", &data->_effects}});
        DatModule::buildIdIndex(data->_samuriBase);
        DatModule::buildIdIndex(data->_effects);
        for (const char* name : {"NUIAlertView", "CMTutorialSingleFunc", "MProduce"})
            registerPanelLoader(extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), name);
        hud = equipmenttest::RecordingHud::create();
        run(hud);
        for (const char* name : {"veteran", "veteran_scale"}) {
            JsonValue record =
                devserver::loadStartRecord(server().contentPath(), name, devserver::GameTables::game());
            ASSERT_TRUE(record.holdsObject()) << name;
            // No cool-down blocks the forge; the introduction was seen.
            record["city"]["blacksmith"]["cumulative_time"] = 0;
            record["city"]["blacksmith"]["last_forge_time"] = 0;
            record["tutorial"]["blacksmith"] = 1;
            records.push_back(record);
        }
    }

    // The player's record replaced by bag `which`'s, the player logged in
    // afresh with its data loaded.
    void seed(size_t which)
    {
        seedPlayer(R"({"item": null, "samuri": null, "corp": null, "city": null})");
        ASSERT_TRUE(server().seedPlayer(records[which]));
        if (!loggedIn) {
            startServer();
            loggedIn = true;
        } else {
            seedPlayer("{}");
        }
        ASSERT_FALSE(HasFatalFailure());
        server().forgetRequests();
    }

    template <class Panel> Panel* open(const char* file)
    {
        hud->removeChildByTag(1000, true);
        CCAutoreleasePoolStack::sharedPoolStack()->popPool();
        Panel* panel = loadPanel<Panel>(file, hud);
        if (!panel)
            return nullptr;
        hud->addChild(panel, 1000, 1000);
        frames(2);
        return panel;
    }

    // The list's cell that carries `uuid`, as the tour finds it, and its
    // dragged icon.
    template <class Panel>
    static bool cellOf(Panel* panel, const std::string& uuid, HGDroppableMenuItemImage** cell, CCNode** icon)
    {
        *cell = panel->itemDroppable(uuid);
        *icon = *cell ? (*cell)->getDraggable() : nullptr;
        return *icon != nullptr;
    }

    // The reply handled, then the 0.3 s the tour looks at the result.
    void replyFrames()
    {
        deliverReplies();
        stepSeconds(0.3);
    }

    void forgeRound(size_t which, Parts& parts)
    {
        ASSERT_NO_FATAL_FAILURE(seed(which));
        Clock::time_point start = Clock::now();
        MProduce* forge = open<MProduce>("menu_produce.ccbi");
        ASSERT_NE(forge, nullptr) << allLines();
        parts.open.push_back(msSince(start));
        HGDroppableMenuItemImage* cell = nullptr;
        CCNode* icon = nullptr;
        ASSERT_TRUE(cellOf(forge, "i10", &cell, &icon)) << "no i10 in the forge's list";
        start = Clock::now();
        // What the slot's drop hands over, then the frames the tour waits.
        forge->onItemDropped(cell, icon, forge->getSlot());
        stepSeconds(0.5);
        parts.drop.push_back(msSince(start));
        ASSERT_EQ(forge->slotUuid(), "i10");
        start = Clock::now();
        forge->onButtonProduce(nullptr);
        replyFrames();
        parts.reply.push_back(msSince(start));
        ASSERT_EQ(gatewayRequests().size(), 1u) << allLines();
        hud->removeChildByTag(1000, true);
    }

    void evolutionRound(size_t which, Parts& parts)
    {
        ASSERT_NO_FATAL_FAILURE(seed(which));
        Clock::time_point start = Clock::now();
        MProduceEvolution* panel = open<MProduceEvolution>("menu_produce_evolution.ccbi");
        ASSERT_NE(panel, nullptr) << allLines();
        parts.open.push_back(msSince(start));
        double dropping = 0;
        int slot = 1;
        for (const char* uuid : {"e1", "e2"}) {
            HGDroppableMenuItemImage* cell = nullptr;
            CCNode* icon = nullptr;
            ASSERT_TRUE(cellOf(panel, uuid, &cell, &icon)) << "no " << uuid << " listed";
            start = Clock::now();
            panel->onSlotAccept(cell, icon, panel->slot(slot));
            stepSeconds(0.7);
            dropping += msSince(start);
            ASSERT_EQ(panel->slotUuid(slot), uuid);
            ++slot;
        }
        parts.drop.push_back(dropping);
        start = Clock::now();
        panel->onButtonEvolution(nullptr);
        replyFrames();
        parts.reply.push_back(msSince(start));
        ASSERT_EQ(gatewayRequests().size(), 1u) << allLines();
        hud->removeChildByTag(1000, true);
    }

    equipmenttest::RecordingHud* hud = nullptr;
    std::vector<JsonValue> records;
    bool loggedIn = false;
};

void print(const char* step, const Parts (&bags)[2], const size_t (&sizes)[2])
{
    std::printf("%s\n", step);
    std::printf("  %5s %10s %10s %10s %10s\n", "bag", "open ms", "drop ms", "reply ms", "step ms");
    for (int b = 0; b < 2; ++b)
        std::printf("  %5zu %10.1f %10.1f %10.1f %10.1f\n", sizes[b], median(bags[b].open),
            median(bags[b].drop), median(bags[b].reply), bags[b].step());
    const double ratio = bags[1].step() / bags[0].step();
    std::printf("  step at %zu / at %zu: %.2f (target <= 2.0: %s); opening %.2f\n", sizes[1], sizes[0], ratio,
        ratio <= 2.0 ? "met" : "missed", median(bags[1].open) / median(bags[0].open));
}

}  // namespace

TEST_F(ForgeBench, ForgeAndEvolutionAt28And600Items)
{
    size_t sizes[2];
    for (size_t b = 0; b < 2; ++b)
        sizes[b] = records[b]["item"].size();
    Parts forge[2], evolution[2];
    // The two bags alternate, the order flipping each round, after one
    // untimed round of each.
    for (int round = -1; round < kRounds; ++round) {
        for (size_t k = 0; k < 2; ++k) {
            const size_t b = round % 2 == 0 ? k : 1 - k;
            Parts forgeParts, evolutionParts;
            ASSERT_NO_FATAL_FAILURE(forgeRound(b, round < 0 ? forgeParts : forge[b]));
            ASSERT_NO_FATAL_FAILURE(evolutionRound(b, round < 0 ? evolutionParts : evolution[b]));
        }
    }
    std::printf("median of %d rounds, frames at 1/60 s drawn headless\n", kRounds);
    print("the blacksmith's forge (i10 dropped, forged)", forge, sizes);
    print("the blacksmith's evolution (e1 and e2 dropped, evolved)", evolution, sizes);
    std::fflush(stdout);
}
