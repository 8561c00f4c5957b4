#pragma once

#include <string>

#include "engine/base/CCObject.h"
#include "game/foundation/json/JsonBox.h"

// The game's sounds by name: one looping background music per screen and
// short effects, their files looked up in "json/sound.json" and played
// through the engine's audio front at the volumes the player saved.
class SndModule : public engine::CCObject {
public:
    // Made on first use, when the saved volumes are applied.
    static SndModule* sharedSndModule();

    // Reads "json/sound.json"; a failed read leaves the table null.
    void loadSoundTable();
    // Does nothing when `name` already plays and `force` is false.
    void playBackgroundMusic(const std::string& name, bool loop, bool force);
    // A name the table lacks plays the empty path.
    unsigned int playEffect(const std::string& name);

private:
    SndModule() = default;
    std::string fileOf(const char* kind, const std::string& name);

    unsigned int m_lastEffectId = 0;
    std::string m_currentMusic;
    JsonBox::JsonValue m_soundTable;
};
