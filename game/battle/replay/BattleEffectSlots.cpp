/*
 * Hands out distinct node tags from a fixed pool: a tag stays reserved from take until release,
 * remove or clear gives its slot back.
 */
#include "game/battle/replay/BattleEffectSlots.h"

#include "engine/scene/CCNode.h"

using namespace engine;

void BattleEffectSlots::clear()
{
    for (int& tag : _tags)
        tag = -1;
}

int BattleEffectSlots::take()
{
    for (int k = 0; k < kMaxEffects; ++k) {
        if (_tags[k] == -1) {
            _tags[k] = kFirstEffectTag + k;
            return _tags[k];
        }
    }
    return -1;
}

void BattleEffectSlots::release(int tag)
{
    for (int& slot : _tags)
        if (tag != -1 && slot == tag)
            slot = -1;
}

void BattleEffectSlots::remove(CCNode* layer, int tag)
{
    for (int& slot : _tags) {
        // A tag of -1 would match the first free slot and look up a child by -1, hence the skip.
        if (tag == -1 || slot != tag)
            continue;
        if (CCNode* node = layer->getChildByTag(tag)) {
            node->stopAllActions();
            layer->removeChild(node, true);
        }
        slot = -1;
        return;
    }
}
