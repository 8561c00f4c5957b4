#include "game/ui/panels/PanelOver.h"

#include <vector>

#include "engine/scene/CCNode.h"
#include "game/ui/panels/ModalGuard.h"
#include "game/ui/panels/PanelNodes.h"

using namespace engine;

namespace {

// The opener's side of the dialogs it opened: its child, so it hears the opener
// leave the screen, whatever takes it away. It keeps each dialog alive until
// the dialog has closed.
class DialogTie : public CCNode {
public:
    static DialogTie* of(CCNode* opener)
    {
        if (auto* tie = panelcheck::childOfClass<DialogTie>(opener))
            return tie;
        auto* tie = new DialogTie();
        tie->autorelease();
        opener->addChild(tie);
        return tie;
    }

    ~DialogTie() override
    {
        for (CCNode* card : m_cards)
            card->release();
    }

    void hold(CCNode* card)
    {
        dropClosed();
        card->retain();
        m_cards.push_back(card);
    }

    void onSceneExit() override
    {
        CCNode::onSceneExit();
        CCNode* opener = getParent();
        const std::vector<CCNode*> cards = m_cards;
        for (CCNode* card : cards) {
            CCNode* holder = card->getParent();
            // A card under the opener goes with it; one on a holder that
            // leaves too (the whole screen going) stays with its opener.
            if (!holder || !holder->isRunning() || panelcheck::isUnder(card, opener))
                continue;
            card->removeFromParentAndCleanup(true);
        }
        dropClosed();
    }

private:
    // Lets the cards that closed go, at the end of the frame: a caller
    // that met one among its holder's children may still read it.
    void dropClosed()
    {
        std::vector<CCNode*> open;
        for (CCNode* card : m_cards) {
            if (card->getParent()) {
                open.push_back(card);
                continue;
            }
            card->autorelease();
        }
        m_cards.swap(open);
    }

    std::vector<CCNode*> m_cards;
};

}  // namespace

void openDialog(CCNode* holder, CCNode* dialog, int zOrder, int tag, CCNode* opener)
{
    if (!dialog || !holder)
        return;
    ModalGuard::guard(dialog, true);
    holder->addChild(dialog, zOrder, tag);
    if (opener)
        DialogTie::of(opener)->hold(dialog);
}

void addPage(CCNode* holder, CCNode* page, int zOrder, int tag)
{
    if (!holder || !page)
        return;
    ModalGuard::guardPage(page);
    holder->addChild(page, zOrder, tag);
}

void guardDialogBox(CCNode* box)
{
    ModalGuard::guardBox(box);
}
