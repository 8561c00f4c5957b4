// Sound names mapped through the sound table and played by the audio front
// (SDL's dummy audio driver), at the volumes the player saved.
#include "game/foundation/device/SndModule.h"

#include "engine/platform/CCUserDefault.h"
#include "engine/platform/SimpleAudioEngine.h"
#include "engine/platform/desktop/SoundEngine.h"
#include "support/data_folder.h"
#include "tools/fixtures/Audio.h"
#include "tools/fixtures/DataTables.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using engine::SimpleAudioEngine;

class SndModuleTest : public vmtest::DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        ::mkdir(writable().c_str(), 0700);
        engine::CCUserDefault::purgeSharedUserDefault();
        SndModule::purgeSharedSndModule();
        audio()->stopBackgroundMusic();
        ASSERT_TRUE(engine::SoundEngine::sharedEngine()->hasDevice()) << "the dummy audio driver opens";
        const auto tone = fixtures::wavBytes(fixtures::sineTone(3000));
        ASSERT_TRUE(fixtures::writeFile(bundled("sound/op.wav"), tone));
        ASSERT_TRUE(fixtures::writeFile(bundled("sound/click.wav"), tone));
        using fixtures::Json;
        Json table = Json::object({{"base",
            Json::object({{"base",
                Json::object({{"background_music", Json::object({{"bgm_op", Json(bundled("sound/op.wav"))}})},
                    {"effect", Json::object({{"sfx_click", Json(bundled("sound/click.wav"))}})}})}})}});
        ASSERT_TRUE(fixtures::writeJson(bundled("json/sound.json"), table));
    }
    void TearDown() override
    {
        audio()->stopBackgroundMusic();
        SndModule::purgeSharedSndModule();
        engine::CCUserDefault::purgeSharedUserDefault();
        DataFolderTest::TearDown();
    }
    SimpleAudioEngine* audio() { return SimpleAudioEngine::sharedEngine(); }
    void saveVolumes(float music, float effects)
    {
        auto* defaults = engine::CCUserDefault::sharedUserDefault();
        defaults->setFloatForKey("background_music_volumn", music);
        defaults->setFloatForKey("effect_volumn", effects);
    }
};

TEST_F(SndModuleTest, SavedVolumesAreAppliedOnFirstUseOnly)
{
    // A fresh installation plays at full volume.
    audio()->setBackgroundMusicVolume(0.1f);
    audio()->setEffectsVolume(0.1f);
    SndModule::sharedSndModule();
    EXPECT_FLOAT_EQ(audio()->getBackgroundMusicVolume(), 1.0f);
    EXPECT_FLOAT_EQ(audio()->getEffectsVolume(), 1.0f);

    SndModule::purgeSharedSndModule();
    saveVolumes(0.25f, 0.5f);
    SndModule* module = SndModule::sharedSndModule();
    EXPECT_FLOAT_EQ(audio()->getBackgroundMusicVolume(), 0.25f);
    EXPECT_FLOAT_EQ(audio()->getEffectsVolume(), 0.5f);

    // Later calls leave the volumes to whoever set them since.
    saveVolumes(0.75f, 0.75f);
    EXPECT_EQ(SndModule::sharedSndModule(), module);
    module->loadSoundTable();
    module->playEffect("sfx_click");
    EXPECT_FLOAT_EQ(audio()->getBackgroundMusicVolume(), 0.25f);
    EXPECT_FLOAT_EQ(audio()->getEffectsVolume(), 0.5f);
}

TEST_F(SndModuleTest, MusicByNameRestartsOnlyWhenForced)
{
    SndModule* module = SndModule::sharedSndModule();
    module->loadSoundTable();
    module->playBackgroundMusic("bgm_op", true, false);
    EXPECT_EQ(module->getCurrentMusic(), "bgm_op");
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());

    // Stopped behind the module's back: the same name without force is not
    // started again, with force it is.
    audio()->stopBackgroundMusic();
    module->playBackgroundMusic("bgm_op", true, false);
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    module->playBackgroundMusic("bgm_op", true, true);
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());

    // A name the table lacks asks for the empty path: nothing plays, and the
    // lookup leaves a null member behind.
    audio()->stopBackgroundMusic();
    module->playBackgroundMusic("maintheme", true, false);
    EXPECT_EQ(module->getCurrentMusic(), "maintheme");
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    EXPECT_TRUE(module->getSoundTable()["base"]["base"]["background_music"].hasMember("maintheme"));
}

TEST_F(SndModuleTest, EffectsByName)
{
    SndModule* module = SndModule::sharedSndModule();
    // Before the table is loaded every name is the empty path.
    EXPECT_EQ(module->playEffect("sfx_click"), 0u);

    module->loadSoundTable();
    const unsigned int id = module->playEffect("sfx_click");
    EXPECT_NE(id, 0u);
    EXPECT_EQ(module->getLastEffectId(), id);
    EXPECT_TRUE(engine::SoundEngine::sharedEngine()->isEffectPlaying(id));

    EXPECT_EQ(module->playEffect("sfx_unknown"), 0u);
    EXPECT_EQ(module->getLastEffectId(), 0u);
}

TEST_F(SndModuleTest, EveryEffectAskedForIsRecordedInOrderWithOrWithoutAFile)
{
    SndModule* module = SndModule::sharedSndModule();
    EXPECT_TRUE(module->getPlayedEffects().empty());
    module->playEffect("sfx_click");  // before the table: no file, still asked for
    module->loadSoundTable();
    module->playEffect("sfx_unknown");
    module->playEffect("sfx_click");
    EXPECT_EQ(
        module->getPlayedEffects(), (std::vector<std::string> {"sfx_click", "sfx_unknown", "sfx_click"}));

    // A test reads what one action played: the record starts afresh.
    module->clearPlayedEffects();
    EXPECT_TRUE(module->getPlayedEffects().empty());

    // A long run keeps only the newest.
    for (std::size_t i = 0; i < SndModule::kEffectsKept + 5; ++i)
        module->playEffect("sfx_" + std::to_string(i));
    const std::vector<std::string> kept = module->getPlayedEffects();
    ASSERT_EQ(kept.size(), SndModule::kEffectsKept);
    EXPECT_EQ(kept.front(), "sfx_5");
    EXPECT_EQ(kept.back(), "sfx_" + std::to_string(SndModule::kEffectsKept + 4));

    // A fresh module has heard nothing.
    SndModule::purgeSharedSndModule();
    EXPECT_TRUE(SndModule::sharedSndModule()->getPlayedEffects().empty());
}

TEST_F(SndModuleTest, MissingTableLeavesItNull)
{
    ::remove(bundled("json/sound.json").c_str());
    SndModule* module = SndModule::sharedSndModule();
    module->loadSoundTable();
    EXPECT_TRUE(module->getSoundTable().holdsNull());
    EXPECT_EQ(module->playEffect("sfx_click"), 0u);
}

}  // namespace
