/*
 * Reaches the label through a cast to its text interface, which also yields null for a null node.
 */
#include "game/ui/text/LabelText.h"

#include "engine/render/CCProtocols.h"
#include "engine/scene/CCNode.h"

using namespace engine;

void setLabel(CCNode* label, const std::string& text)
{
    if (CCLabelProtocol* shown = dynamic_cast<CCLabelProtocol*>(label))
        shown->setString(text.c_str());
}
