// A dialog (here a card opened from a list panel, a page of its hub) holds
// the window while it shows and closes with the panel that opened it,
// however that panel leaves the screen. When the whole screen goes, the card
// and its opener go and come back together.
#include <gtest/gtest.h>

#include <functional>

#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/panels/ModalGuard.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelOver.h"
#include "support/map_building.h"
#include "support/panel_kit.h"
#include "support/window_input.h"

using namespace engine;

namespace {

constexpr int kOpenedCardTag = 20000;

class OpenedCardPanel : public CCLayer, public PanelBinding {
public:
    static OpenedCardPanel* make()
    {
        auto* panel = new OpenedCardPanel();
        panel->init();
        panel->autorelease();
        return panel;
    }
};

// A panel of its own class, opened in the middle, with a button over `box`.
OpenedCardPanel* openedCardPanelWith(const CCRect& box, vmtest::TapCounter* taps)
{
    OpenedCardPanel* panel = OpenedCardPanel::make();
    panel->addChild(vmtest::buttonAt(box, taps));
    centerPanel(panel);
    return panel;
}

class OpenedDialogTest : public vmtest::PanelTest {
protected:
    // The screen: a HUD holding a hub, and on the hub the list panel that
    // opens a card onto the HUD, drawn over both.
    void SetUp() override
    {
        PanelTest::SetUp();
        build();
    }
    void build()
    {
        scene = CCLayer::create();
        hud = CCLayer::create();
        scene->addChild(hud);
        hub = openedCardPanelWith(CCRect(0, 0, 960, 80), &hubTaps);
        hud->addChild(hub, kOpenedPanelZOrder, kOpenedPanelTag);
        opener = openedCardPanelWith(CCRect(0, 560, 960, 80), &openerTaps);
        addPage(hub, opener, 1, 1);
        run(scene);
        card = openedCardPanelWith(CCRect(430, 300, 100, 40), &cardTaps);
        openDialog(hud, card, kOpenedCardTag, kOpenedCardTag, opener);
        frames(1);
    }
    void TearDown() override
    {
        run(nullptr);
        PanelTest::TearDown();
    }

    CCLayer* scene = nullptr;
    CCLayer* hud = nullptr;
    OpenedCardPanel* hub = nullptr;
    OpenedCardPanel* opener = nullptr;
    OpenedCardPanel* card = nullptr;
    vmtest::TapCounter hubTaps, openerTaps, cardTaps;
};

// Beside the card, the opener's and the hub's buttons stay still; the
// card's own button works, and once it is gone they hear again.
TEST_F(OpenedDialogTest, TheCardTakesEveryTapWhileItShows)
{
    vmtest::mouseClick(CCPoint(480, 600));
    vmtest::mouseClick(CCPoint(480, 40));
    EXPECT_EQ(openerTaps.count, 0);
    EXPECT_EQ(hubTaps.count, 0);
    vmtest::mouseClick(CCPoint(480, 320));
    EXPECT_EQ(cardTaps.count, 1) << "the card's own button";
    card->removeFromParentAndCleanup(true);
    vmtest::mouseClick(CCPoint(480, 600));
    vmtest::mouseClick(CCPoint(480, 40));
    EXPECT_EQ(openerTaps.count, 1);
    EXPECT_EQ(hubTaps.count, 1);
}

TEST_F(OpenedDialogTest, TheCardClosesWithItsOpenerHoweverItLeaves)
{
    const struct {
        const char* what;
        std::function<void()> leave;
    } cases[] = {
        {"the opener closed", [this] { opener->removeFromParentAndCleanup(true); }},
        {"its hub closed", [this] { hub->removeFromParentAndCleanup(true); }},
        {"every panel of the HUD taken away", [this] { hud->removeAllChildrenWithCleanup(true); }},
        {"the opener replaced without cleanup", [this] { hub->removeChild(opener, false); }},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!first)
            build();
        first = false;
        ASSERT_EQ(hud->getChildByTag(kOpenedCardTag), card);
        c.leave();
        EXPECT_EQ(card->getParent(), nullptr) << "the card closed";
        EXPECT_FALSE(card->isRunning());
        ASSERT_NE(ModalGuard::guardOf(card), nullptr);
        EXPECT_FALSE(ModalGuard::guardOf(card)->isRunning()) << "its guard holds nothing";
        frames(1);
    }
}

// The HUD taken off the screen whole (another screen over it) keeps the
// card with its opener; put back, both show and the card holds again.
TEST_F(OpenedDialogTest, TheWholeScreenGoingKeepsTheCardWithItsOpener)
{
    hud->retain();
    scene->removeChild(hud, false);
    EXPECT_EQ(hud->getChildByTag(kOpenedCardTag), card) << "the card stays with its opener";
    scene->addChild(hud);
    hud->release();
    frames(1);
    EXPECT_TRUE(card->isRunning());
    vmtest::mouseClick(CCPoint(480, 600));
    EXPECT_EQ(openerTaps.count, 0) << "the card holds the window again";
}

}  // namespace
