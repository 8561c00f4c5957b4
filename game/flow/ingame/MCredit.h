#pragma once

#include "engine/layout/CCNodeLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCNode.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

class HGVList;

// The credits ("menu_credit.ccbi"), opened above the options panel: six
// sections, each a title and a detail text of the string table, rolling up
// through a clipped list from one list height of blank to the next, over and
// over for as long as the panel is open.
class MCredit : public engine::CCNode, public PanelBinding, public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(MCredit)

    // Seconds per point the text travels.
    static constexpr float kSecondsPerPoint = 0.03f;
    static constexpr float kTitleFontSize = 48.0f;
    static constexpr float kDetailFontSize = 24.0f;
    static constexpr float kSectionGap = 18.0f;

    static MCredit* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onDoNothing(engine::CCObject* sender);
    void onButtonCloseForm(engine::CCObject* sender);

    // One cycle: the list rebuilt, the roll started and the next cycle timed
    // for its end (the argument is not read).
    void rollCredits(float elapsed = 0.0f);

    HGVList* getList() const { return m_pVList; }

private:
    HGVList* m_pVList = nullptr;
};

PANEL_LOADER(MCredit, engine::extension::CCNodeLoader);
