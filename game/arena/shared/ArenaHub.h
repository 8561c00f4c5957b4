#pragma once

#include <string>

#include "game/foundation/json/JsonBox.h"

namespace engine {
class CCNode;
class CCObject;
}  // namespace engine

// What the arena's panels share about the hub layer they all sit on: the
// tags they find each other by (each child's z order is its tag), the
// sub-panels' files, and the player figures they show.
struct ArenaHub {
    enum Tag {
        kMatchTag = 0,
        kLeagueTag = 1,
        kChallengeTag = 2,
        kChooserTag = 3,
        kRankingTag = 4,
        kMainTag = 5,
        kFullScreenTag = 1000,
    };

    // The layout file of the sub-panel with `tag` (0 match, 1 league,
    // 2 challenge); null for any other tag.
    static const char* subPanelFile(int tag);
    // Reads that sub-panel with `owner` and adds it to `hub` at z and tag
    // `tag`; null (nothing added) when the file cannot be read.
    static engine::CCNode* openSubPanel(engine::CCNode* hub, int tag, engine::CCObject* owner);
};

// The player's server data, read only: a missing member reads as null, and
// nothing is inserted by looking.
const JsonBox::JsonValue& arenaPlayer();
// A number of either kind; 0 for anything else.
double arenaNumber(const JsonBox::JsonValue& value);
// "12胜 3负 (80.00%)": wins, losses and the rate the server keeps in
// percent. Built whole, however long the table's texts.
std::string leagueRecordText(const JsonBox::JsonValue& arena);
// The countdown to a pay-off at `payoff` seen at `now` (both in seconds
// since the epoch), after the caption "item_hint_125".
std::string payoffText(double payoff, double now);

// What the main panel asks of the panels it opens by file, without knowing
// their classes: the battle reward box and the rankings implement these.
class ArenaRewardsView {
public:
    virtual ~ArenaRewardsView() = default;
    virtual void showBattleRewards(const JsonBox::JsonValue& rewards) = 0;
};

class ArenaRankingView {
public:
    virtual ~ArenaRankingView() = default;
    virtual void requestRankList() = 0;
    virtual void requestChallengeRankList() = 0;
};
