// The sound files in data/: the generator makes exactly these, and they have the shape the game
// and its players need: format and length, loudness as people hear it, true peaks, a melody that
// is heard and brightness from the instruments rather than a hiss, tracks that develop instead of
// repeating, bass that survives a mono speaker, effects that stand a little above the music even
// in its loud passages, open without a click and carry no DC, loops without a jump.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <random>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/datagen/sound/measure.hpp"

namespace fs = std::filesystem;
using namespace datagen::sound;

namespace {

const fs::path data_dir = fs::path(QUILLOW_SOURCE_DIR) / "data";

std::vector<char> read_bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double db(double x) { return 20.0 * std::log10(std::max(x, 1e-12)); }

double peak_db(const Stereo& s, std::size_t from, std::size_t to)
{
    float peak = 0;
    for (std::size_t i = from; i < to; ++i) peak = std::max({peak, std::abs(s.l[i]), std::abs(s.r[i])});
    return db(peak);
}

double rms_db(const Stereo& s, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(s.l[i]) * s.l[i] + double(s.r[i]) * s.r[i];
    return db(std::sqrt(sum / static_cast<double>(2 * (to - from))));
}

// What the game does with each file: an effect's mixer volume and the track that plays under it.
struct Expect {
    const char* name;
    bool music;
    double min_seconds, max_seconds;
    int volume = 64;
    const char* over = nullptr;
};

const Expect effects[] = {
    {"flower_grow.wav", false, 0.4, 1.0, 80, "Golden_Glow.ogg"},
    {"flower_select.wav", false, 0.15, 0.5, 80, "Bokeh.ogg"},
    {"flower_grow_finish.ogg", false, 1.5, 2.5, 128, "Golden_Glow.ogg"},
    {"flower_charge.wav", false, 0.02, 0.1, 128, "Rainbow_Noise_Shortened.ogg"},
    {"flower_liftoff.ogg", false, 2.0, 3.0, 128, "Rainbow_Noise_Shortened.ogg"},
};
const Expect tracks[] = {
    {"OST.ogg", true, 60, 90},
    {"Bokeh.ogg", true, 60, 90},
    {"Golden_Glow.ogg", true, 60, 90},
    {"Rainbow_Noise_Shortened.ogg", true, 60, 90},
    // The space scene is watched for minutes: its track must not start again before the end card.
    {"Overtuned.ogg", true, 150, 200},
};

void PrintTo(const Expect& e, std::ostream* os) { *os << e.name; }

Stereo load(const char* name)
{
    Decoded d = read_sound(data_dir / name);
    EXPECT_GT(d.pcm.frames(), 0u) << "cannot decode " << name;
    return std::move(d.pcm);
}

class Sounds : public ::testing::TestWithParam<Expect> {};
class Tracks : public ::testing::TestWithParam<Expect> {};
class Effects : public ::testing::TestWithParam<Expect> {};

std::string test_name(const ::testing::TestParamInfo<Expect>& info)
{
    std::string name = info.param.name;
    std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    return name;
}

// Both channels of `seconds` of sound from a function of time.
template <class F>
Stereo signal(double seconds, F f)
{
    Stereo s(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < s.frames(); ++i) s.l[i] = s.r[i] = static_cast<float>(f(static_cast<double>(i) / kRate));
    return s;
}

double sine(double hz, double t) { return std::sin(2 * std::numbers::pi * hz * t); }

// A plucked note's envelope, struck every `every` seconds: a 5 ms attack and a decay of 12 dB a
// second, then a 30 ms release before the next.
double pluck(double t, double every)
{
    const double since = std::fmod(t, every);
    const double release = std::clamp((every - since) / 0.03, 0.0, 1.0);
    return std::min(1.0, since / 0.005) * std::pow(10.0, -0.6 * since) * release;
}

}  // namespace

// The measures themselves, on signals whose answer is known.
TEST(ListeningMeasures, ReadKnownSignals)
{
    // A 1 kHz sine at -20 dBFS in both channels reads -20 LUFS; its true peak is its amplitude.
    const Stereo steady = signal(5, [](double t) { return 0.1 * sine(1000, t); });
    EXPECT_NEAR(integrated_lufs(steady), -20.0, 0.2);
    EXPECT_NEAR(true_peak_db(steady), -20.0, 0.2);
    // A tenth of a second of it in silence is as loud, at its loudest, as the steady tone.
    const Stereo burst = signal(1, [](double t) { return t >= 0.4 && t < 0.5 ? 0.1 * sine(1000, t) : 0.0; });
    EXPECT_NEAR(loudest_lufs(burst), -20.0, 0.5);

    struct Bands {
        double hz, presence_min, presence_max, air_min, air_max;
    } cases[] = {{300, -200, -30, -200, -30}, {2000, -0.1, 0, -200, -30}, {6000, -200, -30, -0.1, 0}};
    for (const Bands& c : cases) {
        SCOPED_TRACE(c.hz);
        // A quiet 100 Hz hum underneath counts for little once weighted as the ear hears it.
        const BandShares b = band_shares(signal(3, [&](double t) { return 0.3 * sine(c.hz, t) + 0.01 * sine(100, t); }));
        EXPECT_GE(b.presence_db, c.presence_min);
        EXPECT_LE(b.presence_db, c.presence_max);
        EXPECT_GE(b.air_db, c.air_min);
        EXPECT_LE(b.air_db, c.air_max);
    }

    // Steady high tones are instruments, not a bed; a steady hiss is one (the split reads a good
    // part of white noise as peaks, so a hiss alone counts as a third or so of a bed); a hat that
    // plays a tenth of the time is not.
    const auto above = [](double tones, double hiss, double duty) {
        return [=, noise = std::minstd_rand(7)](double t) mutable {
            const double white = 2.0 * static_cast<double>(noise()) / std::minstd_rand::max() - 1.0;
            return 0.2 * sine(1000, t) + tones * (sine(5000, t) + sine(7100, t) + sine(9300, t)) +
                   (std::fmod(t, 0.5) < 0.5 * duty ? hiss * white : 0.0);
        };
    };
    struct Bed {
        const char* what;
        double tones, hiss, duty, share_min, share_max;
    } beds[] = {{"tones alone", 0.02, 0, 1, 0, 0.01}, {"a steady hiss", 0, 0.02, 1, 0.25, 1},
                {"tones and a hat", 0.02, 0.1, 0.1, 0, 0.05}};
    for (const Bed& c : beds) {
        SCOPED_TRACE(c.what);
        const BandShares b = band_shares(signal(10, above(c.tones, c.hiss, c.duty)));
        EXPECT_GE(b.bed_share, c.share_min);
        EXPECT_LE(b.bed_share, c.share_max);
    }

    // Short levels of a steady tone are its loudness; a level change shows in the loud passages.
    const Levels flat = short_levels(steady);
    EXPECT_NEAR(flat.median, -20.0, 0.3);
    EXPECT_NEAR(flat.loud, -20.0, 0.3);
    const Levels stepped = short_levels(signal(10, [](double t) { return (t < 8 ? 0.1 : 0.3) * sine(1000, t); }));
    EXPECT_NEAR(stepped.median, -20.0, 0.3);
    EXPECT_NEAR(stepped.loud, -20.0 + db(3.0), 0.3);

    // The same bass in both channels folds to mono unchanged; a bass in quadrature cancels to half.
    const MonoFold centred = mono_fold(signal(5, [](double t) { return 0.3 * sine(80, t); }));
    EXPECT_NEAR(centred.bass_correlation, 1.0, 0.01);
    EXPECT_NEAR(centred.loss_lu, 0.0, 0.1);
    Stereo apart = signal(5, [](double t) { return 0.3 * sine(80, t); });
    for (std::size_t i = 0; i < apart.frames(); ++i) apart.r[i] = static_cast<float>(0.3 * sine(80, i / double(kRate) + 0.25 / 80));
    EXPECT_NEAR(mono_fold(apart).bass_correlation, 0.0, 0.05);
    EXPECT_NEAR(mono_fold(apart).loss_lu, 3.0, 0.3);

    EXPECT_NEAR(dc_offset(signal(1, [](double t) { return 0.01 + 0.3 * sine(440, t); })), 0.01, 0.001);

    // A two-second swell played over and over: every moment has its twin. A tone gliding up seven
    // octaves over the whole length: none has.
    const Stereo looped = signal(20, [](double t) { return (0.3 + 0.7 * std::abs(sine(0.25, t))) * 0.2 * sine(440, t); });
    EXPECT_GT(twin_share(looped), 0.95);
    const Stereo glide = signal(20, [](double t) {
        // An exponential sweep from 100 Hz: the phase is the integral of 100 * 2^(7t/20).
        const double rate = 7 * std::numbers::ln2 / 20;
        return 0.2 * std::sin(2 * std::numbers::pi * 100 / rate * (std::exp(rate * t) - 1));
    });
    EXPECT_LT(twin_share(glide), 0.05);

    // A melody of one note a beat, played again louder and with air above it, repeats its notes;
    // played a fifth higher it does not.
    const auto melody = [](double lift, double gain, double air) {
        return [=](double t) {
            const double notes[] = {0, 4, 7, 9};
            const double hz = 440 * std::pow(2.0, (notes[static_cast<int>(t / 0.5) % 4] + lift) / 12);
            return gain * (0.2 * sine(hz, t) + air * sine(9000, t));
        };
    };
    const Stereo statement = signal(4, melody(0, 1, 0));
    EXPECT_GT(beat_chroma_likeness(statement, 0.5, 0, 2, 4), 0.99);
    Stereo pair = signal(4, melody(0, 1, 0));
    const Stereo louder = signal(4, melody(0, 2, 0.05));
    const Stereo fifth = signal(4, melody(7, 1, 0));
    std::copy(louder.l.begin() + 2 * kRate, louder.l.end(), pair.l.begin() + 2 * kRate);
    EXPECT_GT(beat_chroma_likeness(pair, 0.5, 0, 2, 4), 0.99);
    std::copy(fifth.l.begin() + 2 * kRate, fifth.l.end(), pair.l.begin() + 2 * kRate);
    std::copy(fifth.r.begin() + 2 * kRate, fifth.r.end(), pair.r.begin() + 2 * kRate);
    EXPECT_LT(beat_chroma_likeness(pair, 0.5, 0, 2, 4), 0.5);

    // A tone that starts at its crest clicks; the same tone raised over 10 ms does not.
    EXPECT_GT(onset_step(signal(0.2, [](double t) { return 0.5 * sine(440, t + 0.25 / 440); })), 0.9);
    EXPECT_LT(onset_step(signal(0.2, [](double t) { return 0.5 * std::min(1.0, t / 0.01) * sine(440, t + 0.25 / 440); })), 0.1);
}

// White noise from a fixed seed, -1..1.
auto white(unsigned seed)
{
    return [noise = std::minstd_rand(seed)]() mutable { return 2.0 * static_cast<double>(noise()) / std::minstd_rand::max() - 1.0; };
}

TEST(ListeningMeasures, ReadTheTopEndOfKnownSignals)
{
    // Over a 1 kHz tone that carries the music: what sounds above 4 kHz, and how the split reads it.
    struct Case {
        const char* what;
        std::function<double(double)> air;
        double tonal_min, tonal_max, lines_min, lines_max, steady_min, steady_max;
    };
    auto hiss = white(3);
    const Case cases[] = {
        {"three steady whistles", [](double t) { return 0.02 * (sine(5000, t) + sine(7100, t) + sine(9300, t)); }, 0.95,
         1, 0.9, 1, -20, 0},
        // Dying away at 20 dB/s into a soft hiss: held for a while as lines, but not steady ones.
        {"a bell struck every 4 s",
         [&](double t) { return 0.1 * std::pow(10.0, -std::fmod(t, 4.0)) * (sine(5000, t) + sine(9300, t)) + 0.005 * hiss(); },
         0.9, 1, 0.9, 1, -400, -60},
        // Struck again before it dies away: its pitch never leaves, a steady line.
        {"a bell struck every half second",
         [&](double t) { return 0.1 * std::pow(10.0, -std::fmod(t, 0.5)) * (sine(5000, t) + sine(9300, t)) + 0.005 * hiss(); },
         0.9, 1, 0.9, 1, -30, 0},
        {"short pings", [](double t) { return std::fmod(t, 1.0) < 0.3 ? 0.05 * (sine(6000, t) + sine(9300, t)) : 0.0; },
         0.9, 1, 0, 0.05, -400, -60},
        {"a hiss", [&](double) { return 0.05 * hiss(); }, 0, 0.6, 0, 0.05, -400, -60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TopEnd top = top_end(signal(12, [&](double t) { return 0.2 * sine(1000, t) + c.air(t); }));
        EXPECT_GE(top.tonal_share, c.tonal_min);
        EXPECT_LE(top.tonal_share, c.tonal_max);
        EXPECT_GE(top.high_tonal_share, c.tonal_min);
        EXPECT_LE(top.high_tonal_share, c.tonal_max);
        EXPECT_GE(top.line_share, c.lines_min);
        EXPECT_LE(top.line_share, c.lines_max);
        EXPECT_GE(top.steady_line_db, c.steady_min);
        EXPECT_LE(top.steady_line_db, c.steady_max);
    }

    // A 6 kHz tone as loud as the 1 kHz one (both weigh about the same to the ear) makes half of
    // every second; the same tone in one second of ten leaves the median second dark.
    const TopEnd even = top_end(signal(10, [](double t) { return 0.1 * (sine(1000, t) + sine(6000, t)); }));
    EXPECT_NEAR(even.median_second_db, -3.0, 0.5);
    EXPECT_LT(even.loud_second_db, 1.0);
    const TopEnd moment =
        top_end(signal(10, [](double t) { return 0.1 * (sine(1000, t) + (t >= 4 && t < 5 ? sine(6000, t) : 0.0)); }));
    EXPECT_LT(moment.median_second_db, -60.0);
    EXPECT_GT(moment.loud_second_db, 30.0);
}

TEST(ListeningMeasures, ReadBalanceHarshnessAndRangeOfKnownSignals)
{
    // A tone's centroid is its pitch; A-weighting puts 100 Hz 19.1 dB under 1 kHz.
    EXPECT_NEAR(tone_balance(signal(3, [](double t) { return 0.2 * sine(440, t); })).median_centroid_hz, 440, 10);
    EXPECT_NEAR(tone_balance(signal(3, [](double t) { return 0.2 * sine(2000, t); })).median_centroid_hz, 2000, 20);
    EXPECT_NEAR(tone_balance(signal(3, [](double t) { return 0.2 * (sine(100, t) + sine(1000, t)); })).low_db, -19.2, 0.3);
    EXPECT_LT(tone_balance(signal(3, [](double t) { return 0.2 * sine(1000, t); })).low_db, -60.0);

    // A pure 3 kHz tone is all peak: 1/12 octave holds its energy in a twelfth of an octave's width.
    // Noise is smooth.
    auto hiss = white(5);
    EXPECT_NEAR(harshness(signal(5, [](double t) { return 0.2 * sine(3000, t); })).peak_db, 10.9, 0.3);
    EXPECT_LT(harshness(signal(5, [&](double) { return 0.2 * hiss(); })).peak_db, 1.0);
    // One second of a 3 kHz tone in twenty of 1 kHz: the harshest moments are all 2-5 kHz.
    EXPECT_GT(harshness(signal(20, [](double t) { return 0.2 * sine(t >= 10 && t < 11 ? 3000 : 1000, t); })).harsh_share_db, -0.5);
    EXPECT_LT(harshness(signal(20, [](double t) { return 0.2 * sine(1000, t); })).harsh_share_db, -60.0);

    // A steady tone has no loudness range; half of it 10 dB softer has 10 LU.
    EXPECT_LT(loudness_range(signal(30, [](double t) { return 0.1 * sine(1000, t); })), 0.5);
    EXPECT_NEAR(loudness_range(signal(40, [](double t) { return (t < 20 ? 0.1 : 0.1 / std::sqrt(10.0)) * sine(1000, t); })),
                10.0, 0.5);
}

TEST(ListeningMeasures, ReadBassBeatingOfKnownSignals)
{
    // Bars of 2 s over a C2 drone. A second note beats with it at their difference: a quieter note
    // at r times the drone's level modulates the sum by r. A fifth beats faster than 20 Hz (heard as
    // one chord); a swell is phrasing, not a wobble.
    const double c2 = 65.406, db2 = 69.296, d2 = 73.416, g2 = 97.999;
    struct Case {
        const char* what;
        std::function<double(double)> f;
        double low, high;
    } cases[] = {
        {"the drone alone", [=](double t) { return 0.3 * sine(c2, t); }, 0, 0.02},
        {"a fifth over it", [=](double t) { return 0.3 * (sine(c2, t) + sine(g2, t)); }, 0, 0.08},
        {"a swell over four bars", [=](double t) { return 0.3 * (1 + 0.5 * sine(1 / 16.0, t)) * sine(c2, t); }, 0, 0.02},
        // 9.5 dB up and down within each bar: a little leaks into the beat range, under a wobble.
        {"a swell in every bar", [=](double t) { return 0.3 * (1 + 0.5 * sine(0.25, t)) * sine(c2, t); }, 0, 0.1},
        {"Db2 at 0.35: a 3.9 Hz wobble", [=](double t) { return 0.3 * (sine(c2, t) + 0.35 * sine(db2, t)); }, 0.31, 0.39},
        {"D2 at 0.25: an 8 Hz wobble", [=](double t) { return 0.3 * (sine(c2, t) + 0.25 * sine(d2, t)); }, 0.2, 0.28},
        // Rhythm is not a wobble: plucked notes that decay and stop, a kick over the drone, a rest.
        {"a bass plucked every half second", [=](double t) { return 0.3 * pluck(t, 0.5) * sine(c2, t); }, 0, 0.1},
        {"a walking bass that rests",
         [=](double t) {
             const double notes[] = {c2, g2, d2, 0};
             const double hz = notes[static_cast<int>(t / 0.5) % 4];
             return hz > 0 ? 0.3 * pluck(t, 0.5) * sine(hz, t) : 0.0;
         },
         0, 0.1},
        {"a kick on the beat over the drone",
         [=](double t) {
             const double since = std::fmod(t, 0.5);
             return 0.2 * sine(c2, t) + 0.6 * std::exp(-since / 0.05) * std::sin(2 * std::numbers::pi * (50 * since + 40 * since * std::exp(-since / 0.03)));
         },
         0, 0.1},
        {"a plucked C2 over a soft held Db2", [=](double t) { return 0.3 * (pluck(t, 1.0) * sine(c2, t) + 0.25 * sine(db2, t)); }, 0.15, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<double> depths = bass_beating(signal(8, c.f), 2.0);
        ASSERT_EQ(depths.size(), 4u);
        for (const double d : depths) {
            EXPECT_GE(d, c.low);
            EXPECT_LE(d, c.high);
        }
    }
    // The bar that beats is the one that reads.
    const std::vector<double> third =
        bass_beating(signal(8, [=](double t) { return 0.3 * (sine(c2, t) + (t >= 4 && t < 6 ? 0.35 * sine(db2, t) : 0)); }), 2.0);
    ASSERT_EQ(third.size(), 4u);
    EXPECT_LT(third[1], 0.1);
    EXPECT_GT(third[2], 0.3);
}

TEST(ListeningMeasures, ReadBandMarginsOfKnownSignals)
{
    // Music: a steady 1 kHz tone. Effect: the same tone twice as loud with a 4 kHz tone the music
    // lacks. At the gains given, the 1 kHz band stands the level difference above the music.
    const Stereo music = signal(5, [](double t) { return 0.1 * sine(1000, t); });
    const Stereo effect = signal(0.2, [](double t) { return 0.2 * sine(1000, t) + 0.05 * sine(4000, t); });
    struct Case {
        double effect_gain, music_gain, margin;
    } cases[] = {{0, 0, 6.02}, {0, -6.02, 12.04}, {-6.02, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.music_gain - c.effect_gain);
        for (const BandMargin& m : band_margins(effect, music, c.effect_gain, c.music_gain)) {
            if (std::abs(m.centre_hz - 1000) < 1) {
                EXPECT_NEAR(m.margin_db, c.margin, 0.2);
            }
            if (std::abs(m.centre_hz - 4000) < 1) {
                EXPECT_GT(m.margin_db, 60.0);
            }
        }
    }
}

TEST(SoundGenerator, RegeneratesTheCommittedFiles)
{
    const fs::path out = fs::temp_directory_path() / ("quillow_sounds_" + std::to_string(getpid()));
    fs::remove_all(out);
    const std::string command =
        std::string(QUILLOW_BINARY_DIR) + "/tools/datagen/datagen '" + out.string() + "' sounds";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<Expect> all(std::begin(effects), std::end(effects));
    all.insert(all.end(), std::begin(tracks), std::end(tracks));
    for (const Expect& s : all) {
        SCOPED_TRACE(s.name);
        const auto made = read_bytes(out / s.name);
        const auto kept = read_bytes(data_dir / s.name);
        ASSERT_FALSE(made.empty());
        if (made == kept) continue;
        // Another libvorbis may lay the stream out differently; the sound must still be the same.
        ASSERT_EQ(fs::path(s.name).extension(), ".ogg") << "a WAV file differs from data/";
        const Stereo a = read_sound(out / s.name).pcm, b = read_sound(data_dir / s.name).pcm;
        ASSERT_EQ(a.frames(), b.frames());
        double worst = 0;
        for (std::size_t i = 0; i < a.frames(); ++i)
            worst = std::max({worst, double(std::abs(a.l[i] - b.l[i])), double(std::abs(a.r[i] - b.r[i]))});
        EXPECT_LT(worst, 1e-3);
    }
    fs::remove_all(out);
}

TEST_P(Sounds, HaveTheRightShapeAndPeaks)
{
    const Expect& s = GetParam();
    const Decoded d = read_sound(data_dir / s.name);
    ASSERT_GT(d.pcm.frames(), 0u) << "cannot decode " << s.name;
    EXPECT_EQ(d.rate, 44100);
    EXPECT_EQ(d.channels, 2);
    const double seconds = static_cast<double>(d.pcm.frames()) / d.rate;
    EXPECT_GE(seconds, s.min_seconds);
    EXPECT_LE(seconds, s.max_seconds);
    // Room for the converters of every sound card: no peak, between samples either, above -1 dBTP.
    EXPECT_LE(true_peak_db(d.pcm), -1.0);
    // Sound starts at once: an effect on its trigger, a track with no silent gap at the loop point.
    EXPECT_GT(peak_db(d.pcm, 0, 2205), -30.0) << "silent start";
}

TEST(TrackLoudness, EveryTrackAtMinus16LufsAndAllWithinOneLu)
{
    double quietest = 0, loudest = -100;
    for (const Expect& t : tracks) {
        SCOPED_TRACE(t.name);
        const double lufs = integrated_lufs(load(t.name));
        EXPECT_NEAR(lufs, -16.0, 0.5);
        quietest = std::min(quietest, lufs);
        loudest = std::max(loudest, lufs);
    }
    // Scene changes do not jump in level.
    EXPECT_LE(loudest - quietest, 1.0);
}

TEST_P(Tracks, CarryTheMelodyAndAreBrightFromTheirInstruments)
{
    const BandShares b = band_shares(load(GetParam().name));
    EXPECT_GE(b.presence_db, -9.0) << "muffled: little energy where melodies and instruments' character live";
    EXPECT_GE(b.clean_air_db, -24.0) << "dull: the instruments give little above 4 kHz";
    EXPECT_LE(b.bed_share, 0.2) << "hiss: a steady noise floor makes much of the brightness";
    EXPECT_LE(b.bed_db, -30.0) << "hiss: a steady noise floor close under the music";
}

TEST_P(Tracks, DevelopInsteadOfRepeating)
{
    const Stereo s = load(GetParam().name);
    EXPECT_LE(twin_share(s), 0.15) << "too many moments come back unchanged";
    // A section that differs from another only in what sounds above 4 kHz is the same music.
    EXPECT_LE(twin_share(s, 4.0, 4000.0), 0.15) << "too many moments come back with only their air changed";
}

// Golden Glow's return brings its theme back at its own pitch on another instrument, with a cello
// line against it and new chords under it: bars 17-24 must be recognisably bars 1-8, and not a copy.
TEST(GoldenGlow, ReturnIsRecognisableButNotACopy)
{
    constexpr double kBeat = 60.0 / 90.0;
    const Stereo s = load("Golden_Glow.ogg");
    const double likeness = beat_chroma_likeness(s, kBeat, 0.0, 64 * kBeat, 32);
    EXPECT_GT(likeness, 0.5) << "the theme does not come back";
    EXPECT_LT(likeness, 0.9) << "bars 17-24 copy bars 1-8";
}

TEST_P(Tracks, KeepTheirBassInAMonoSpeaker)
{
    const MonoFold fold = mono_fold(load(GetParam().name));
    EXPECT_GE(fold.bass_correlation, 0.8) << "the two sides' bass differs and cancels in a mono sum";
    EXPECT_LE(fold.loss_lu, 1.5) << "much quieter on a laptop or phone speaker";
}

TEST_P(Tracks, LoopWithoutAJump)
{
    const Stereo a = load(GetParam().name);
    ASSERT_GT(a.frames(), 0u);
    const std::size_t n = a.frames();
    for (const auto* ch : {&a.l, &a.r}) {
        SCOPED_TRACE(ch == &a.l ? "left" : "right");
        std::vector<float> steps;
        for (std::size_t i = 1; i < n; ++i) steps.push_back(std::abs((*ch)[i] - (*ch)[i - 1]));
        std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() * 999 / 1000), steps.end());
        const float usual = steps[steps.size() * 999 / 1000];
        // Going from the last sample back to the first must look like any other step in the music.
        EXPECT_LE(std::abs((*ch)[0] - (*ch)[n - 1]), usual);
    }
    // The level on both sides of the seam matches: no fade in or out at the loop point. A second
    // each side: the first beat may open with a note where the last one ends a phrase.
    EXPECT_NEAR(rms_db(a, 0, 44100), rms_db(a, n - 44100, n), 6.0);
}

TEST_P(Effects, StandAboveTheMusicOpenSoftlyAndRingOut)
{
    const Expect& e = GetParam();
    const Stereo s = load(e.name);
    ASSERT_GT(s.frames(), 0u);
    // As the game plays them: the effect at its chunk volume, its scene's track at music volume 64,
    // both by their 100 ms levels.
    const Levels music = short_levels(load(e.over));
    const double effect = loudest_lufs(s) + 20 * std::log10(e.volume / 128.0) - 20 * std::log10(64 / 128.0);
    EXPECT_GE(effect - music.median, 3.0) << "lost under the music";
    EXPECT_LE(effect - music.median, 8.0) << "startling over the music";
    EXPECT_GE(effect - music.loud, 2.5) << "lost in the music's loud passages";
    EXPECT_LE(dc_offset(s), 0.002) << "a DC offset: a thump through the speaker, and less room for the sound";
    EXPECT_LE(onset_step(s, 0.003), 0.1) << "clicks on every press";
    EXPECT_LT(peak_db(s, s.frames() - 441, s.frames()), -40.0) << "cut off at the end";
}

// Each track's bar of 4/4 at its tempo, seconds: the bass's wobble is read bar by bar.
double bar_seconds(const char* track)
{
    const struct {
        const char* name;
        double bpm;
    } tempos[] = {{"OST.ogg", 70}, {"Bokeh.ogg", 80}, {"Golden_Glow.ogg", 90}, {"Rainbow_Noise_Shortened.ogg", 120},
                  {"Overtuned.ogg", 60}};
    for (const auto& t : tempos)
        if (std::string_view(t.name) == track) return 4 * 60.0 / t.bpm;
    ADD_FAILURE() << "no tempo for " << track;
    return 0;
}

std::string clock(double seconds)
{
    const auto whole = static_cast<int>(seconds);
    return std::to_string(whole / 60) + ":" + (whole % 60 < 10 ? "0" : "") + std::to_string(whole % 60);
}

TEST_P(Tracks, HaveATopEndOfInstrumentsNotOfGlass)
{
    const TopEnd top = top_end(load(GetParam().name));
    EXPECT_LE(top.tonal_share, 0.90) << "glassy: the top end is bare sine partials with no breath, bow or room round them";
    EXPECT_LE(top.high_tonal_share, 0.80) << "glassy: the highest octaves ping with isolated partials";
    EXPECT_LE(top.line_share, 0.10) << "ringing: high partials held for seconds, heard as whistles over the music";
    EXPECT_LE(top.steady_line_db, -35.0) << "whistling: high lines that do not die away stand out of the music";
}

TEST_P(Tracks, AreBrightThroughoutNotInMoments)
{
    const TopEnd top = top_end(load(GetParam().name));
    EXPECT_GE(top.median_second_db, -30.0) << "dull most of the time: the brightness comes from a few moments";
    EXPECT_LE(top.loud_second_db, 15.0) << "a few moments flare bright out of a dull track";
}

TEST_P(Tracks, HaveNoHarshResonance)
{
    const Harshness h = harshness(load(GetParam().name));
    EXPECT_LE(h.peak_db, 5.0) << "one narrow pitch region between 2 and 5 kHz pokes out and grates";
    EXPECT_LE(h.harsh_share_db, -3.0) << "shrill moments: the harshest passages are mostly 2-5 kHz";
}

TEST_P(Tracks, AreNeitherDarkNorBoomy)
{
    const ToneBalance b = tone_balance(load(GetParam().name));
    EXPECT_GE(b.median_centroid_hz, 900.0) << "dark: the sound sits low, as if heard through a wall";
    EXPECT_GE(b.low_db, -16.5) << "thin: little warmth below 250 Hz";
    EXPECT_LE(b.low_db, -10.0) << "boomy: the low end swamps the melody";
}

TEST_P(Tracks, BreatheBetweenSoftAndLoud)
{
    const double lra = loudness_range(load(GetParam().name));
    EXPECT_GE(lra, 3.0) << "flat: one level all through, a motor that never rests or swells";
    EXPECT_LE(lra, 15.0) << "the soft passages vanish under the game's sounds, the loud ones startle";
}

TEST_P(Tracks, KeepTheirBassFromWobbling)
{
    const double bar = bar_seconds(GetParam().name);
    ASSERT_GT(bar, 0.0);
    const std::vector<double> depths = bass_beating(load(GetParam().name), bar);
    ASSERT_FALSE(depths.empty());
    std::string wobbling;
    for (std::size_t k = 0; k < depths.size(); ++k) {
        if (depths[k] <= 0.10) continue;
        char depth[16];
        std::snprintf(depth, sizeof depth, "%.2f", depths[k]);
        wobbling += " bar " + std::to_string(k + 1) + " (" + clock(static_cast<double>(k) * bar) + ") " + depth + ";";
    }
    EXPECT_TRUE(wobbling.empty()) << "the bass wobbles (55-125 Hz modulated by more than 0.10 at 2-20 Hz while its "
                                     "notes hold: low notes beating against each other):"
                                  << wobbling;
}

TEST(FlowerCharge, IsHeardInRainbowsLoudBarsInMoreThanOneBand)
{
    const Expect& charge = *std::find_if(std::begin(effects), std::end(effects),
                                         [](const Expect& e) { return std::string_view(e.name) == "flower_charge.wav"; });
    const Stereo tick = load(charge.name), music = load(charge.over);
    // At the game's mixer volumes: the chunk's and the music's 64 of 128.
    const double tick_gain = 20 * std::log10(charge.volume / 128.0), music_gain = 20 * std::log10(64 / 128.0);
    int clear = 0;
    std::string bands;
    for (const BandMargin& m : band_margins(tick, music, tick_gain, music_gain)) {
        if (m.margin_db >= 6.0) ++clear;
        if (m.margin_db >= 0.0) bands += " " + std::to_string(std::lround(m.centre_hz)) + " Hz " + std::to_string(m.margin_db) + " dB;";
    }
    EXPECT_GE(clear, 2) << "in the loud bars the tick is heard in fewer than two bands: a faint click inside the music;"
                        << bands;
    EXPECT_LE(loudest_lufs(tick) + tick_gain - (short_levels(music).median + music_gain), 9.0)
        << "startling: the tick jumps out of the music's usual level";
}

INSTANTIATE_TEST_SUITE_P(Effects, Sounds, ::testing::ValuesIn(effects), test_name);
INSTANTIATE_TEST_SUITE_P(Tracks, Sounds, ::testing::ValuesIn(tracks), test_name);
INSTANTIATE_TEST_SUITE_P(Data, Tracks, ::testing::ValuesIn(tracks), test_name);
INSTANTIATE_TEST_SUITE_P(Data, Effects, ::testing::ValuesIn(effects), test_name);
