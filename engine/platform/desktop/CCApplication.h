#ifndef ENGINE_BASE_CCAPPLICATION_H
#define ENGINE_BASE_CCAPPLICATION_H

#include "engine/platform/CCApplicationProtocol.h"

namespace engine {

// Base of the game's one application object. Constructing it registers it
// as the shared application; destroying it clears the registration.
class CCApplication : public CCApplicationProtocol {
public:
    CCApplication();
    ~CCApplication() override;

    static CCApplication* sharedApplication();

    // didFinishLaunching; when it answers true the display-link driver starts.
    // Always 0.
    int launch();

    // Passes the frame interval to the display-link driver.
    void setAnimationInterval(double seconds) override;
    // The first preferred language, mapped to ccLanguageType (7 for Japanese).
    int getCurrentLanguage() override;
    // kTargetIpad with a pad device profile, else kTargetIphone.
    int getTargetPlatform() override;

    // Language code ("zh", "pt", ...) of a locale identifier such as
    // "zh-Hant", "pt_BR.UTF-8" or "ja" mapped by the language table.
    static int languageFromLocale(const char* locale);
};

}  // namespace engine

#endif
