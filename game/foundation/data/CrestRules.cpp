#include "game/foundation/data/CrestRules.h"

#include <cmath>

int getFamilyMarkMaterialExp(int level, int experience)
{
    if (level < 2)
        return 30;
    const float factor = level <= 11 ? 0.8f + -0.01f * static_cast<float>(level - 1)
                                     : 0.7f + -0.0025f * static_cast<float>(level - 11);
    return static_cast<int>(std::ceil(factor * static_cast<float>(experience)));
}

float getFamilyMarkSmeltRate(int level, int newLevel)
{
    float x = 1.0f;
    int at = level;
    for (;;) {
        float factor;
        int next;
        if (at <= 5) {
            factor = 1.0f;
            next = 6;
        } else if (at <= 10) {
            factor = 0.9f;
            next = 11;
        } else if (at <= 20) {
            factor = 0.8f;
            next = 21;
        } else if (at <= 30) {
            factor = 0.7f;
            next = 31;
        } else if (at <= 40) {
            factor = 0.6f;
            next = 41;
        } else if (at <= 50) {
            factor = 0.5f;
            next = 51;
        } else {
            factor = 0.4f;
            next = 61;
        }
        x *= factor;
        if (next > newLevel)
            break;
        at = next;
    }
    return x * 100.0f;
}

namespace {

struct CrestSmeltPrice {
    int upTo;
    int coins;
    int gold;
};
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
