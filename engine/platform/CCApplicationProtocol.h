#ifndef ENGINE_BASE_CCAPPLICATIONPROTOCOL_H
#define ENGINE_BASE_CCAPPLICATIONPROTOCOL_H

namespace engine {

enum ccLanguageType {
    kLanguageEnglish = 0,
    kLanguageChinese = 1,
    kLanguageFrench = 2,
    kLanguageItalian = 3,
    kLanguageGerman = 4,
    kLanguageSpanish = 5,
    kLanguageRussian = 6,
    // Japanese has no named constant; getCurrentLanguage answers 7 for it.
};

enum TargetPlatform {
    kTargetWindows = 0,
    kTargetLinux = 1,
    kTargetMacOS = 2,
    kTargetAndroid = 3,
    kTargetIphone = 4,
    kTargetIpad = 5,
    kTargetBlackBerry = 6,
};

// The application's life cycle as the engine calls it. The game implements
// the first three operations.
class CCApplicationProtocol {
public:
    virtual ~CCApplicationProtocol() = default;

    // Attach the GL view, choose the design resolution, run the first scene.
    // True starts the frame loop.
    virtual bool didFinishLaunching() = 0;
    virtual void didEnterBackground() = 0;
    virtual void willEnterForeground() = 0;
    virtual void setAnimationInterval(double seconds) = 0;
    virtual int getCurrentLanguage() = 0;
    virtual int getTargetPlatform() = 0;
};

}  // namespace engine

#endif
