/*
 * Connects code that knows an overlay merely as a CCNode to the CMTutorial behind it: each link
 * call casts the node and forwards to the tutorial.
 */
#include "game/flow/tutorial/TutorialNavigation.h"

#include "game/flow/tutorial/CMTutorial.h"
#include "game/ui/links/FlowLink.h"
#include "game/ui/panels/PanelLoaders.h"

namespace {

class FlowLinkImpl : public FlowLink {
public:
    bool runTutorialStep(engine::CCNode* overlay, int step) override
    {
        // A null node or one of another type makes the cast yield null; nothing runs then and the
        // caller gets false.
        CMTutorial* tutorial = dynamic_cast<CMTutorial*>(overlay);
        if (tutorial)
            tutorial->runStep(step);
        return tutorial != nullptr;
    }
    bool setTutorialHostPanel(engine::CCNode* overlay, engine::CCNode* host) override
    {
        CMTutorial* tutorial = dynamic_cast<CMTutorial*>(overlay);
        if (tutorial)
            tutorial->setHostPanel(host);
        return tutorial != nullptr;
    }
};

}  // namespace

void registerTutorialNavigation()
{
    // Static, so the address given to install stays valid after this function returns.
    static FlowLinkImpl link;
    FlowLinks::install(&link);
    providePanelLoader<CMTutorialLoader>("CMTutorial");
}
