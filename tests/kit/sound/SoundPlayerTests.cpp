/*
 * Checks how SoundPlayer loads one sound file per Sound from a folder, turns each into a voice
 * through a SoundOutput, and plays it at a gain derived from the volume. SetUp writes every file
 * before any test body runs, and each test changes or removes files before calling makePlayer,
 * because loading and its error logging already happen while the player is being built. FakeOutput
 * identifies a sound by the single sample in its file and records the voice it hands out in the
 * fixture's map. FakeVoice writes into a shared VoiceRecord, so the test can still inspect a voice
 * after the player has taken ownership of it.
 */
#include "kit/sound/SoundPlayer.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "kit/sound/CafWriter.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TemporaryFolder.hpp"

namespace quorvel {
namespace {

// Shared by pointer between the FakeVoice the player owns and the fixture's voices_ map, so it
// stays readable for the whole test.
struct VoiceRecord {
    std::vector<double> plays;  // gain of every start
    int stops = 0;
    bool playing = false;
};

class FakeVoice final : public SoundVoice {
public:
    explicit FakeVoice(std::shared_ptr<VoiceRecord> record) : record_(std::move(record)) {}
    void play(double gain) override {
        record_->plays.push_back(gain);
        record_->playing = true;
    }
    bool isPlaying() const override { return record_->playing; }
    // Counts every call, whether or not the voice is playing, so the stop counts show exactly
    // which voices the player chose to stop.
    void stop() override {
        ++record_->stops;
        record_->playing = false;
    }

private:
    std::shared_ptr<VoiceRecord> record_;
};

// Knows each sound by its one sample (the sound's position + 1, see `SoundPlayerTest`).
class FakeOutput final : public SoundOutput {
public:
    // The map is held by reference, so it must outlive this output; the fixture owns it. `refuse`
    // names one sound whose prepare fails, standing in for an output that cannot create a voice.
    explicit FakeOutput(std::map<Sound, std::shared_ptr<VoiceRecord>>& voices, std::optional<Sound> refuse = {})
        : voices_(voices), refuse_(refuse) {}

    Expected<std::unique_ptr<SoundVoice>, SoundOutputError> prepare(std::vector<std::int16_t> samples) override {
        // Any buffer that is not exactly one sample long was not written by SetUp and is rejected.
        if (samples.size() != 1) return unexpected(SoundOutputError{"unexpected samples"});
        // The sample is the sound's position plus one, so a sample of 3 maps to allSounds[2]; at()
        // throws if the value is out of range.
        const Sound sound = allSounds.at(static_cast<std::size_t>(samples[0] - 1));
        if (refuse_ == sound) return unexpected(SoundOutputError{"No audio output device"});
        auto record = std::make_shared<VoiceRecord>();
        // A later prepare for the same sound replaces the earlier record in the map.
        voices_[sound] = record;
        std::unique_ptr<SoundVoice> voice = std::make_unique<FakeVoice>(record);
        return voice;
    }

private:
    std::map<Sound, std::shared_ptr<VoiceRecord>>& voices_;
    std::optional<Sound> refuse_;
};

class SoundPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each file holds one sample equal to the sound's position plus one, so the first sound's
        // file holds 1.
        for (std::size_t index = 0; index < allSounds.size(); ++index) {
            const std::vector<std::int16_t> samples{static_cast<std::int16_t>(index + 1)};
            ASSERT_TRUE(caf::writeFile(path(allSounds[index]), samples));
        }
    }

    std::string path(Sound sound) const { return (folder_ / fileName(sound)).string(); }

    // Builds the player after the files are in place; construction loads every sound and logs any
    // failure at that point.
    SoundPlayer makePlayer(std::optional<Sound> refuse = {}) {
        return SoundPlayer(std::make_unique<FakeOutput>(voices_, refuse), folder_.string());
    }

    std::vector<std::string> logLines() const { return log_.lines(); }

    // at() throws for a sound that was never prepared, so call this only for sounds that loaded.
    VoiceRecord& voice(Sound sound) { return *voices_.at(sound); }

    // temporary_ has to be declared before folder_, because folder_ is initialised from it in
    // declaration order.
    testing::TemporaryFolder temporary_;
    const std::filesystem::path folder_ = temporary_.path();
    testing::LogCapture log_;
    std::map<Sound, std::shared_ptr<VoiceRecord>> voices_;
};

// Gain is the volume clamped to 0…1 and then squared: 0.5 gives 0.25, 1.7 clamps to 1 and gives
// 1.0, and 0.82 gives 0.6724.
TEST_F(SoundPlayerTest, PlaysAtTheSquareOfTheClampedVolume) {
    SoundPlayer player = makePlayer();
    for (Sound sound : allSounds) EXPECT_TRUE(player.isLoaded(sound));
    EXPECT_TRUE(logLines().empty());

    player.play(Sound::fanfare, 0.5);
    player.play(Sound::alarm, 1.7);
    player.play(Sound::powerdown, 0.82);
    EXPECT_EQ(voice(Sound::fanfare).plays, std::vector<double>{0.25});
    EXPECT_EQ(voice(Sound::alarm).plays, std::vector<double>{1.0});
    // The square of 0.82 is not exact in floating point, so this compares with a tolerance.
    EXPECT_DOUBLE_EQ(voice(Sound::powerdown).plays.at(0), 0.82 * 0.82);
}

TEST_F(SoundPlayerTest, PlaysNothingAtZeroOrLess) {
    SoundPlayer player = makePlayer();
    // Negative zero and NaN are both included; neither of them may start the voice.
    for (double volume : {0.0, -1.0, -0.0, std::nan("")}) player.play(Sound::buzz, volume);
    EXPECT_TRUE(voice(Sound::buzz).plays.empty());
}

// Playing the same sound twice starts its voice twice without stopping the others, and stop()
// reaches only the voices that were played.
TEST_F(SoundPlayerTest, RestartsASoundLeavingOthersPlayingAndStopsWhatPlays) {
    SoundPlayer player = makePlayer();
    player.play(Sound::fanfare, 1);
    player.play(Sound::tick, 1);
    player.play(Sound::tick, 1);
    EXPECT_EQ(voice(Sound::tick).plays.size(), 2u);
    EXPECT_TRUE(voice(Sound::fanfare).playing);

    player.stop();
    for (Sound sound : allSounds) {
        const bool played = sound == Sound::fanfare || sound == Sound::tick;
        EXPECT_EQ(voice(sound).stops, played ? 1 : 0) << rawValue(sound);
        EXPECT_FALSE(voice(sound).playing);
    }
}

TEST_F(SoundPlayerTest, AMissingFileIsLoggedOnceAndTheOthersStillPlay) {
    std::filesystem::remove(path(Sound::buzz));
    SoundPlayer player = makePlayer();
    EXPECT_EQ(logLines(),
              std::vector<std::string>{"error com.tessaloom.quorvel [Sound] Missing sound buzz.caf in the app bundle"});

    player.play(Sound::buzz, 1);  // silently nothing
    for (Sound sound : allSounds) {
        if (sound == Sound::buzz) continue;
        player.play(sound, 1);
        EXPECT_EQ(voice(sound).plays.size(), 1u) << rawValue(sound);
    }
    EXPECT_FALSE(player.isLoaded(Sound::buzz));
    // prepare was never reached for the missing file, so no record exists for it.
    EXPECT_FALSE(voices_.contains(Sound::buzz));
    EXPECT_EQ(logLines().size(), 1u);
}

// The damaged file fails while it is being read, and the refused sound fails in prepare; both
// reasons are logged, and the other sounds still load.
TEST_F(SoundPlayerTest, UnreadableSoundsAreLoggedWithTheReason) {
    {
        std::ofstream damaged(path(Sound::fanfare), std::ios::trunc);
        damaged << "RIFF....WAVE";
    }
    SoundPlayer player = makePlayer(Sound::tick);
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "error com.tessaloom.quorvel [Sound] Couldn't load fanfare.caf: Not a readable sound "
                              "file: it is not a Core Audio Format file",
                              "error com.tessaloom.quorvel [Sound] Couldn't load tick.caf: No audio output device",
                          }));
    EXPECT_FALSE(player.isLoaded(Sound::fanfare));
    EXPECT_FALSE(player.isLoaded(Sound::tick));
    EXPECT_TRUE(player.isLoaded(Sound::alarm));
}

}  // namespace
}  // namespace quorvel
