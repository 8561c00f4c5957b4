// The tour's campaign: the newest level played, a won position swept
// before the battle, the battle looked at and skipped, its result, and the
// rewards of its drop on the level map.
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roads/tour/TourRoad.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "game/battle/hud/BMMain.h"
#include "game/battle/hud/BMResult.h"
#include "game/battle/map/CMLevelMain.h"
#include "game/battle/map/CMStart.h"
#include "game/battle/map/CMSweepAttack.h"
#include "game/battle/replay/BattleCore.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"

using namespace engine;

using roadkit::findFirst;
using roadkit::shown;

bool TourRoad::picksByLevel()
{
    m_targetLevel = tourLevel();
    return true;
}

bool TourRoad::beforeAttack(CMStart* start)
{
    // The tour sweeps a won position before it fights.
    if (m_tourSwept)
        return false;
    CCNode* sweep = roadkit::boundButton(start, "onButtonSweep");
    if (!shown(sweep))
        return false;
    tapWhenSettled(sweep);
    return true;
}

int TourRoad::wantedPosition(int levelId)
{
    const int won = !m_tourSwept ? wonPosition(levelId) : -1;
    return won >= 0 ? won : std::max(0, nextPosition(levelId));
}

bool TourRoad::atResult(BMResult* result)
{
    if (screenSeconds() < kPanelSettleSeconds)
        return true;
    lookAtOnce("battle result (BMResult)", result);
    return m_levelRewards.leaveResult(*this, result);
}

void TourRoad::inBattle(CCScene* running)
{
    if (screenSeconds() < 2.0)
        return;
    lookAtOnce("battle", running);
    // Once the battle is looked at, the tour skips the rest with a skip
    // item when it holds one (the button turns off at the tap: one skip
    // a battle): the result then shows a skipped battle's field beside
    // the record's losses and kills.
    BMMain* control = findFirst<BMMain>(running);
    BattleCore* core = control ? control->getBattleCore() : nullptr;
    auto* skip = control ? dynamic_cast<CCMenuItem*>(roadkit::boundButton(control, "onButtonSkip")) : nullptr;
    if (core && core->_state == BattleCore::kStatePlaying && skip && skip->isEnabled() &&
        control->m_pLabelItemCount && std::string(control->m_pLabelItemCount->getString()) != "")
        tapWhenSettled(skip);
}

bool TourRoad::playTourSweep(CCScene* running)
{
    CMSweepAttack* sweep = findFirst<CMSweepAttack>(running);
    if (!sweep || !shown(sweep) || !sweep->getParent())
        return false;
    m_tourSwept = true;
    // A question on the map (the five sweeps, a warning) is answered yes;
    // the panel's own word that the items are in the bag is accepted. A
    // refusal's message is the road's failure (failOnMessage).
    if (CCNode* box =
            shownChildOf<NUIAlert>(sweep, shownChildOf<NUIAlertView>(sweep->getParent(), nullptr))) {
        answerQuestion("sweep question", box);
        return true;
    }
    if (findFirst<NUIAlert>(running) && shown(findFirst<NUIAlert>(running)))
        return false;
    at("level sweep", sweep);
    const std::size_t results = sweep->getSweepRewards().size();
    if (results == 0) {
        tapWhenSettled(roadkit::boundButton(sweep, "onButtonSweepByfive"));
        return true;
    }
    CCMenuItem* close = dynamic_cast<CCMenuItem*>(roadkit::boundButton(sweep, "onButtonCloseForm"));
    if (static_cast<std::size_t>(sweep->getShownCount()) < results || !close || !close->isEnabled() ||
        screenSeconds() < kPanelSettleSeconds + 1.0)
        return true;
    lookAtOnce("level sweep: five sweeps revealed (CMSweepAttack)", sweep);
    tapWhenSettled(close);
    return true;
}

bool TourRoad::playTourLevelMap(CCScene* running)
{
    CMLevelMain* hud = findFirst<CMLevelMain>(running);
    if (!hud)
        return false;
    if (m_levelRewards.rolling()) {
        const bool took = m_levelRewards.play(*this, hud, secondsSinceStart());
        if (m_levelRewards.over()) {
            std::printf("road: the stage is played %s\n", moment().c_str());
            std::fflush(stdout);
            m_done = true;
        }
        return took;
    }
    // The boss's words before the battle: each tap brings the next line.
    CCMenuItemImage* next = hud->getMenuItemNextDialogue();
    if (!hud->isDialogueShown() || !shown(next) || !next->isEnabled())
        return false;
    at("boss dialogue", next);
    tapWhenSettled(next);
    return true;
}
