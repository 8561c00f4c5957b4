// Audio front over the desktop sound engine, with SDL's dummy audio driver.
#include "engine/base/SimpleAudioEngine.h"
#include "engine/base/desktop/SoundEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

using namespace engine;

namespace {

// A mono 16-bit PCM WAV of a sine tone.
std::string writeWav(const std::string& path, int millis)
{
    const int rate = 22050;
    // For example, 2000 ms gives 22050 · 2000 / 1000 = 44100 samples, or 88200 bytes of data.
    const int samples = rate * millis / 1000;
    std::vector<int16_t> pcm(samples);
    for (int i = 0; i < samples; ++i)
        pcm[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / rate));
    // The values are written in the host's byte order, while WAV is little-endian, so the helper
    // needs a little-endian machine.
    auto put32 = [](FILE* f, uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto put16 = [](FILE* f, uint16_t v) { std::fwrite(&v, 2, 1, f); };
    FILE* f = std::fopen(path.c_str(), "wb");
    const uint32_t dataBytes = samples * 2;
    // The size field leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the format chunk
    // and 8 for the data header make 36.
    std::fwrite("RIFF", 1, 4, f); put32(f, 36 + dataBytes); std::fwrite("WAVE", 1, 4, f);
    std::fwrite("fmt ", 1, 4, f); put32(f, 16); put16(f, 1); put16(f, 1); put32(f, rate);
    // Two bytes per sample give the byte rate and the block size of a mono stream.
    put32(f, rate * 2); put16(f, 2); put16(f, 16);
    std::fwrite("data", 1, 4, f); put32(f, dataBytes);
    std::fwrite(pcm.data(), 2, samples, f);
    std::fclose(f);
    return path;
}

std::string tempWav(int millis)
{
    // This must be a writable array, because mkdtemp replaces the X characters in place. It
    // returns null on failure, and the file then goes straight into /tmp.
    char dir[] = "/tmp/vm-audio-XXXXXX";
    const char* made = mkdtemp(dir);
    return writeWav(std::string(made ? made : "/tmp") + "/tone.wav", millis);
}

} // namespace

TEST(SimpleAudioEngine, SharedInstanceAndTypeHash)
{
    EXPECT_EQ(SimpleAudioEngine::sharedEngine(), SimpleAudioEngine::sharedEngine());
    EXPECT_EQ(typeNameHash("a"), 65u);
    EXPECT_EQ(SimpleAudioEngine::sharedEngine()->classTypeHash(), typeNameHash(typeid(SimpleAudioEngine).name()));
    EXPECT_NE(SimpleAudioEngine::sharedEngine()->classTypeHash(), 0u);
}

TEST(SimpleAudioEngine, VolumesAreClamped)
{
    // NaN fails every ordered comparison, so it needs a defined outcome of its own: full volume.
    struct Case { float in; float out; } cases[] = {
        {1.5f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}, {1.0f, 1.0f}, {0.0f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f},
    };
    SimpleAudioEngine* audio = SimpleAudioEngine::sharedEngine();
    for (const Case& c : cases) {
        audio->setEffectsVolume(c.in);
        EXPECT_FLOAT_EQ(audio->getEffectsVolume(), c.out) << c.in;
        audio->setBackgroundMusicVolume(c.in);
        EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), c.out) << c.in;
    }
}

TEST(SimpleAudioEngine, PlaysGeneratedEffectAndMusic)
{
    // Without an open device the playing checks below would mean nothing, so the test stops here.
    ASSERT_TRUE(SoundEngine::sharedEngine()->hasDevice()) << "the dummy audio driver should open";
    SimpleAudioEngine* audio = SimpleAudioEngine::sharedEngine();
    // Two seconds should outlast the checks, so the effect that does not loop is still sounding
    // when it is queried.
    const std::string wav = tempWav(2000);

    unsigned int id = audio->playEffect(wav.c_str(), true);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(SoundEngine::sharedEngine()->isEffectPlaying(id));
    // Playing the same file again gets its own id, so stopping the first leaves the second
    // running.
    unsigned int second = audio->playEffect(wav.c_str(), false);
    EXPECT_NE(second, id);
    audio->stopEffect(id);
    EXPECT_FALSE(SoundEngine::sharedEngine()->isEffectPlaying(id));
    EXPECT_TRUE(SoundEngine::sharedEngine()->isEffectPlaying(second));
    // Unloading a file also ends an effect that is still playing from it.
    audio->unloadEffect(wav.c_str());
    EXPECT_FALSE(SoundEngine::sharedEngine()->isEffectPlaying(second));

    // An id of 0 reports failure.
    EXPECT_EQ(audio->playEffect("/nonexistent/missing.wav", false), 0u);

    audio->playBackgroundMusic(wav.c_str(), true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_TRUE(audio->willPlayBackgroundMusic());
    // Paused music does not count as playing, though it can be resumed.
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->stopBackgroundMusic(true);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    // After a stop with true, no music remains ready to play either.
    EXPECT_FALSE(audio->willPlayBackgroundMusic());
}
