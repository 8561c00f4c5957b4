#pragma once

#include <string>

#include "game/foundation/json/JsonBox.h"

namespace engine {
class CCNode;
}  // namespace engine

// What the crest panels share beyond the records: the kind row, the
// picture and the composing panel's return (their progress bar is the
// toolkit's ProgressBar).
namespace familymarkpanels {

// The crest kind table's row of `kind`; null when there is none.
const JsonBox::JsonValue& kindRow(const std::string& kind);
// The sprite `target` takes the picture "item/<name>" of the download
// folder when it loads; false otherwise.
bool showPicture(engine::CCNode* target, const std::string& name);
// Opens the crest composing panel over `parent` at z and tag 1001, handing
// it the timelines of its file through the equipment link.
void reopenCompose(engine::CCNode* parent);
// Whether the node's user object is the text "compose".
bool openedByCompose(engine::CCNode* node);

}  // namespace familymarkpanels
