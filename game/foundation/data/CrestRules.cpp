/*
 * Computes crest smelting figures from two formulas and two level tables. Both tables are searched
 * from the lowest band up, so their rows must stay in rising order of upTo.
 */
#include "game/foundation/data/CrestRules.h"

#include <cmath>

int getFamilyMarkMaterialExp(int level, int experience)
{
    if (level < 2)
        return 30;
    // The two lines meet at 0.7 for level 11. Level 21 has a factor of 0.675, so 50 experience
    // gives 33.75, rounded up to 34.
    const float factor = level <= 11 ? 0.8f + -0.01f * static_cast<float>(level - 1)
                                     : 0.7f + -0.0025f * static_cast<float>(level - 11);
    return static_cast<int>(std::ceil(factor * static_cast<float>(experience)));
}

namespace {

// A normal smelt's rate is multiplied by the factor of each band of levels
// it passes, from the crest's level up to the level it reaches; the last
// band holds every level above those before it.
struct CrestRateBand {
    int upTo;
    float factor;
};
constexpr CrestRateBand kCrestRateBands[] = {
    {5, 1.0f}, {10, 0.9f}, {20, 0.8f}, {30, 0.7f}, {40, 0.6f}, {50, 0.5f}, {60, 0.4f}};

const CrestRateBand& crestRateBandOf(int level)
{
    for (const CrestRateBand& band : kCrestRateBands)
        if (level <= band.upTo)
            return band;
    return kCrestRateBands[sizeof kCrestRateBands / sizeof kCrestRateBands[0] - 1];
}

}  // namespace

float getFamilyMarkSmeltRate(int level, int newLevel)
{
    // Reaching this band ends the loop below: levels past 60 map back to it, and `at` would
    // otherwise stay at 61 forever.
    const CrestRateBand& last = kCrestRateBands[sizeof kCrestRateBands / sizeof kCrestRateBands[0] - 1];
    float x = 1.0f;
    for (int at = level;;) {
        const CrestRateBand& band = crestRateBandOf(at);
        // From level 4 to 12 the factors are 1.0, 0.9 and 0.8, a rate of about 72.
        x *= band.factor;
        if (band.upTo + 1 > newLevel || &band == &last)
            break;
        at = band.upTo + 1;
    }
    return x * 100.0f;
}

namespace {

struct CrestSmeltPrice {
    int upTo;
    int coins;
    int gold;
};
// Reaching level 6 costs 88000 coins or 75 gold; the last row takes everything from 51 up.
constexpr CrestSmeltPrice kCrestSmeltPrices[] = {{5, 80000, 1}, {10, 88000, 75}, {20, 220000, 200},
    {30, 320000, 400}, {40, 530000, 800}, {50, 1060000, 2000}, {1 << 30, 5000000, 5000}};

const CrestSmeltPrice& crestSmeltPriceOf(int newLevel)
{
    for (const CrestSmeltPrice& price : kCrestSmeltPrices)
        if (newLevel <= price.upTo)
            return price;
    return kCrestSmeltPrices[sizeof kCrestSmeltPrices / sizeof kCrestSmeltPrices[0] - 1];
}

}  // namespace

int familyMarkSmeltCoins(int newLevel)
{
    return crestSmeltPriceOf(newLevel).coins;
}

int familyMarkSmeltGold(int newLevel)
{
    return crestSmeltPriceOf(newLevel).gold;
}
