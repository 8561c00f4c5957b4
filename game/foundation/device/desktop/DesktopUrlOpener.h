#pragma once

#include <string>
#include <vector>

// Opens URLs for the device helper. Every URL asked for is recorded; unless
// hand-off is switched off (tests do), it is also handed to xdg-open, which
// runs on its own: the game never waits for it.
class DesktopUrlOpener {
public:
    static void open(const std::string& url);

    static const std::vector<std::string>& openedUrls();
    static void clearOpenedUrls();

    // True by default; false keeps URLs in the record only.
    static void setHandOff(bool enabled);
    static bool handOff();
};
