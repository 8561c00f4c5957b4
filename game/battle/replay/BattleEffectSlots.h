#pragma once

namespace engine {
class CCNode;
}  // namespace engine

// The tags the effect nodes of a battle layer take: kMaxEffects slots, the
// slot k tagging its node kFirstEffectTag + k, -1 while free.
class BattleEffectSlots {
public:
    static constexpr int kMaxEffects = 32;
    static constexpr int kFirstEffectTag = 20000;

    BattleEffectSlots() { clear(); }

    // Every slot free.
    void clear();
    // The tag of the first free slot, now taken; -1 when every slot is.
    int take();
    // Frees the slot of `tag`; nothing for -1 or a tag not taken.
    void release(int tag);
    // Removes the node of the taken `tag` from `layer`, stopped first, and
    // frees its slot; nothing for -1 or a tag not taken.
    void remove(engine::CCNode* layer, int tag);

    const int* begin() const { return _tags; }
    const int* end() const { return _tags + kMaxEffects; }

private:
    int _tags[kMaxEffects];
};
