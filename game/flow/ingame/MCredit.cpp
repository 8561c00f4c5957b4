#include "game/flow/ingame/MCredit.h"

#include <string>

#include "engine/actions/CCActionInterval.h"
#include "engine/text/CCLabelTTF.h"
#include "game/flow/account/FormFields.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;
using namespace engine::extension;

namespace {

// The sections in the order they roll: the title's key, the detail's key.
const char* const kSections[][2] = {
    {"credit_designer", "credit_designer_detail"},
    {"credit_programmer", "credit_programmer_detail"},
    {"credit_artist", "credit_artist_detail"},
    {"credit_qa", "credit_qa_detail"},
    {"credit_manager", "credit_manager_detail"},
    {"credit_thanks", "credit_thanks_detail"},
};
const char kFont[] = "Helvetica";

CCNode* blank(const CCSize& size)
{
    CCNode* node = CCNode::create();
    node->setContentSize(size);
    return node;
}

}  // namespace

MCredit* MCredit::create()
{
    return createPanelWithoutInit<MCredit>();
}

PANEL_BINDINGS(MCredit, PanelBinding, PANEL_MEMBER(MCredit, m_pVList),
    PANEL_MENU(MCredit, "onDoNothing", onDoNothing),
    PANEL_MENU(MCredit, "onButtonCloseForm", onButtonCloseForm))

void MCredit::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    // The list only frames and clips the roll: the player cannot drag it.
    formfields::holdListStill(m_pVList);
    // Scheduled before the panel is on stage, so the first roll comes with
    // its first frame there.
    scheduleTimer(CC_TIMER_HANDLER(MCredit::rollCredits), 0.0f);
}

void MCredit::onDoNothing(CCObject*)
{ }

void MCredit::onButtonCloseForm(CCObject*)
{
    removeFromParentAndCleanup(true);
}

void MCredit::rollCredits(float)
{
    if (!m_pVList)
        return;
    CCNode* container = m_pVList->getContainer();
    // A roll that has not quite finished must not go on moving the new one.
    container->stopAllActions();
    m_pVList->removeAllItems();
    const CCSize listSize = m_pVList->getContentSize();
    m_pVList->addItem(blank(listSize));
    const std::size_t count = sizeof(kSections) / sizeof(kSections[0]);
    for (std::size_t i = 0; i < count; ++i) {
        const struct {
            const char* key;
            float size;
        } lines[] = {{kSections[i][0], kTitleFontSize}, {kSections[i][1], kDetailFontSize}};
        for (const auto& line : lines) {
            CCLabelTTF* label = CCLabelTTF::create(getLocalizedString(line.key).c_str(), kFont, line.size);
            if (!label)
                continue;
            label->setColor(ccBLACK);
            label->setPositionX(listSize.width * 0.5f);
            m_pVList->addItem(label);
        }
        if (i + 1 < count)
            m_pVList->addItem(blank(CCSize(1.0f, kSectionGap)));
    }
    m_pVList->addItem(blank(listSize));

    const int travel = static_cast<int>(container->getContentSize().height - listSize.height);
    if (travel < 1)
        return;
    const float seconds = static_cast<float>(travel) * kSecondsPerPoint;
    container->runAction(CCMoveBy::create(seconds, CCPoint(0.0f, static_cast<float>(travel))));
    scheduleTimer(CC_TIMER_HANDLER(MCredit::rollCredits), seconds);
}
