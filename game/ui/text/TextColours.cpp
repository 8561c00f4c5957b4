/*
 * Holds the shared ink colour and tints a won item's name together with the plate behind it.
 */
#include "game/ui/text/TextColours.h"

#include "engine/render/CCProtocols.h"
#include "engine/scene/CCNode.h"
#include "engine/text/CCLabelTTF.h"

using namespace engine;

const ccColor3B kPaperInk = {40, 34, 28};

void paintByRarity(CCLabelTTF* label, int rare, CCNode* plate)
{
    static const ccColor3B kColours[] = {{0, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 0}};
    if (!label || rare < 1 || rare > 4)
        return;
    // Rarity starts at 1 and the table at 0; the check above keeps the index within its four
    // entries.
    label->setColor(kColours[rare - 1]);
    if (auto* tinted = dynamic_cast<CCRGBAProtocol*>(plate))
        tinted->setColor(rare == 2 ? ccc3(90, 90, 90) : ccc3(255, 255, 255));
}
