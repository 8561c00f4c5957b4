/*
 * Forwards music and effect calls to the shared SoundEngine, adjusting arguments on the way. File
 * paths go through resolved() and volumes being set go through clampVolume(); the other calls pass
 * straight on.
 */
#include "engine/platform/SimpleAudioEngine.h"

#include "engine/platform/CCFileUtils.h"
#include "engine/platform/desktop/SoundEngine.h"

#include <typeinfo>

namespace engine {

namespace {
SoundEngine* sound()
{
    return SoundEngine::sharedEngine();
}

// Sound tables name files relative to the resources, as every other table does.
const char* resolved(const char* path)
{
    // Null, empty and absolute paths pass through unchanged; the first two tests also guard the
    // read of path[0].
    return path && path[0] && path[0] != '/' ? CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(path)
                                             : path;
}
}  // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine()
{
    // Created on first use and never deleted, so the pointer stays usable while other static
    // objects are destroyed at exit.
    static SimpleAudioEngine* instance = new SimpleAudioEngine();
    return instance;
}

uint32_t SimpleAudioEngine::classTypeHash() const
{
    // Names the class rather than *this, so a subclass that does not override this method reports
    // the same hash.
    return typeNameHash(typeid(SimpleAudioEngine).name());
}

void SimpleAudioEngine::prepareLibrary()
{
    SoundEngine::prepareLibrary();
}

float SimpleAudioEngine::clampVolume(float volume)
{
    float v = volume < 1.0f ? volume : 1.0f;  // NaN fails the test and becomes 1
    // Negative volumes, negative infinity included, become 0: -0.5 passes the first test unchanged
    // and is raised here.
    if (v < 0.0f)
        v = 0.0f;
    return v;
}

void SimpleAudioEngine::preloadBackgroundMusic(const char* path)
{
    sound()->preloadMusic(resolved(path));
}
void SimpleAudioEngine::playBackgroundMusic(const char* path, bool loop)
{
    sound()->playMusic(resolved(path), loop);
}
void SimpleAudioEngine::stopBackgroundMusic(bool)
{
    sound()->stopMusic();
}
void SimpleAudioEngine::pauseBackgroundMusic()
{
    sound()->pauseMusic();
}
void SimpleAudioEngine::resumeBackgroundMusic()
{
    sound()->resumeMusic();
}
void SimpleAudioEngine::rewindBackgroundMusic()
{
    sound()->rewindMusic();
}
bool SimpleAudioEngine::willPlayBackgroundMusic()
{
    return sound()->willPlayMusic();
}
bool SimpleAudioEngine::isBackgroundMusicPlaying()
{
    return sound()->isMusicPlaying();
}
float SimpleAudioEngine::getBackgroundMusicVolume()
{
    return sound()->musicVolume();
}
void SimpleAudioEngine::setBackgroundMusicVolume(float volume)
{
    sound()->setMusicVolume(clampVolume(volume));
}
float SimpleAudioEngine::getEffectsVolume()
{
    return sound()->effectsVolume();
}
void SimpleAudioEngine::setEffectsVolume(float volume)
{
    sound()->setEffectsVolume(clampVolume(volume));
}
unsigned int SimpleAudioEngine::playEffect(const char* path, bool loop)
{
    // The returned number is the one stopEffect hands back to the sound engine.
    return sound()->playEffect(resolved(path), loop);
}
void SimpleAudioEngine::stopEffect(unsigned int soundId)
{
    sound()->stopEffect(soundId);
}
void SimpleAudioEngine::preloadEffect(const char* path)
{
    sound()->preloadEffect(resolved(path));
}
void SimpleAudioEngine::unloadEffect(const char* path)
{
    // Resolved as in preloadEffect and playEffect, so the same relative name leads to the same
    // file.
    sound()->unloadEffect(resolved(path));
}

}  // namespace engine
