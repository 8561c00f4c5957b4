#pragma once

#include <string>

#include "app/desktop/roads/shared/ScreenDriver.h"

// The road to the city (`--road city`): the start-up road, the city's entry
// dialogs closed, and done once the city has shown for a moment; it then
// says whether the main form shows every button.
class CityRoad : public ScreenDriver {
public:
    std::string doneLine() const override;

private:
    void playCity(engine::CCScene* running) override;
    // One line: how many of the main form's buttons show, naming the others.
    void reportMainForm(engine::CCScene* running);
};
