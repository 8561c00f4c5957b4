#pragma once
// What the samurai card reveals share (the store's purchases, the bag's
// samurai items): a player of up to 32 effects on a host under fixed tags,
// the card "samuri_card.ccbi" filled from a samurai's texts, and the
// pictures of each rarity.

#include <string>

#include "engine/base/CCGeometry.h"
#include "engine/base/CCHandlers.h"
#include "game/foundation/json/JsonBox.h"

namespace engine {
class CCNode;
class CCObject;
}  // namespace engine

class NUIHud;

// Effect slots on a host: slot i plays under tag and z order 40000 + i.
class RevealEffects {
public:
    static constexpr int kSlots = 32;
    static constexpr int kFirstTag = 40000;

    RevealEffects();

    // The tag of the first free slot, now taken; -1 when all are taken.
    int takeSlot();
    // Adds the effect of row `index` of the effects table to `host` under
    // `tag`. False when the index or tag is negative or the effect's files
    // do not load; the slot holding `tag` is then free again, so a failed
    // effect never uses one up.
    bool createEffect(engine::CCNode* host, int index, int tag);
    // Stops and removes the host's effect of `tag` and frees its slot. A tag
    // no slot holds changes nothing.
    void removeEffect(engine::CCNode* host, int tag);
    // Plays the effect `name` on `host` at `position` as a reveal: its
    // animation `opening`, then `show` on `target` with the effect (the
    // card appears), its animation `closing`, `hold` seconds, and `done` on
    // `target` with the effect (which removes it). The window is held while
    // the effect is on the host (WindowHold.h): nothing beneath acts until
    // the reveal is over. The effect's tag, or -1 when it cannot be played:
    // nothing is then called and no slot is held.
    int playReveal(engine::CCNode* host, const std::string& name, const engine::CCPoint& position,
        const char* opening, const char* closing, float hold, engine::CCObject* target,
        engine::CCCallFuncNHandler show, engine::CCCallFuncNHandler done);
    // The tag slot `slot` holds; -1 when it is free or out of range.
    int tagAt(int slot) const;

private:
    void freeSlot(int tag);

    int m_tags[kSlots];
};

// The row index of the effect `name` in the effects table; 0 for a name it
// does not index.
int effectIndex(const std::string& name);

// The background and badge frames ("ui/programmable_info.plist") of a card
// of rarity `rare`, with the language `suffix` for the two special badges.
struct RarityFrames {
    std::string background;
    std::string badge;
};
RarityFrames rarityFrames(const std::string& rare, const std::string& suffix);

// Fills a "samuri_card.ccbi" from `texts`: the name under `nameKey`,
// "lead", "power", "intel", the portrait "image" and the "rare" pictures.
void fillSamuraiCard(engine::CCNode* card, const JsonBox::JsonValue& texts, const std::string& nameKey);

// The nearest HUD among the node's ancestors; null when none is one.
NUIHud* nearestHud(engine::CCNode* node);
