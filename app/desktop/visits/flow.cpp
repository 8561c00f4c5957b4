// The title's part of the tour: its options menu and the panels it opens.
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/visits/FeatureVisits.h"
#include "engine/scene/CCScene.h"
#include "engine/ui/CCControlButton.h"
#include "game/flow/boot/TitleLayer.h"
#include "game/flow/boot/TitleScene.h"

using namespace engine;
using namespace roadkit;
using namespace visits;

void queueTitleVisits(VisitQueue& tour, CCScene* scene)
{
    auto* titleScene = dynamic_cast<TitleScene*>(scene);
    TitleLayer* title = titleScene ? titleScene->getTitleLayer() : nullptr;
    if (!title)
        return;
    auto layer = [title]() -> CCNode* { return title; };
    PanelVisit options;
    options.name = "title options";
    options.container = layer;
    options.open = [title] {
        extension::CCControlButton* button = title->getButtonOption();
        if (!button || !shown(button))
            return PanelVisit::kNoControl;
        tap(button);
        return PanelVisit::kTapped;
    };
    options.keepsOpen = true;
    tour.queueVisit(options);
    // The options menu opens its panels beside itself, on the title layer.
    queueKeptPanelVisits(tour, layer,
        {{"title options: volume", "onButtonOption"}, {"title options: help", "onButtonHelp"},
            {"title options: about", "onButtonAbout"}},
        "title options");
}
