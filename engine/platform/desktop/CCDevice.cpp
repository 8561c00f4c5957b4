/*
 * Holds the device profile and the language override, and works out the preferred language. Both
 * values live in function-local statics shared by the static methods. The window takes its opening
 * size in points from the profile. The language is looked up afresh on each request: the override
 * first, then SDL's locale list, then the environment, then "en".
 */
#include "engine/platform/desktop/CCDevice.h"

#include <cstdlib>
#include <cstring>

#include <SDL.h>

namespace engine {

namespace {

CCDeviceProfile& currentProfile()
{
    static CCDeviceProfile profile;
    return profile;
}

std::string& languageOverride()
{
    static std::string language;
    return language;
}

// "zh_TW.UTF-8@stroke" -> "zh-TW"; "C" and "POSIX" say nothing.
std::string fromLocaleVariable(const char* value)
{
    std::string id;
    // Stops at the encoding, the modifier or the next entry of a list, so "pt_BR:en" gives
    // "pt-BR".
    for (const char* p = value; *p != '\0' && *p != '.' && *p != '@' && *p != ':'; ++p) {
        id.push_back(*p == '_' ? '-' : *p);
    }
    if (id == "C" || id == "POSIX") {
        return std::string();
    }
    return id;
}

}  // namespace

const CCDeviceProfile& CCDevice::getProfile()
{
    // The reference is to the live profile: a later setProfile changes what its holder sees.
    return currentProfile();
}

void CCDevice::setProfile(const CCDeviceProfile& profile)
{
    currentProfile() = profile;
}

CCDeviceProfile CCDevice::phoneProfile()
{
    return CCDeviceProfile {kCCDeviceIdiomPhone, 1.0f, 960.0f, 640.0f};
}

CCDeviceProfile CCDevice::retinaPhoneProfile()
{
    return CCDeviceProfile {kCCDeviceIdiomPhone, 2.0f, 480.0f, 320.0f};
}

CCDeviceProfile CCDevice::padProfile()
{
    return CCDeviceProfile {kCCDeviceIdiomPad, 1.0f, 1024.0f, 768.0f};
}

CCDeviceProfile CCDevice::retinaPadProfile()
{
    return CCDeviceProfile {kCCDeviceIdiomPad, 2.0f, 1024.0f, 768.0f};
}

bool CCDevice::profileFromName(const char* name, CCDeviceProfile* out)
{
    if (name == nullptr || out == nullptr) {
        return false;
    }
    // Names match exactly, case included; for an unknown one *out is left untouched.
    if (std::strcmp(name, "phone") == 0) {
        *out = phoneProfile();
    } else if (std::strcmp(name, "phone-retina") == 0) {
        *out = retinaPhoneProfile();
    } else if (std::strcmp(name, "pad") == 0) {
        *out = padProfile();
    } else if (std::strcmp(name, "pad-retina") == 0) {
        *out = retinaPadProfile();
    } else {
        return false;
    }
    return true;
}

int CCDevice::getInterfaceIdiom()
{
    return currentProfile().idiom;
}

float CCDevice::getScreenScale()
{
    return currentProfile().scale;
}

std::string CCDevice::getPreferredLanguage()
{
    if (!languageOverride().empty()) {
        return languageOverride();
    }
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        std::string id;
        // Only the first locale counts: "pt" with "BR" becomes "pt-BR", and a missing country
        // leaves the bare language.
        if (locales[0].language != nullptr) {
            id = locales[0].language;
            if (locales[0].country != nullptr && locales[0].country[0] != '\0') {
                id += "-";
                id += locales[0].country;
            }
        }
        // The strings belong to this one allocation, so id must have its copy before the free.
        SDL_free(locales);
        if (!id.empty()) {
            return id;
        }
    }
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            std::string id = fromLocaleVariable(value);
            // A variable holding "C" comes back empty and the next is tried: LC_ALL=C with
            // LANG=de_DE.UTF-8 gives "de-DE".
            if (!id.empty()) {
                return id;
            }
        }
    }
    return "en";
}

void CCDevice::setPreferredLanguage(const char* identifier)
{
    languageOverride() = identifier != nullptr ? identifier : "";
}

}  // namespace engine
