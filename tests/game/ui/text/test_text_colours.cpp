// A won item's name by its rarity, on the plate laid under it.
#include <gtest/gtest.h>

#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "game/ui/text/TextColours.h"
#include "support/sprite_test_view.h"
#include "tools/looks/PanelLooks.h"

using namespace engine;

namespace {

using TextColoursTest = spritetest::SpriteView;

TEST_F(TextColoursTest, EachRaritysNameReadsOnItsPlate)
{
    const ccColor3B paper = {0xe8, 0xd8, 0xb4};  // the plates' picture
    // No rarity uses this colour, so a label still showing 12, 34, 56 afterwards was left
    // unpainted. That is the expected result for rarities 0 and 5, just outside the painted range
    // of 1 to 4.
    const ccColor3B laidOut = {12, 34, 56};
    const struct {
        int rare;
        ccColor3B name;
    } cases[] = {
        {1, {0, 0, 0}},
        {2, {0, 255, 0}},
        {3, {0, 0, 255}},
        {4, {255, 0, 0}},
        {0, laidOut},
        {5, laidOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rare);
        CCLabelTTF* label = CCLabelTTF::create("名声", "DejaVu Sans", 20);
        label->setColor(laidOut);
        CCSprite* plate = CCSprite::create();
        paintByRarity(label, c.rare, plate);
        const ccColor3B name = label->getColor();
        EXPECT_EQ(name.r, c.name.r);
        EXPECT_EQ(name.g, c.name.g);
        EXPECT_EQ(name.b, c.name.b);
        // Contrast is measured for painted names only; 0 and 5 keep the colour set above.
        if (c.rare < 1 || c.rare > 4)
            continue;
        const ccColor3B tint = plate->getColor();
        // The tint multiplies the picture, channel by channel, and the integer division rounds
        // down. A red tint of 128 would give 232 * 128 / 255 = 116, while 255 leaves the paper's
        // 232.
        const ccColor3B ground = {static_cast<GLubyte>(paper.r * tint.r / 255),
            static_cast<GLubyte>(paper.g * tint.g / 255), static_cast<GLubyte>(paper.b * tint.b / 255)};
        EXPECT_GE(contrastRatio(name, ground), kLeastContrast);
    }
    // Without a plate the name is still painted.
    CCLabelTTF* label = CCLabelTTF::create("名声", "DejaVu Sans", 20);
    paintByRarity(label, 3, nullptr);
    EXPECT_EQ(label->getColor().b, 255);
}

}  // namespace
