#ifndef ENGINE_BASE_DESKTOP_CCDEVICE_H
#define ENGINE_BASE_DESKTOP_CCDEVICE_H

#include <string>

namespace engine {

enum ccDeviceIdiom {
    kCCDeviceIdiomPhone = 0,
    kCCDeviceIdiomPad = 1,
};

// The device the desktop stands in for: its idiom, screen scale (1, or 2 for a
// high-density screen) and screen size in points.
struct CCDeviceProfile {
    int idiom = kCCDeviceIdiomPhone;
    float scale = 1.0f;
    float width = 960.0f;
    float height = 640.0f;
};

class CCDevice {
public:
    // The current profile; a phone with scale 1 and 960 × 640 points until set.
    static const CCDeviceProfile& getProfile();
    static void setProfile(const CCDeviceProfile& profile);

    static CCDeviceProfile phoneProfile();  // 960 × 640, scale 1
    static CCDeviceProfile retinaPhoneProfile();  // 480 × 320, scale 2
    static CCDeviceProfile padProfile();  // 1024 × 768, scale 1
    static CCDeviceProfile retinaPadProfile();  // 1024 × 768, scale 2
    // "phone", "phone-retina", "pad" or "pad-retina"; false for anything else.
    static bool profileFromName(const char* name, CCDeviceProfile* out);

    static int getInterfaceIdiom();
    static float getScreenScale();

    // Identifier of the first preferred language ("zh-TW", "en", "pt-BR"): the
    // one set with setPreferredLanguage, else the system's preferred locales,
    // else the locale variables; "en" when nothing is known.
    static std::string getPreferredLanguage();
    // Overrides the system's answer; null or "" goes back to the system.
    static void setPreferredLanguage(const char* identifier);
};

}  // namespace engine

#endif
