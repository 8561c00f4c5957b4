/*
 * Keeps track of the current application object and connects it to the desktop services behind it.
 * Construction tunes the allocator and registers the object; launch then runs the start-up hook
 * and, if that succeeds, starts the display link driver that also receives the frame interval.
 * Language and target platform are derived from CCDevice on each call.
 */
#include "engine/platform/desktop/CCApplication.h"

#include <cctype>
#include <string>

#include "engine/platform/desktop/CCAllocatorTuning.h"
#include "engine/platform/desktop/CCDevice.h"
#include "engine/platform/desktop/CCDisplayLinkDriver.h"

namespace engine {

namespace {
CCApplication* s_sharedApplication = nullptr;
}

CCApplication::CCApplication()
{
    ccTuneAllocator();
    s_sharedApplication = this;
}

CCApplication::~CCApplication()
{
    // A later application object may have taken the slot; destroying an older one must not clear
    // it.
    if (s_sharedApplication == this) {
        s_sharedApplication = nullptr;
    }
}

CCApplication* CCApplication::sharedApplication()
{
    return s_sharedApplication;
}

int CCApplication::launch()
{
    if (didFinishLaunching()) {
        CCDisplayLinkDriver::sharedDriver()->start();
    }
    // Zero is returned even when start-up is refused; the driver is then simply not started.
    return 0;
}

void CCApplication::setAnimationInterval(double seconds)
{
    CCDisplayLinkDriver::sharedDriver()->setFrameInterval(seconds);
}

int CCApplication::languageFromLocale(const char* locale)
{
    if (locale == nullptr) {
        return kLanguageEnglish;
    }
    std::string code;
    // Only the part before the first separator counts, in lower case: "zh_CN.UTF-8" becomes "zh".
    for (const char* p = locale; *p != '\0' && *p != '-' && *p != '_' && *p != '.' && *p != '@'; ++p) {
        code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
    }
    static const struct {
        const char* code;
        int language;
    } kLanguages[] = {
        {"en", kLanguageEnglish},
        {"zh", kLanguageChinese},
        {"fr", kLanguageFrench},
        {"it", kLanguageItalian},
        {"de", kLanguageGerman},
        {"es", kLanguageSpanish},
        {"ru", kLanguageRussian},
        {"ja", 7},
    };
    for (const auto& entry : kLanguages) {
        if (code == entry.code) {
            return entry.language;
        }
    }
    return kLanguageEnglish;
}

int CCApplication::getCurrentLanguage()
{
    return languageFromLocale(CCDevice::getPreferredLanguage().c_str());
}

int CCApplication::getTargetPlatform()
{
    return CCDevice::getInterfaceIdiom() == kCCDeviceIdiomPad ? kTargetIpad : kTargetIphone;
}

}  // namespace engine
