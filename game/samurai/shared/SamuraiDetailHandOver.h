#pragma once

#include <string>

// What the panels that open the samurai detail ("menu_info.ccbi") hand it
// between loading and showing it: the panel the following panels return to
// (-1 the samurai list, -2 the vassal panel, any other value the vassal
// list), the tutorial's guides, and the samurai to show. The openers reach the
// detail through this alone, as the detail reads them back for browsing.
class SamuraiDetailHandOver {
public:
    virtual ~SamuraiDetailHandOver() = default;
    virtual void setReturnPanel(int code) = 0;
    virtual void setGuides(bool equip, bool trooper) = 0;
    virtual void showSamurai(const std::string& key) = 0;
};
