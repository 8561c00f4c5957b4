/*
 * Plays one piece of music at a time and many short effects through SDL_mixer, whose functions are
 * reached through a table of pointers. The first request for a sound opens the audio device and
 * fills the table; m_open tells the other methods that the pointers may be used. Volumes set
 * earlier are recorded and applied on opening. Loaded effects are kept by path, and playing ones
 * are known to callers by an id that is mapped to the mixer channel.
 */
#include "engine/platform/desktop/SoundEngine.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <cstdio>
#include <mutex>
#include <thread>

#include "engine/base/CCSharedLibrary.h"

namespace engine {

namespace {
int toMixVolume(float v)
{
    // Adds a half so the cast rounds to the nearest step: with a maximum of 128, 0.7 gives 89.6 +
    // 0.5 = 90.1 and so 90.
    return static_cast<int>(v * MIX_MAX_VOLUME + 0.5f);
}

// The mixer library is opened when the first sound is asked for, not at
// start-up (nor when volumes are set): it pulls in some forty decoder and sound-server libraries whose
// loading would otherwise delay the first frame of every start.
struct MixerApi {
    // decltype takes the signature from the header without calling or linking the function, so the
    // program needs no link to the mixer library.
    decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&::Mix_FreeMusic) FreeMusic = nullptr;
    decltype(&::Mix_GetChunk) GetChunk = nullptr;
    decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&::Mix_HaltMusic) HaltMusic = nullptr;
    decltype(&::Mix_LoadMUS) LoadMUS = nullptr;
    decltype(&::Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&::Mix_PauseMusic) PauseMusic = nullptr;
    decltype(&::Mix_PausedMusic) PausedMusic = nullptr;
    decltype(&::Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
    decltype(&::Mix_PlayMusic) PlayMusic = nullptr;
    decltype(&::Mix_Playing) Playing = nullptr;
    decltype(&::Mix_PlayingMusic) PlayingMusic = nullptr;
    decltype(&::Mix_ResumeMusic) ResumeMusic = nullptr;
    decltype(&::Mix_RewindMusic) RewindMusic = nullptr;
    decltype(&::Mix_Volume) Volume = nullptr;
    decltype(&::Mix_VolumeMusic) VolumeMusic = nullptr;
};
// Null pointers until loadMixer succeeds; call through it only once the device is open.
MixerApi g_mixer;

// True once every function is found.
bool loadMixer()
{
    // The static runs the load once, even with two threads: one that arrives during the load waits
    // for it. A failure is remembered too and not tried again.
    static const bool loaded = [] {
        const CCLibrarySymbol symbols[] = {
            {"Mix_AllocateChannels", ccSymbolSlot(&g_mixer.AllocateChannels)},
            {"Mix_FreeChunk", ccSymbolSlot(&g_mixer.FreeChunk)},
            {"Mix_FreeMusic", ccSymbolSlot(&g_mixer.FreeMusic)},
            {"Mix_GetChunk", ccSymbolSlot(&g_mixer.GetChunk)},
            {"Mix_HaltChannel", ccSymbolSlot(&g_mixer.HaltChannel)},
            {"Mix_HaltMusic", ccSymbolSlot(&g_mixer.HaltMusic)},
            {"Mix_LoadMUS", ccSymbolSlot(&g_mixer.LoadMUS)},
            {"Mix_LoadWAV_RW", ccSymbolSlot(&g_mixer.LoadWAV_RW)},
            {"Mix_OpenAudio", ccSymbolSlot(&g_mixer.OpenAudio)},
            {"Mix_PauseMusic", ccSymbolSlot(&g_mixer.PauseMusic)},
            {"Mix_PausedMusic", ccSymbolSlot(&g_mixer.PausedMusic)},
            {"Mix_PlayChannelTimed", ccSymbolSlot(&g_mixer.PlayChannelTimed)},
            {"Mix_PlayMusic", ccSymbolSlot(&g_mixer.PlayMusic)},
            {"Mix_Playing", ccSymbolSlot(&g_mixer.Playing)},
            {"Mix_PlayingMusic", ccSymbolSlot(&g_mixer.PlayingMusic)},
            {"Mix_ResumeMusic", ccSymbolSlot(&g_mixer.ResumeMusic)},
            {"Mix_RewindMusic", ccSymbolSlot(&g_mixer.RewindMusic)},
            {"Mix_Volume", ccSymbolSlot(&g_mixer.Volume)},
            {"Mix_VolumeMusic", ccSymbolSlot(&g_mixer.VolumeMusic)},
        };
        return ccLoadSharedLibrary(
            "libSDL2_mixer-2.0.so.0", symbols, sizeof symbols / sizeof symbols[0], "SoundEngine");
    }();
    return loaded;
}
}  // namespace

void SoundEngine::prepareLibrary()
{
    static std::once_flag asked;
    // Only gets the loading started early. The result can be ignored, because openDevice calls
    // loadMixer again and gets the remembered answer or waits for it.
    std::call_once(asked, [] { ccPrepareLibraryInBackground([] { loadMixer(); }); });
}

SoundEngine* SoundEngine::sharedEngine()
{
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static SoundEngine* instance = new SoundEngine();
    return instance;
}

SoundEngine::SoundEngine() = default;

// The device, like the mixer library, is opened when a sound is first asked
// for: setting the volumes at start (the game does, before its first frame)
// only records them.
bool SoundEngine::openDevice()
{
    if (m_tried)
        return m_open;
    // Set before the attempt, so a failure at any step below is final and later requests return at
    // once.
    m_tried = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "SoundEngine: no audio (%s)\n", SDL_GetError());
        return false;
    }
    if (!loadMixer())
        return false;
    // 44,100 samples a second in stereo, in blocks of 1024 samples: about 23 ms each.
    if (g_mixer.OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        // Mix_GetError is a macro for SDL_GetError, which is why the table has no entry for it.
        std::fprintf(stderr, "SoundEngine: cannot open audio (%s)\n", Mix_GetError());
        return false;
    }
    // Up to 32 effects can sound together.
    g_mixer.AllocateChannels(32);
    g_mixer.VolumeMusic(toMixVolume(m_musicVolume));
    // Channel -1 means all channels, so this must follow their allocation.
    g_mixer.Volume(-1, toMixVolume(m_effectsVolume));
    m_open = true;
    return true;
}

bool SoundEngine::hasDevice()
{
    return openDevice();
}

Mix_Music* SoundEngine::musicFor(const char* path)
{
    if (!path || !openDevice())
        return nullptr;
    // Asking again for the loaded path neither reloads nor interrupts it.
    if (m_music && m_musicPath == path)
        return m_music;
    if (m_music) {
        // The old music is halted and freed before the new file is tried, so a failed load leaves
        // no music. m_music is then null, and the next request tries the file again.
        g_mixer.HaltMusic();
        g_mixer.FreeMusic(m_music);
        m_music = nullptr;
    }
    m_musicPath = path;
    m_music = g_mixer.LoadMUS(path);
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
    g_mixer.VolumeMusic(toMixVolume(m_musicVolume));
    // For music the number is how often it plays: 1 is once, -1 without end. The stopped flag is
    // cleared only when playing really started.
    if (g_mixer.PlayMusic(music, loop ? -1 : 1) == 0)
        m_musicStopped = false;
}

void SoundEngine::stopMusic()
{
    if (m_open)
        g_mixer.HaltMusic();
    // Set without a device too, so that willPlayMusic answers false after a stop.
    m_musicStopped = true;
}

void SoundEngine::pauseMusic()
{
    if (m_open)
        g_mixer.PauseMusic();
}

void SoundEngine::resumeMusic()
{
    if (m_open)
        g_mixer.ResumeMusic();
}

void SoundEngine::rewindMusic()
{
    if (m_open && m_music && !m_musicStopped)
        g_mixer.RewindMusic();
}

bool SoundEngine::willPlayMusic() const
{
    // Stays true while the music is paused, and also when it has played to its end, as only
    // stopMusic sets the flag.
    return m_music != nullptr && !m_musicStopped;
}

bool SoundEngine::isMusicPlaying() const
{
    // The mixer counts paused music as playing, hence the second question.
    return m_open && g_mixer.PlayingMusic() && !g_mixer.PausedMusic();
}

void SoundEngine::setMusicVolume(float volume)
{
    m_musicVolume = volume;
    if (m_open)
        g_mixer.VolumeMusic(toMixVolume(volume));
}

void SoundEngine::setEffectsVolume(float volume)
{
    m_effectsVolume = volume;
    // Reaches effects that are already sounding as well as later ones.
    if (m_open)
        g_mixer.Volume(-1, toMixVolume(volume));
}

Mix_Chunk* SoundEngine::chunkFor(const char* path)
{
    if (!path || !openDevice())
        return nullptr;
    auto it = m_chunks.find(path);
    if (it != m_chunks.end())
        return it->second;
    // The 1 makes the mixer close the file source itself after reading.
    Mix_Chunk* chunk = g_mixer.LoadWAV_RW(SDL_RWFromFile(path, "rb"), 1);
    if (!chunk) {
        // Failures are not stored, so the next request reads the file again.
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
    // Here the number counts repeats after the first playing, unlike for music: 0 is once. The
    // first -1 picks a free channel, the last sets no time limit. With all channels busy the
    // result is negative and the caller gets 0.
    int channel = g_mixer.PlayChannelTimed(-1, chunk, loop ? -1 : 0, -1);
    if (channel < 0)
        return 0;
    g_mixer.Volume(channel, toMixVolume(m_effectsVolume));
    unsigned int id = m_nextId++;
    // 0 means "no sound", so after 4294967295 (for a 32-bit unsigned) the counter skips it and
    // goes on with 1.
    if (m_nextId == 0)
        m_nextId = 1;
    // Replaces the id of an earlier effect on this channel, which from then on is reported as not
    // playing. Ids of effects that merely ended stay until then.
    m_channelIds[channel] = id;
    return id;
}

bool SoundEngine::isEffectPlaying(unsigned int soundId) const
{
    if (!m_open || soundId == 0)
        return false;
    for (const auto& entry : m_channelIds)
        if (entry.second == soundId)
            return g_mixer.Playing(entry.first) != 0;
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
            g_mixer.HaltChannel(it->first);
            // The iterator is invalid after this, so the method returns at once.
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
    // A stored chunk exists only if the device was opened, so the mixer pointers used below are
    // set without asking m_open.
    auto it = m_chunks.find(path);
    if (it == m_chunks.end())
        return;
    // Stop every channel still playing this chunk before freeing it.
    for (auto ch = m_channelIds.begin(); ch != m_channelIds.end();) {
        if (g_mixer.GetChunk(ch->first) == it->second) {
            g_mixer.HaltChannel(ch->first);
            // erase returns the next entry, so the loop must not advance again.
            ch = m_channelIds.erase(ch);
        } else {
            ++ch;
        }
    }
    // Freed before the entry is erased, because the pointer is read from that entry.
    g_mixer.FreeChunk(it->second);
    m_chunks.erase(it);
}

}  // namespace engine
