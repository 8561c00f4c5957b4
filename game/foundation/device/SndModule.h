#pragma once

#include "engine/base/CCObject.h"
#include "game/foundation/json/JsonBox.h"

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

// Plays the game's sounds by name: one looping background music per screen
// and short effects. "json/sound.json" maps the names to files
// ("base"."base"."background_music" and "base"."base"."effect"); the volumes
// the player saved are applied when the module is first used.
class SndModule : public engine::CCObject {
public:
    static SndModule* sharedSndModule();
    // Drops the module so that the next sharedSndModule() starts afresh and
    // applies the saved volumes again (the game never does; tests do).
    static void purgeSharedSndModule();

    ~SndModule() override;

    void loadSoundTable();
    // Without force, the music already current keeps playing untouched.
    void playBackgroundMusic(const std::string& name, bool loop, bool force);
    unsigned int playEffect(const std::string& name);

    unsigned int getLastEffectId() const { return _lastEffectId; }
    // The names of the effects asked for since the last clear, oldest first,
    // whether or not the table gives them a file: a test reads what a
    // control played ("sfx_click" only when it sent). The newest
    // kEffectsKept are kept, so a long run never grows the list.
    static constexpr std::size_t kEffectsKept = 64;
    std::vector<std::string> getPlayedEffects() const;
    void clearPlayedEffects() { _playedEffects.clear(); }
    const std::string& getCurrentMusic() const { return _currentMusic; }
    const JsonBox::JsonValue& getSoundTable() const { return _soundTable; }

private:
    SndModule() = default;
    void applySavedVolumes();
    std::string fileFor(const char* group, const std::string& name);

    unsigned int _lastEffectId = 0;
    std::deque<std::string> _playedEffects;
    std::string _currentMusic;
    JsonBox::JsonValue _soundTable;
};
