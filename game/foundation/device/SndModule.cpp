/*
 * Turns sound names into files through the loaded sound table and hands them to the audio engine.
 * The shared module is made on first use and sets the saved volumes then, but loadSoundTable() has
 * to be called separately before names lead to files. The module also remembers the current music,
 * the last effect id and the newest effect names.
 */
#include "game/foundation/device/SndModule.h"

#include "engine/platform/CCUserDefault.h"
#include "engine/platform/SimpleAudioEngine.h"
#include "game/foundation/data/DatModule.h"

namespace {

SndModule*& instance()
{
    static SndModule* module = nullptr;
    return module;
}

}  // namespace

SndModule* SndModule::sharedSndModule()
{
    if (!instance()) {
        instance() = new SndModule();
        instance()->applySavedVolumes();
    }
    return instance();
}

void SndModule::purgeSharedSndModule()
{
    if (instance()) {
        // The table goes with the module: the next one starts with an empty table and needs
        // loadSoundTable() again.
        instance()->release();
        instance() = nullptr;
    }
}

SndModule::~SndModule() = default;

void SndModule::applySavedVolumes()
{
    float music = 1.0f;
    float effects = 1.0f;
    // Without user defaults, or with a volume never saved, full volume (1.0) applies.
    if (engine::CCUserDefault* defaults = engine::CCUserDefault::sharedUserDefault()) {
        music = defaults->getFloatForKey("background_music_volumn", 1.0f);
        effects = defaults->getFloatForKey("effect_volumn", 1.0f);
    }
    engine::SimpleAudioEngine::sharedEngine()->setBackgroundMusicVolume(music);
    engine::SimpleAudioEngine::sharedEngine()->setEffectsVolume(effects);
}

void SndModule::loadSoundTable()
{
    DatModule::readJsonFile("json/sound.json", _soundTable);
}

std::string SndModule::fileFor(const char* group, const std::string& name)
{
    // Member access as the rest of the game does it: a missing name leaves a
    // null member behind, which reads as no file.
    return _soundTable["base"]["base"][group][name].stringOrEmpty();
}

void SndModule::playBackgroundMusic(const std::string& name, bool loop, bool force)
{
    if (!force && name == _currentMusic)
        return;
    // Recorded before the file is looked up, so a name the table lacks becomes the current music
    // too.
    _currentMusic = name;
    const std::string file = fileFor("background_music", name);
    engine::SimpleAudioEngine::sharedEngine()->playBackgroundMusic(file.c_str(), loop);
}

std::vector<std::string> SndModule::getPlayedEffects() const
{
    return std::vector<std::string>(_playedEffects.begin(), _playedEffects.end());
}

unsigned int SndModule::playEffect(const std::string& name)
{
    _playedEffects.push_back(name);
    // The 65th name pushes out the oldest, leaving 64.
    while (_playedEffects.size() > kEffectsKept)
        _playedEffects.pop_front();
    const std::string file = fileFor("effect", name);
    _lastEffectId = engine::SimpleAudioEngine::sharedEngine()->playEffect(file.c_str(), false);
    return _lastEffectId;
}
