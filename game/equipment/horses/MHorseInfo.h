#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "game/ui/panels/NUIForm.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCSprite;
namespace extension {
class CCControlButton;
}
}  // namespace engine
class HorseListView;

// One of the player's horses: its picture and stars, a background by its
// rarity, its history and its skill. Previous and next step through the
// horse list's rows (the list waits hidden under the detail, tag 1000 of
// the same parent).
class MHorseInfo : public NUIForm, public PanelBinding, public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(MHorseInfo)
    static MHorseInfo* create();

    // The detail takes no touches of its own: the list's buttons under it
    // are hidden, and its own buttons register themselves.
    void onSceneEnter() override;
    void onSceneExit() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void showHorse(const std::string& uuid);
    const std::string& getUuid() const { return m_uuid; }
    engine::CCSprite* getSpritePic() const { return m_pSpritePic; }
    engine::CCSprite* getSpriteRareBg() const { return m_pSpriteRareBg; }
    engine::CCLabelTTF* getLabelSkill() const { return m_pLabelSkill; }
    engine::CCLabelTTF* getLabelSkillDesc() const { return m_pLabelSkillDesc; }
    engine::CCLabelTTF* getLabelHistory() const { return m_pLabelHistory; }
    engine::extension::CCControlButton* getButtonNext() const { return m_pButtonNext; }
    engine::extension::CCControlButton* getButtonPrevious() const { return m_pButtonPrevious; }

    void onButtonCloseForm(engine::CCObject* sender);
    void onButtonNext(engine::CCObject* sender = nullptr, unsigned int event = 0);
    void onButtonPrevious(engine::CCObject* sender = nullptr, unsigned int event = 0);

private:
    // The horse list under the detail; null when the parent's tag 1000 is
    // something else.
    HorseListView* horseList() const;

    std::string m_uuid;
    engine::CCSprite* m_pSpritePic = nullptr;
    engine::CCSprite* m_pSpriteRareBg = nullptr;
    engine::CCLabelTTF* m_pLabelSkill = nullptr;
    engine::CCLabelTTF* m_pLabelSkillDesc = nullptr;
    engine::CCLabelTTF* m_pLabelHistory = nullptr;
    engine::extension::CCControlButton* m_pButtonNext = nullptr;
    engine::extension::CCControlButton* m_pButtonPrevious = nullptr;
};

PANEL_LOADER(MHorseInfo, engine::extension::CCLayerLoader);
