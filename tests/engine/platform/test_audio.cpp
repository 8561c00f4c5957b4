// Audio front over the desktop sound engine, with SDL's dummy audio driver.
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/SimpleAudioEngine.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/platform/desktop/SoundEngine.h"
#include "support/child_processes.h"
#include "tools/fixtures/Audio.h"
#include "tools/fixtures/Files.h"

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace engine;

namespace {

// A two-second tone as a WAV file in a folder of its own.
class ToneFile {
public:
    // The body runs after the members are initialised, so the path is ready here. The result is
    // kept in a flag for the test to assert on, because a fatal gtest assertion cannot be used in
    // a constructor.
    ToneFile() { written = fixtures::writeFile(path, fixtures::wavBytes(fixtures::sineTone(2000))); }
    // Must stay declared before the path, which is built from it: members are initialised in the
    // order of declaration.
    fixtures::TempDir dir;
    const std::string path = dir.file("tone.wav");
    bool written = false;
};

}  // namespace

TEST(SimpleAudioEngine, SharedInstanceAndTypeHash)
{
    EXPECT_EQ(SimpleAudioEngine::sharedEngine(), SimpleAudioEngine::sharedEngine());
    EXPECT_EQ(typeNameHash("a"), 65u);
    // The expected hash is computed from typeid at run time, because the text of a type name
    // depends on the compiler.
    EXPECT_EQ(
        SimpleAudioEngine::sharedEngine()->classTypeHash(), typeNameHash(typeid(SimpleAudioEngine).name()));
    EXPECT_NE(SimpleAudioEngine::sharedEngine()->classTypeHash(), 0u);
}

TEST(SimpleAudioEngine, VolumesAreClamped)
{
    // Values outside 0 to 1 go to the nearer end. NaN needs a row of its own because each ordered
    // comparison with it is false, so a clamp can let it through; here it must become full volume.
    struct Case {
        float in;
        float out;
    } cases[] = {
        {1.5f, 1.0f},
        {-0.2f, 0.0f},
        {0.3f, 0.3f},
        {1.0f, 1.0f},
        {0.0f, 0.0f},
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

// The game sets its saved volumes before its first frame; opening the
// device (and loading the mixer's libraries) then would delay every start.
TEST(SimpleAudioEngine, VolumesSetAtStartOpenNoDeviceAndApplyWhenOneOpens)
{
    // Whether the device is open is a matter of the whole process.
    if (!vmtest::inProcessOfItsOwn())
        return;
    // SDL_WasInit returns the subsystems of the mask that are running, so 0 means audio has not
    // been started.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "this test needs a process of its own";
    SimpleAudioEngine* audio = SimpleAudioEngine::sharedEngine();
    audio->setBackgroundMusicVolume(0.25f);
    audio->setEffectsVolume(0.5f);
    // Stopping and asking about music must work with no device, and must not open one either.
    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    // Preparing the library, however often, opens no device either.
    SimpleAudioEngine::prepareLibrary();
    SimpleAudioEngine::prepareLibrary();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);

    // This is the call that opens the device: SDL reports no audio just before it and audio just
    // after.
    ASSERT_TRUE(SoundEngine::sharedEngine()->hasDevice());
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    // RTLD_NOLOAD returns a handle only if the library is already in the process. A non-null
    // result thus shows that the mixer was loaded, and that the volumes read below belong to that
    // same copy.
    void* mixer = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(mixer, nullptr);
    using Volume = int (*)(int);
    using ChannelVolume = int (*)(int, int);
    auto musicVolume = reinterpret_cast<Volume>(dlsym(mixer, "Mix_VolumeMusic"));
    auto channelVolume = reinterpret_cast<ChannelVolume>(dlsym(mixer, "Mix_Volume"));
    ASSERT_TRUE(musicVolume && channelVolume);
    // A volume of -1 asks the mixer without changing anything. Its full volume is 128, so the
    // music at 0.25 reads 32 and the effects at 0.5 read 64.
    EXPECT_EQ(musicVolume(-1), 32);
    EXPECT_EQ(channelVolume(0, -1), 64);
    // Gives back only the reference taken by the dlopen above.
    dlclose(mixer);
}

TEST(SimpleAudioEngine, PlaysGeneratedEffectAndMusic)
{
    ASSERT_TRUE(SoundEngine::sharedEngine()->hasDevice()) << "the dummy audio driver should open";
    SimpleAudioEngine* audio = SimpleAudioEngine::sharedEngine();
    ToneFile tone;
    ASSERT_TRUE(tone.written);
    const std::string wav = tone.path;

    // The first effect loops, so it can end only by being stopped. The second plays once, but its
    // tone lasts two seconds and is still sounding when it is checked.
    unsigned int id = audio->playEffect(wav.c_str(), true);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(SoundEngine::sharedEngine()->isEffectPlaying(id));
    unsigned int second = audio->playEffect(wav.c_str(), false);
    EXPECT_NE(second, id);
    audio->stopEffect(id);
    EXPECT_FALSE(SoundEngine::sharedEngine()->isEffectPlaying(id));
    EXPECT_TRUE(SoundEngine::sharedEngine()->isEffectPlaying(second));
    // Unloading a file must also stop an effect that is still playing from it.
    audio->unloadEffect(wav.c_str());
    EXPECT_FALSE(SoundEngine::sharedEngine()->isEffectPlaying(second));

    // An id of 0 means that nothing was started, which is why the ids above are compared with it.
    EXPECT_EQ(audio->playEffect("/nonexistent/missing.wav", false), 0u);

    audio->playBackgroundMusic(wav.c_str(), true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_TRUE(audio->willPlayBackgroundMusic());
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    // Stopping with true must leave nothing to play, so willPlayBackgroundMusic, true while the
    // music was loaded, turns false as well.
    audio->stopBackgroundMusic(true);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_FALSE(audio->willPlayBackgroundMusic());
}

TEST(SimpleAudioEngine, RelativePathsAreFoundInTheResources)
{
    ASSERT_TRUE(SoundEngine::sharedEngine()->hasDevice());
    SimpleAudioEngine* audio = SimpleAudioEngine::sharedEngine();
    ToneFile tone;
    ASSERT_TRUE(tone.written);
    // Makes the tone's folder the resource root, so that the bare file name can be found.
    CCFileUtilsDesktop::setResourceRoot(tone.dir.path());

    const unsigned int id = audio->playEffect("tone.wav", false);
    EXPECT_NE(id, 0u);
    audio->stopEffect(id);
    audio->unloadEffect("tone.wav");
    audio->playBackgroundMusic("tone.wav", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->stopBackgroundMusic(true);
    // Not in the resources: nothing plays.
    EXPECT_EQ(audio->playEffect("missing.wav", false), 0u);

    // The resource root belongs to the whole process, so it is undone here; later tests would
    // otherwise go on looking in this test's folder.
    CCFileUtils::purgeSharedFileUtils();
    CCFileUtilsDesktop::setResourceRoot("");
}
