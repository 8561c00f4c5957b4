// The tour's visit to the challenge's rivals: each one's card opened from
// its row, its words about the player's relation with the rival held
// against the player's record.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/ArenaSteps.h"
#include "app/desktop/visits/FeatureVisits.h"
#include "engine/text/CCLabelTTF.h"
#include "game/arena/modes/CMArenaChallenge.h"
#include "game/arena/shared/ArenaRows.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;
using JsonBox::JsonValue;

using namespace roadkit;
using namespace visits;

namespace {

// The challenge's rivals in view, each one's card opened by its row's info
// button, looked at, its relation's words read against the player's record
// and closed with its close button.
struct RivalCardsState {
    int row = 0;  // the rival whose card is next
    bool open = false;  // its card was asked for
    double tappedAt = -1;
    std::string seen;  // "name: relation" of each card looked at
};

// The player's relation with `uid` in his record, as the card reads it: 0
// asked by him, 1 friends, 2 asked by the other, 3 none.
int relationInRecord(const std::string& uid)
{
    for (const JsonValue& relation : playerData()["friends"].arrayOrEmpty())
        if (relation["uuid"].stringOrEmpty() == uid)
            return relation["status"].intOrZero();
    return 3;
}

// The texts of the labels shown at or under `node`.
void shownTexts(CCNode* node, std::vector<std::string>& texts)
{
    if (!node || !node->isVisible())
        return;
    if (auto* label = dynamic_cast<CCLabelTTF*>(node))
        texts.push_back(label->getString());
    eachChild(node, [&texts](CCNode* child) { shownTexts(child, texts); });
}

// Why the card of a rival of relation `status` says the wrong thing; "" when
// it says what the relation is.
std::string rivalCardWrong(CCNode* card, int status)
{
    std::vector<std::string> texts;
    shownTexts(card, texts);
    const auto says = [&texts](const char* key) {
        return std::find(texts.begin(), texts.end(), getLocalizedString(key)) != texts.end();
    };
    const char* const words[] = {"item_hint_053", "ui_friend_add", "item_hint_054"};
    // A friend's card offers nothing to ask; the others one caption each.
    const char* expected = status == 0 ? words[0] : status == 2 ? words[2] : status == 3 ? words[1] : nullptr;
    for (const char* key : words) {
        if (key == expected && !says(key))
            return "the card lacks \"" + getLocalizedString(key) + "\"";
        if (key != expected && says(key))
            return "the card says \"" + getLocalizedString(key) + "\"";
    }
    return "";
}

}  // namespace

void queueChallengeRivalCards(VisitQueue& tour)
{
    auto action = std::make_shared<Visit>("arena: the challenge rivals' cards");
    auto state = std::make_shared<RivalCardsState>();
    action->needs([] {
        return onArena<CMArenaChallenge>() ? ""
                                           : "the arena shows no challenge (its challenge was not fought)";
    });
    action->then(
        "each rival's card in view",
        [self = action.get(), state, &tour](double elapsed) {
            CMArenaChallenge* challenge = onArena<CMArenaChallenge>();
            if (!challenge || !shown(challenge) || replyPending() || elapsed < kSettle)
                return Visit::wait();
            CCNode* hub = challenge->getParent();
            CCNode* card = hub ? hub->getChildByTag(CMArenaChallenge::kCardTag) : nullptr;
            const JsonBox::JsonArray& rivals = challenge->rivals();
            if (state->open) {
                if (!card && state->tappedAt >= 0) {
                    // Closed: the next rival's.
                    state->open = false;
                    state->tappedAt = -1;
                    ++state->row;
                    return Visit::wait();
                }
                if (!card)
                    return Visit::wait();
                if (state->tappedAt < 0) {
                    // Its card once it has settled: looked at and read.
                    const JsonValue& rival = rivals[static_cast<size_t>(state->row)];
                    const int status = relationInRecord(rival["uid"].stringOrEmpty());
                    tour.lookAt("arena challenge rival card (MFriendInfo)", card);
                    const std::string wrong = rivalCardWrong(card, status);
                    if (!wrong.empty())
                        return Visit::fail(rival["user_name"].stringOrEmpty() + " (relation " +
                            std::to_string(status) + "): " + wrong);
                    state->seen += (state->seen.empty() ? "" : ", ") + rival["user_name"].stringOrEmpty() +
                        ": " + std::to_string(status);
                }
                return tapEvery(boundButton(card, "onButtonCloseView"), elapsed, state->tappedAt);
            }
            if (card)
                return Visit::wait();
            HGVList* list = challenge->m_pRivalList;
            CCNode* container = list ? list->getContainer() : nullptr;
            for (; state->row < static_cast<int>(rivals.size()); ++state->row) {
                CCNode* row = container ? container->getChildByTag(state->row) : nullptr;
                CCNode* info = row && row->getChildByTag(ArenaRow::kInfo)
                    ? row->getChildByTag(ArenaRow::kInfo)->getChildByTag(1)
                    : nullptr;
                if (info && shown(info) && inView(info, list)) {
                    roadkit::tap(info);
                    state->open = true;
                    state->tappedAt = -1;
                    return Visit::wait();
                }
            }
            if (state->seen.empty())
                return Visit::fail("no rival of the challenge shows in view");
            self->setFigures("cards looked at and closed, with the relation each says (" + state->seen + ")");
            return Visit::next();
        },
        kArenaPanelSeconds * 6);
    tour.queueVisit(action);
}
