#ifndef ENGINE_BASE_DESKTOP_SOUNDENGINE_H
#define ENGINE_BASE_DESKTOP_SOUNDENGINE_H

#include <map>
#include <string>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

// The desktop sound engine behind the audio front: background music and sound
// effects over SDL2_mixer. It is always available: when no audio device can be
// opened it keeps its state (volumes, the current track) and plays nothing.
class SoundEngine {
public:
    static SoundEngine* sharedEngine();
    // Loads the mixer library on a thread of its own; the first call only.
    static void prepareLibrary();

    void preloadMusic(const char* path);
    void playMusic(const char* path, bool loop);
    void stopMusic();
    void pauseMusic();
    void resumeMusic();
    void rewindMusic();
    bool willPlayMusic() const;
    bool isMusicPlaying() const;
    float musicVolume() const { return m_musicVolume; }
    void setMusicVolume(float volume);

    float effectsVolume() const { return m_effectsVolume; }
    void setEffectsVolume(float volume);
    unsigned int playEffect(const char* path, bool loop);
    void stopEffect(unsigned int soundId);
    void preloadEffect(const char* path);
    void unloadEffect(const char* path);

    // True when an audio device is open (false when none could be); opens
    // it when no sound has been asked for yet.
    bool hasDevice();
    // Id of the effect now playing on a mixer channel, 0 when none.
    bool isEffectPlaying(unsigned int soundId) const;

private:
    SoundEngine();
    // Opens the device on the first call; false when it cannot be opened.
    bool openDevice();
    Mix_Chunk* chunkFor(const char* path);
    Mix_Music* musicFor(const char* path);

    bool m_tried = false;
    bool m_open = false;
    float m_musicVolume = 1.0f;
    float m_effectsVolume = 1.0f;
    std::string m_musicPath;
    Mix_Music* m_music = nullptr;
    bool m_musicStopped = true;
    std::map<std::string, Mix_Chunk*> m_chunks;
    std::map<int, unsigned int> m_channelIds;  // mixer channel -> effect id playing there
    unsigned int m_nextId = 1;
};

}  // namespace engine

#endif
