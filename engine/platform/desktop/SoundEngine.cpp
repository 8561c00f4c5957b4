#include "engine/platform/desktop/SoundEngine.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <cstdio>

namespace engine {

namespace {
int toMixVolume(float v)
{
    return static_cast<int>(v * MIX_MAX_VOLUME + 0.5f);
}
}  // namespace

SoundEngine* SoundEngine::sharedEngine()
{
    static SoundEngine* instance = new SoundEngine();
    return instance;
}

SoundEngine::SoundEngine()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "SoundEngine: no audio (%s)\n", SDL_GetError());
        return;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        std::fprintf(stderr, "SoundEngine: cannot open audio (%s)\n", Mix_GetError());
        return;
    }
    Mix_AllocateChannels(32);
    m_open = true;
}

Mix_Music* SoundEngine::musicFor(const char* path)
{
    if (!m_open || !path)
        return nullptr;
    if (m_music && m_musicPath == path)
        return m_music;
    if (m_music) {
        Mix_HaltMusic();
        Mix_FreeMusic(m_music);
        m_music = nullptr;
    }
    m_musicPath = path;
    m_music = Mix_LoadMUS(path);
    if (!m_music)
        std::fprintf(stderr, "SoundEngine: cannot load music %s (%s)\n", path, Mix_GetError());
    return m_music;
}

void SoundEngine::preloadMusic(const char* path)
{
    musicFor(path);
}

void SoundEngine::playMusic(const char* path, bool loop)
{
    Mix_Music* music = musicFor(path);
    if (!music)
        return;
    Mix_VolumeMusic(toMixVolume(m_musicVolume));
    if (Mix_PlayMusic(music, loop ? -1 : 1) == 0)
        m_musicStopped = false;
}

void SoundEngine::stopMusic()
{
    if (m_open)
        Mix_HaltMusic();
    m_musicStopped = true;
}

void SoundEngine::pauseMusic()
{
    if (m_open)
        Mix_PauseMusic();
}

void SoundEngine::resumeMusic()
{
    if (m_open)
        Mix_ResumeMusic();
}

void SoundEngine::rewindMusic()
{
    if (m_open && m_music && !m_musicStopped)
        Mix_RewindMusic();
}

bool SoundEngine::willPlayMusic() const
{
    return m_music != nullptr && !m_musicStopped;
}

bool SoundEngine::isMusicPlaying() const
{
    return m_open && Mix_PlayingMusic() && !Mix_PausedMusic();
}

void SoundEngine::setMusicVolume(float volume)
{
    m_musicVolume = volume;
    if (m_open)
        Mix_VolumeMusic(toMixVolume(volume));
}

void SoundEngine::setEffectsVolume(float volume)
{
    m_effectsVolume = volume;
    if (m_open)
        Mix_Volume(-1, toMixVolume(volume));
}

Mix_Chunk* SoundEngine::chunkFor(const char* path)
{
    if (!m_open || !path)
        return nullptr;
    auto it = m_chunks.find(path);
    if (it != m_chunks.end())
        return it->second;
    Mix_Chunk* chunk = Mix_LoadWAV(path);
    if (!chunk) {
        std::fprintf(stderr, "SoundEngine: cannot load effect %s (%s)\n", path, Mix_GetError());
        return nullptr;
    }
    m_chunks[path] = chunk;
    return chunk;
}

unsigned int SoundEngine::playEffect(const char* path, bool loop)
{
    Mix_Chunk* chunk = chunkFor(path);
    if (!chunk)
        return 0;
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0)
        return 0;
    Mix_Volume(channel, toMixVolume(m_effectsVolume));
    unsigned int id = m_nextId++;
    if (m_nextId == 0)
        m_nextId = 1;
    m_channelIds[channel] = id;
    return id;
}

bool SoundEngine::isEffectPlaying(unsigned int soundId) const
{
    if (!m_open || soundId == 0)
        return false;
    for (const auto& entry : m_channelIds)
        if (entry.second == soundId)
            return Mix_Playing(entry.first) != 0;
    return false;
}

void SoundEngine::stopEffect(unsigned int soundId)
{
    if (!m_open || soundId == 0)
        return;
    for (auto it = m_channelIds.begin(); it != m_channelIds.end(); ++it) {
        if (it->second == soundId) {
            // The channel may have been reused by a later effect: only the
            // effect with this id is stopped.
            Mix_HaltChannel(it->first);
            m_channelIds.erase(it);
            return;
        }
    }
}

void SoundEngine::preloadEffect(const char* path)
{
    chunkFor(path);
}

void SoundEngine::unloadEffect(const char* path)
{
    if (!path)
        return;
    auto it = m_chunks.find(path);
    if (it == m_chunks.end())
        return;
    // Stop every channel still playing this chunk before freeing it.
    for (auto ch = m_channelIds.begin(); ch != m_channelIds.end();) {
        if (Mix_GetChunk(ch->first) == it->second) {
            Mix_HaltChannel(ch->first);
            ch = m_channelIds.erase(ch);
        } else {
            ++ch;
        }
    }
    Mix_FreeChunk(it->second);
    m_chunks.erase(it);
}

}  // namespace engine
