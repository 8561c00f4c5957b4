#pragma once

#include "engine/base/CCObject.h"
#include "game/foundation/json/JsonBox.h"

#include <string>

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
    const std::string& getCurrentMusic() const { return _currentMusic; }
    const JsonBox::JsonValue& getSoundTable() const { return _soundTable; }

private:
    SndModule() = default;
    void applySavedVolumes();
    std::string fileFor(const char* group, const std::string& name);

    unsigned int _lastEffectId = 0;
    std::string _currentMusic;
    JsonBox::JsonValue _soundTable;
};
