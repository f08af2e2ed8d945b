/*
 * Loads one prepared voice per sound when constructed, then plays or stops those voices through
 * the SoundOutput it owns. The constructor calls load for every entry of allSounds: a file that is
 * absent, fails to decode or fails to prepare is logged and left out of players_. play and stop
 * work only on what players_ holds, so a sound that failed to load stays silent without any
 * further error.
 */
#include "kit/sound/SoundPlayer.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "kit/sound/CafReader.hpp"
#include "platform/files/Files.hpp"
#include "platform/files/ResourceFolder.hpp"

namespace quorvel {

SoundPlayer::SoundPlayer(std::unique_ptr<SoundOutput> output, const std::string& soundsFolder)
    : output_(std::move(output)) {
    for (Sound sound : allSounds) load(sound, soundsFolder);
}

std::string SoundPlayer::defaultSoundsFolder() {
    // A folder that isn't there makes each sound log itself as missing; the app goes on.
    const auto resources = files::resourceFolder();
    return files::joinPath(resources ? *resources : std::string("resources"), "sounds");
}

// Existence is checked before decoding so that a missing file and an unreadable one log different
// messages; each later failure logs through couldNotLoad and returns without adding an entry.
void SoundPlayer::load(Sound sound, const std::string& soundsFolder) {
    const std::string name = fileName(sound);
    const std::string path = files::joinPath(soundsFolder, name);
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
        logger_.error("Missing sound " + name + " in the app bundle");
        return;
    }
    auto couldNotLoad = [&](const std::string& description) {
        logger_.error("Couldn't load " + name + ": " + description);
    };
    auto samples = caf::readFile(path);
    if (!samples) return couldNotLoad(samples.error().message);
    auto voice = output_->prepare(std::move(samples).value());
    if (!voice) return couldNotLoad(voice.error().message);
    players_[sound] = std::move(voice).value();
}

void SoundPlayer::play(Sound sound, double volume) {
    // The `!(volume > 0)` form rejects zero, negative values and NaN in one test, because every
    // comparison with NaN is false.
    if (!(volume > 0)) return;  // a muted fader; NaN plays nothing either
    auto player = players_.find(sound);
    if (player == players_.end()) return;
    // Volume is clamped to 1 and then squared, so the fader is not linear: 0.5 plays at 0.25, and
    // 2.0 plays at 1.0.
    const double level = std::min(volume, 1.0);
    player->second->play(level * level);
}

// Only voices that report they are playing are stopped; the others are left alone.
void SoundPlayer::stop() {
    for (auto& [sound, player] : players_) {
        if (player->isPlaying()) player->stop();
    }
}

}  // namespace quorvel
