// The rules of smelting a crest, as the crest panels show them and the
// development server keeps them: what a material gives, a normal smelt's
// success rate and a smelt's price, at the edges of their bands.
#include "game/foundation/data/CrestRules.h"

#include <gtest/gtest.h>

#include <cstdio>

TEST(CrestRules, MaterialExperienceRatesAndPrices)
{
    struct {
        int level;
        int experience;
        int gain;
    } materials[] = {{1, 0, 30}, {1, 5000, 30}, {2, 100, 79}, {11, 1000, 701}, {12, 1000, 698}};
    for (const auto& m : materials)
        EXPECT_EQ(getFamilyMarkMaterialExp(m.level, m.experience), m.gain) << m.level << " " << m.experience;

    struct {
        int from;
        int to;
        const char* shown;
    } rates[] = {{3, 3, "100.0"}, {8, 8, "90.0"}, {8, 12, "72.0"}, {3, 25, "50.4"}, {1, 55, "6.0"},
        {45, 55, "20.0"},
        // Above the last band the rate ends at its factor.
        {55, 70, "40.0"}};
    for (const auto& r : rates) {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(getFamilyMarkSmeltRate(r.from, r.to)));
        EXPECT_STREQ(text, r.shown) << r.from << ">" << r.to;
    }

    struct {
        int level;
        int coins;
        int gold;
    } prices[] = {{5, 80000, 1}, {6, 88000, 75}, {50, 1060000, 2000}, {51, 5000000, 5000}};
    for (const auto& p : prices) {
        EXPECT_EQ(familyMarkSmeltCoins(p.level), p.coins) << p.level;
        EXPECT_EQ(familyMarkSmeltGold(p.level), p.gold) << p.level;
    }
}
