/*
 * Keeps one shared list of covers as bare pointers it does not own, so a cover has to be removed
 * before it is destroyed. Adding twice leaves one entry, and a query stops at the first cover that
 * answers yes.
 */
#include "game/ui/text/HGTextCover.h"

#include <algorithm>
#include <vector>

using engine::CCNode;

namespace {

std::vector<HGTextCover*>& stageCovers()
{
    static std::vector<HGTextCover*> covers;
    return covers;
}

}  // namespace

void HGTextCover::add(HGTextCover* cover)
{
    std::vector<HGTextCover*>& covers = stageCovers();
    if (cover && std::find(covers.begin(), covers.end(), cover) == covers.end())
        covers.push_back(cover);
}

void HGTextCover::remove(HGTextCover* cover)
{
    std::vector<HGTextCover*>& covers = stageCovers();
    covers.erase(std::remove(covers.begin(), covers.end(), cover), covers.end());
}

bool HGTextCover::covered(CCNode* control)
{
    for (HGTextCover* cover : stageCovers())
        if (cover->coversText(control))
            return true;
    return false;
}
