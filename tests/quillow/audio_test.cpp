// The audio module against a real SDL2_mixer: the disk driver records the mix, so a test can hear
// what was played. Set-up failures run in child processes (death tests) from a scratch folder.

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "quillow/src/audio.hpp"
#include "tests/ostrel/panic_child.hpp"

namespace fs = std::filesystem;
using quillow::audio::Slot;

namespace {

const fs::path source_dir = QUILLOW_SOURCE_DIR;

bool failed_with_status(int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }

std::vector<std::int16_t> read_samples(const fs::path& file, std::size_t from_byte)
{
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from_byte));
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

std::size_t loud_samples(const std::vector<std::int16_t>& s)
{
    std::size_t n = 0;
    for (auto v : s) n += (v > 300 || v < -300) ? 1 : 0;
    return n;
}

void wait_seconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// The disk driver writes the mix as 16-bit stereo at 44100 Hz.
constexpr double mix_bytes_per_second = 44100.0 * 2 * 2;

// One real set-up for the whole suite, with the mix written to a file in real time.
class MixerAudio : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        capture = fs::temp_directory_path() / ("quillow_audio_" + std::to_string(getpid()) + ".raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
        // 5 ms between 23 ms buffers: the mix runs ahead of real time, and the tests follow it.
        setenv("SDL_DISKAUDIODELAY", "5", 1);
        fs::current_path(source_dir);
        auto opened = quillow::audio::Mixer::create();
        ASSERT_TRUE(opened) << opened.error();
        mixer = std::make_unique<quillow::audio::Mixer>(std::move(*opened));
    }
    static void TearDownTestSuite()
    {
        Mix_HaltMusic();
        Mix_HaltChannel(-1);
        fs::remove(capture);
    }
    void SetUp() override
    {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
    }
    static std::size_t captured_bytes() { return fs::file_size(capture); }
    // Waits until the mix holds `seconds` of sound past its first `from` bytes: the tests run on the
    // clock of the mix itself, however the machine schedules the audio thread.
    static void mix_until(std::size_t from, double seconds)
    {
        const auto until = from + static_cast<std::size_t>(seconds * mix_bytes_per_second);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (captured_bytes() < until && std::chrono::steady_clock::now() < deadline) wait_seconds(0.01);
        ASSERT_GE(captured_bytes(), until) << "the mix stopped growing";
    }
    static inline fs::path capture;
    static inline std::unique_ptr<quillow::audio::Mixer> mixer;
};

}  // namespace

TEST_F(MixerAudio, SetUpOpensTheDeviceAsTheGameNeedsIt)
{
    int rate = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(format, AUDIO_S16LSB);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(Mix_AllocateChannels(-1), 16);
}

TEST_F(MixerAudio, AnEffectAndThenATrackAreHeardInTheMix)
{
    const std::size_t before = captured_bytes();
    mixer->play_sound(Slot::sound_grow);
    mix_until(before, 1.2);  // the chime lasts 0.9 s
    const std::size_t after_effect = captured_bytes();
    const auto effect = read_samples(capture, before);
    EXPECT_GT(loud_samples(effect), 4000u) << "the chime is missing from the mix";

    mixer->play_music("data/OST.ogg");
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(Mix_VolumeMusic(-1), 64);
    mix_until(after_effect, 1.5);
    const auto music = read_samples(capture, after_effect);
    EXPECT_GT(loud_samples(music), 20000u) << "the track is missing from the mix";
}

// SDL2_mixer's own WAV music reader knows plain PCM only; a WAV track is decoded as the effects
// are, so a WAV that plays as an effect (MS or IMA ADPCM among them) also plays as music.
TEST_F(MixerAudio, AWavThatPlaysAsAnEffectPlaysAsMusic)
{
    for (const std::string encoding : {"ms-adpcm", "ima-adpcm", "signed-integer"}) {
        SCOPED_TRACE(encoding);
        const fs::path file = fs::temp_directory_path() / ("quillow_audio_" + std::to_string(getpid()) + encoding + ".wav");
        ASSERT_EQ(std::system(("sox data/flower_grow.wav -e " + encoding + " " + file.string()).c_str()), 0);
        SDL_RWops* stream = SDL_RWFromFile(file.c_str(), "rb");
        const auto effect = quillow::audio::decode_effect(stream);
        SDL_RWclose(stream);
        ASSERT_TRUE(effect) << effect.error();
        Mix_FreeChunk(*effect);

        const std::size_t before = captured_bytes();
        mixer->play_music(file.string());
        EXPECT_EQ(Mix_PlayingMusic(), 1);
        mix_until(before, 0.8);  // the chime lasts 0.9 s
        EXPECT_GT(loud_samples(read_samples(capture, before)), 2000u) << "the track is missing from the mix";
        Mix_HaltMusic();
        fs::remove(file);
    }
}

TEST_F(MixerAudio, PlayingTheSameTrackAgainRestartsIt)
{
    mixer->play_music("data/Bokeh.ogg");
    // Let it run for a while, then ask for it again: the new copy starts from the top.
    double position = 0;
    for (int i = 0; i < 100 && position < 1.0; ++i) {
        wait_seconds(0.05);
        position = Mix_GetMusicPosition(nullptr);
    }
    ASSERT_GE(position, 1.0);
    mixer->play_music("data/Bokeh.ogg");
    EXPECT_LT(Mix_GetMusicPosition(nullptr), position);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
}

TEST_F(MixerAudio, ASeventeenthEffectIsDroppedSilently)
{
    for (int i = 0; i < 17; ++i) mixer->play_sound(Slot::sound_liftoff);
    EXPECT_EQ(Mix_Playing(-1), 16);
    EXPECT_STREQ(SDL_GetError(), "");
}

TEST_F(MixerAudio, FadingOutEndsTheTrack)
{
    mixer->play_music("data/Overtuned.ogg");
    mixer->fade_out_music(100);
    for (int i = 0; i < 100 && Mix_PlayingMusic(); ++i) wait_seconds(0.05);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    mixer->fade_out_music(100);  // nothing playing: ignored
}

// A page's audio runs between its frames, so while the game starts the next scene's track the old
// one's fade cannot move on: a paused device stands for that. Starting a track must not wait for it.
TEST_F(MixerAudio, ATrackStartsWhileTheLastOneIsStillFadingOut)
{
    mixer->play_music("data/Overtuned.ogg");
    mixer->fade_out_music(1667);
    // The mixer's device, whatever number SDL gave it: the only one open.
    SDL_AudioDeviceID device = 1;
    while (device < 64 && SDL_GetAudioDeviceStatus(device) != SDL_AUDIO_PLAYING) ++device;
    ASSERT_LT(device, 64u);
    SDL_PauseAudioDevice(device, 1);
    // An SDL thread: SDL keeps per-thread state (its error text) and frees it only for its own.
    static std::atomic<bool> started;
    started = false;
    SDL_Thread* starter = SDL_CreateThread(
        [](void*) {
            mixer->play_music("data/Bokeh.ogg");
            started = true;
            return 0;
        },
        "starter", nullptr);
    ASSERT_NE(starter, nullptr) << SDL_GetError();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!started && std::chrono::steady_clock::now() < deadline) wait_seconds(0.01);
    const bool started_while_paused = started;
    SDL_PauseAudioDevice(device, 0);  // lets a waiting start go on, so the thread ends either way
    SDL_WaitThread(starter, nullptr);
    EXPECT_TRUE(started_while_paused) << "starting a track waited for the last one's fade";
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(Mix_FadingMusic(), MIX_NO_FADING);
}

TEST_F(MixerAudio, EveryMusicTrackOpens)
{
    for (const char* track : {"data/OST.ogg", "data/Bokeh.ogg", "data/Golden_Glow.ogg",
                              "data/Rainbow_Noise_Shortened.ogg", "data/Overtuned.ogg"}) {
        Mix_Music* music = Mix_LoadMUS(track);
        ASSERT_NE(music, nullptr) << track << ": " << SDL_GetError();
        EXPECT_EQ(Mix_GetMusicType(music), MUS_OGG) << track;
        EXPECT_GE(Mix_MusicDuration(music), 60.0) << track;
        Mix_FreeMusic(music);
    }
}

// Our sounds are WAV and Ogg Vorbis; bytes of any other kind are refused before SDL2_mixer picks
// one of its other decoders for them (its FLAC decoder leaks on a damaged stream).
TEST_F(MixerAudio, BytesOfOtherKindsNeverReachADecoder)
{
    using namespace std::literals;
    std::ifstream in(source_dir / "fuzz/crashes/sound/leak-61cd6b3add1d8e62be5880c5af5a3e74c46881d9", std::ios::binary);
    const std::string damaged_flac{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(damaged_flac.substr(0, 4), "fLaC");
    // The first page of an Ogg stream (a 27-byte header, one segment) around `packet`.
    const auto ogg_page_with = [](std::string_view packet) {
        std::string page = "OggS"s + std::string(22, '\0') + '\x01' + static_cast<char>(packet.size());
        return page + std::string(packet);
    };
    const struct {
        const char* what;
        std::string bytes;
    } others[] = {
        {"damaged FLAC", damaged_flac},
        {"MP3 tag", "ID3\x04\0\0\0\0\0\0"s + std::string(64, '\xff')},
        {"MIDI", "MThd\0\0\0\x06\0\0\0\x01\0\x60"s},
        {"text", "not a wave file"},
        {"too short for a WAV", "RIFF\0\0\0\0WAV"s},
        {"Ogg's magic cut short", "Ogg"},
        {"Ogg page cut short", ogg_page_with("\x01vorb")},
        {"FLAC in Ogg", ogg_page_with("\x7f" "FLAC\x01\0\0\x01" "fLaC"sv)},
        {"Opus", ogg_page_with("OpusHead\x01\x02")},
    };
    for (const auto& other : others) {
        SDL_RWops* stream = SDL_RWFromConstMem(other.bytes.data(), static_cast<int>(other.bytes.size()));
        const auto effect = quillow::audio::decode_effect(stream);
        SDL_RWclose(stream);
        EXPECT_EQ(effect ? "decoded" : effect.error(), "\"neither a WAV nor an Ogg Vorbis file\"") << other.what;
        const auto track =
            quillow::audio::open_music(SDL_RWFromConstMem(other.bytes.data(), static_cast<int>(other.bytes.size())));
        EXPECT_EQ(track ? "opened" : track.error(), "\"neither a WAV nor an Ogg Vorbis file\"") << other.what;
    }
}

// ---- Failures: each runs in a fresh child process --------------------------------------------------

namespace {

// A death test's child re-runs the test from its start; the environment tells it the parent's
// scratch folder, so it works there and nothing is left behind.
fs::path scratch_root()
{
    if (const char* root = std::getenv("QUILLOW_AUDIO_SCRATCH")) return root;
    const fs::path root = fs::temp_directory_path() / ("quillow_audio_" + std::to_string(getpid()));
    setenv("QUILLOW_AUDIO_SCRATCH", root.c_str(), 1);
    return root;
}

// A scratch working folder holding the game's effects, minus or plus what a case needs.
fs::path scratch_with_effects(const std::string& name)
{
    const fs::path dir = scratch_root() / name;
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    for (const char* f : {"flower_grow.wav", "flower_select.wav", "flower_grow_finish.ogg", "flower_charge.wav",
                          "flower_liftoff.ogg"})
        fs::copy_file(source_dir / "data" / f, dir / "data" / f);
    return dir;
}

// The game's charge effect with `bytes` written over its header at `offset`.
void write_damaged_wav(const fs::path& file, std::size_t offset, std::string_view bytes)
{
    std::ifstream in(source_dir / "data" / "flower_charge.wav", std::ios::binary);
    std::string wav{std::istreambuf_iterator<char>(in), {}};
    wav.replace(offset, bytes.size(), bytes);
    std::ofstream(file, std::ios::binary) << wav;
}

// Channel count and sample rate in a WAV header.
constexpr std::size_t wav_channels = 22;
constexpr std::size_t wav_rate = 24;
constexpr std::size_t wav_data_size = 40;
using namespace std::string_view_literals;

void start_in(const fs::path& dir, const char* driver)
{
    setenv("SDL_AUDIODRIVER", driver, 1);
    fs::current_path(dir);
}

// Makes a mixer in `dir` on `driver` and ends the process: status 0 if it opened, else 1 with
// what it said on standard error. A mixer's device is process-wide, so each try runs in a child.
[[noreturn]] void exit_with_mixer_in(const fs::path& dir, const char* driver)
{
    start_in(dir, driver);
    const auto mixer = quillow::audio::Mixer::create();
    if (mixer) std::exit(0);
    std::fprintf(stderr, "%s\n", mixer.error().c_str());
    std::exit(1);
}

}  // namespace

TEST(AudioFailure, AMissingOrBrokenEffectStopsSetUpNamingTheFile)
{
    const fs::path dir = scratch_with_effects("effects");
    fs::remove(dir / "data" / "flower_charge.wav");
    const std::string charge = (fs::canonical(dir) / "data" / "flower_charge.wav").string();
    EXPECT_EXIT_WITHOUT_BOX(exit_with_mixer_in(dir, "dummy"), failed_with_status,
                            "Could not open sound effect \"" + charge +
                                "\": \"No such file or directory\"\nData folder searched: \"/.+/data\"");

    std::ofstream(dir / "data" / "flower_charge.wav") << "not a wave file";
    EXPECT_EXIT_WITHOUT_BOX(exit_with_mixer_in(dir, "dummy"), failed_with_status,
                            "Could not decode sound effect \"" + charge + "\": \".+\"");
    // Headers that would make SDL decode to half a gigabyte, slowly, or allocate 4 GB at once:
    // refused in words instead.
    const struct {
        std::size_t offset;
        std::string_view bytes;
        const char* says;
    } damaged[] = {
        {wav_rate, "\x01\0\0\0"sv, "a sample rate of 1 Hz is outside 4000 to 384000 Hz"},
        {wav_data_size, "\xa0\xff\xff\xff"sv, "its data claims 4294967200 bytes, the file holds [0-9]+"},
    };
    for (const auto& d : damaged) {
        write_damaged_wav(dir / "data" / "flower_charge.wav", d.offset, d.bytes);
        EXPECT_EXIT_WITHOUT_BOX(exit_with_mixer_in(dir, "dummy"), failed_with_status,
                                "Could not decode sound effect \"" + charge + "\": \"damaged WAV header: " + d.says +
                                    "\"");
    }
    fs::remove_all(dir);
}

TEST(AudioFailure, NoOutputDeviceStopsSetUpWithSdlsReason)
{
    const fs::path dir = scratch_with_effects("device");
    EXPECT_EXIT_WITHOUT_BOX(exit_with_mixer_in(dir, "no_such_driver"), failed_with_status,
                "SDL_Mixer device open failed: \".+\"");
    fs::remove_all(dir);
}

TEST(AudioFailure, AMusicTrackThatCannotBeOpenedIsFatal)
{
    const fs::path dir = scratch_with_effects("music");
    auto play = [&](std::string_view path) {
        start_in(dir, "dummy");
        auto mixer = quillow::audio::Mixer::create();
        if (mixer) mixer->play_music(path);
    };
    // The report names the track by its absolute path, and the reason.
    const fs::path track = dir / "data" / "OST.ogg";
    const std::string named = "Could not open music \"" + (fs::canonical(dir) / "data" / "OST.ogg").string() + "\": ";
    const struct {
        const char* what;
        std::function<void()> make;
        const char* reason;
    } unreadable[] = {
        {"missing", [] {}, "No such file or directory"},
        {"a folder", [&] { fs::create_directory(track); }, "Is a directory"},
        {"a link to itself", [&] { fs::create_symlink(track, track); }, "Too many levels of symbolic links"},
    };
    for (const auto& u : unreadable) {
        SCOPED_TRACE(u.what);
        fs::remove_all(track);
        u.make();
        EXPECT_EXIT_WITHOUT_BOX(play("data/OST.ogg"), failed_with_status, named + "\"" + u.reason + "\"\n");
    }
    fs::remove_all(track);
    EXPECT_EXIT_WITHOUT_BOX(play(std::string_view("data/OST.ogg\0x", 14)), failed_with_status, "Could not open music");
    // A damaged WAV under a track's name is refused in words, not with a floating-point exception.
    for (const auto& [bytes, says] : {std::pair{"\0\0"sv, "0 channels"}, std::pair{"\0\xf6"sv, "62976 channels"}}) {
        write_damaged_wav(track, wav_channels, bytes);
        EXPECT_EXIT_WITHOUT_BOX(play("data/OST.ogg"), failed_with_status,
                                "Could not decode music \"/.+/data/OST.ogg\": \"damaged WAV header: it describes " +
                                    std::string(says) + "\"");
    }
    fs::remove_all(dir);
}
