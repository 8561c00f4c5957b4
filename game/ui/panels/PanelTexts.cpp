/*
 * Walks a node tree, parent before children, and swaps label strings and button titles that name a
 * string-table key for the table's text. resolvePanelTexts tells the kinds of node apart and
 * writes the result back; tableText decides whether a string is a key and looks it up, and when it
 * returns false the node keeps its text.
 */
#include "game/ui/panels/PanelTexts.h"

#include <string>

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCString.h"
#include "engine/scene/CCNode.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/foundation/data/TableLookups.h"

using namespace engine;
using namespace engine::extension;

namespace {

// The table's text for "@<key>"; false for any other text.
bool tableText(const char* written, std::string* text)
{
    if (!written || written[0] != '@' || written[1] == '\0')
        return false;
    const std::string key = written + 1;
    // One character outside the set makes the whole string ordinary text: "@shop.title" is looked
    // up, while "@ 5 pm" fails at the space and stays without a log line.
    for (char c : key) {
        const bool keyCharacter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
            (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
        if (!keyCharacter)
            return false;
    }
    *text = getLocalizedString(key);
    // An empty result counts as a missing key, so the lookup never blanks a label.
    if (text->empty()) {
        CCConsoleLog("layout text: no string for \"%s\"", key.c_str());
        return false;
    }
    return true;
}

}  // namespace

void resolvePanelTexts(CCNode* node)
{
    if (!node)
        return;
    std::string text;
    if (auto* label = dynamic_cast<CCLabelTTF*>(node)) {
        if (tableText(label->getString(), &text))
            label->setString(text.c_str());
    } else if (auto* label = dynamic_cast<CCLabelBMFont*>(node)) {
        if (tableText(label->getString(), &text))
            label->setString(text.c_str());
    } else if (auto* button = dynamic_cast<CCControlButton*>(node)) {
        // One layout for all the states retitled, before the labels below
        // are visited.
        CCControlButtonLayoutHold hold(button);
        for (ControlState state : {Normal, Pressed, Disabled}) {
            CCString* title = button->stateTitle(state);
            if (title && tableText(title->getCString(), &text))
                button->setStateTitle(CCString::create(text), state);
        }
    }
    if (CCArray* children = node->getChildren()) {
        // A child that is not a CCNode casts to null, which the check at the top ignores.
        for (unsigned i = 0; i < children->count(); ++i)
            resolvePanelTexts(dynamic_cast<CCNode*>(children->objectAtIndex(i)));
    }
}
