#ifndef ENGINE_BASE_SIMPLEAUDIOENGINE_H
#define ENGINE_BASE_SIMPLEAUDIOENGINE_H

#include "engine/base/TypeInfo.h"

namespace engine {

// The engine's audio front: background music and sound effects. It keeps no
// state; each call forwards to the platform sound engine. A relative file
// path is looked up in the resources as the file utilities find files (and
// used as it is when they find nothing). Volumes are clamped to [0, 1] (a
// NaN volume becomes 1).
class SimpleAudioEngine : public TypeInfo {
public:
    static SimpleAudioEngine* sharedEngine();

    virtual uint32_t classTypeHash() const;
    uint32_t typeHash() const override { return classTypeHash(); }

    void preloadBackgroundMusic(const char* path);
    void playBackgroundMusic(const char* path, bool loop = false);
    void stopBackgroundMusic(bool releaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool willPlayBackgroundMusic();
    bool isBackgroundMusicPlaying();
    float getBackgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);

    float getEffectsVolume();
    void setEffectsVolume(float volume);
    unsigned int playEffect(const char* path, bool loop = false);
    void stopEffect(unsigned int soundId);
    void preloadEffect(const char* path);
    void unloadEffect(const char* path);

    static float clampVolume(float volume);
    // Loads the sound library on a thread of its own, so that the first
    // sound does not wait for it (loading it takes tens of milliseconds);
    // only the first call does anything, and no sound needs it called.
    static void prepareLibrary();

private:
    SimpleAudioEngine() = default;
};

}  // namespace engine

#endif
