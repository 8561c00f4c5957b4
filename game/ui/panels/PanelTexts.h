#pragma once
// Texts a layout takes from the string table. A label's text, or a control
// button's title, written "@<key>" in a layout description is replaced,
// when the panel is read, by the string table's text for the key in the
// language the game runs in ("string<suffix>" of the row); a key the table
// lacks shows as written, so that it is seen, and is logged. Texts the code
// sets later are left alone.

namespace engine {
class CCNode;
}  // namespace engine

// Replaces every "@<key>" text of the node and the nodes below it.
void resolvePanelTexts(engine::CCNode* node);
