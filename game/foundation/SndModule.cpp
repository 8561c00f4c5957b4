/*
 * Turns sound names into file paths through a JSON table and plays them on the shared audio
 * engine. loadSoundTable has to run before names can resolve.
 */
#include "game/foundation/SndModule.h"

#include "engine/platform/CCUserDefault.h"
#include "engine/platform/SimpleAudioEngine.h"
#include "game/foundation/DatModule.h"

SndModule* SndModule::sharedSndModule()
{
    // The lambda runs once, on the first call; a volume that was never saved starts at 1.0.
    static SndModule* module = [] {
        SndModule* made = new SndModule();
        engine::CCUserDefault* defaults = engine::CCUserDefault::sharedUserDefault();
        engine::SimpleAudioEngine* audio = engine::SimpleAudioEngine::sharedEngine();
        // The key's spelling is part of the saved data: changing it would make stored volumes fall
        // back to 1.0.
        audio->setBackgroundMusicVolume(defaults->getFloatForKey("background_music_volumn", 1.0f));
        audio->setEffectsVolume(defaults->getFloatForKey("effect_volumn", 1.0f));
        return made;
    }();
    return module;
}

void SndModule::loadSoundTable()
{
    DatModule::readJsonFile("json/sound.json", m_soundTable);
}

std::string SndModule::fileOf(const char* kind, const std::string& name)
{
    // For example, the effect "click" is read from base.base.effect.click.
    return m_soundTable["base"]["base"][kind][name].stringOrEmpty();
}

void SndModule::playBackgroundMusic(const std::string& name, bool loop, bool force)
{
    if (!force && name == m_currentMusic)
        return;
    // Remembered before the lookup, so even a name without a file counts as current and is skipped
    // when repeated without force.
    m_currentMusic = name;
    engine::SimpleAudioEngine::sharedEngine()->playBackgroundMusic(
        fileOf("background_music", name).c_str(), loop);
}

unsigned int SndModule::playEffect(const std::string& name)
{
    m_lastEffectId =
        engine::SimpleAudioEngine::sharedEngine()->playEffect(fileOf("effect", name).c_str(), false);
    return m_lastEffectId;
}
