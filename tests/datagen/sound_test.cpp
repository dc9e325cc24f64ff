// The sound files in data/: the generator makes exactly these, and they have the shape the game
// and its players need (format, length, loudness, no clipping, loops without a click or a gap).

#include <gtest/gtest.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path data_dir = fs::path(QUILLOW_SOURCE_DIR) / "data";

struct Audio {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved
    std::size_t frames() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    double seconds() const { return static_cast<double>(frames()) / rate; }
};

std::vector<char> read_bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t le(const char* p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

// Walks the RIFF chunks; only 16-bit PCM is accepted.
Audio decode_wav(const fs::path& file)
{
    const auto bytes = read_bytes(file);
    Audio out;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return out;
    int bits = 0, format = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint32_t size = le(bytes.data() + at + 4, 4);
        const char* body = bytes.data() + at + 8;
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0) {
            format = static_cast<int>(le(body, 2));
            out.channels = static_cast<int>(le(body + 2, 2));
            out.rate = static_cast<int>(le(body + 4, 4));
            bits = static_cast<int>(le(body + 14, 2));
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0 && format == 1 && bits == 16) {
            for (std::uint32_t i = 0; i + 1 < size && at + 8 + i + 1 < bytes.size(); i += 2)
                out.samples.push_back(static_cast<std::int16_t>(le(body + i, 2)) / 32768.0f);
        }
        at += 8 + size + (size & 1);
    }
    return out;
}

Audio decode_ogg(const fs::path& file)
{
    Audio out;
    OggVorbis_File vf;
    if (ov_fopen(file.c_str(), &vf) != 0) return out;
    const vorbis_info* info = ov_info(&vf, -1);
    out.rate = static_cast<int>(info->rate);
    out.channels = info->channels;
    float** pcm = nullptr;
    int section = 0;
    for (long n; (n = ov_read_float(&vf, &pcm, 4096, &section)) > 0;)
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < out.channels; ++c) out.samples.push_back(pcm[c][i]);
    ov_clear(&vf);
    return out;
}

Audio decode(const fs::path& file) { return file.extension() == ".wav" ? decode_wav(file) : decode_ogg(file); }

double db(double x) { return 20.0 * std::log10(std::max(x, 1e-12)); }

double peak_db(const Audio& a, std::size_t from_frame, std::size_t to_frame)
{
    float peak = 0;
    for (std::size_t i = from_frame * a.channels; i < to_frame * a.channels; ++i)
        peak = std::max(peak, std::abs(a.samples[i]));
    return db(peak);
}

double rms_db(const Audio& a, std::size_t from_frame, std::size_t to_frame)
{
    double sum = 0;
    for (std::size_t i = from_frame * a.channels; i < to_frame * a.channels; ++i)
        sum += double(a.samples[i]) * a.samples[i];
    return db(std::sqrt(sum / static_cast<double>((to_frame - from_frame) * a.channels)));
}

struct Expect {
    const char* name;
    bool music;
    double min_seconds, max_seconds;
};

const Expect effects[] = {
    {"flower_grow.wav", false, 0.4, 1.0},
    {"flower_select.wav", false, 0.15, 0.5},
    {"flower_grow_finish.ogg", false, 1.5, 2.5},
    {"flower_charge.wav", false, 0.02, 0.1},
    {"flower_liftoff.ogg", false, 2.0, 3.0},
};
const Expect tracks[] = {
    {"OST.ogg", true, 60, 90},
    {"Bokeh.ogg", true, 60, 90},
    {"Golden_Glow.ogg", true, 60, 90},
    {"Rainbow_Noise_Shortened.ogg", true, 60, 90},
    {"Overtuned.ogg", true, 60, 90},
};

class Sounds : public ::testing::TestWithParam<Expect> {};
class Tracks : public ::testing::TestWithParam<Expect> {};

std::string test_name(const ::testing::TestParamInfo<Expect>& info)
{
    std::string name = info.param.name;
    std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    return name;
}

}  // namespace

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
        const Audio a = decode(out / s.name), b = decode(data_dir / s.name);
        ASSERT_EQ(a.samples.size(), b.samples.size());
        double worst = 0;
        for (std::size_t i = 0; i < a.samples.size(); ++i)
            worst = std::max(worst, double(std::abs(a.samples[i] - b.samples[i])));
        EXPECT_LT(worst, 1e-3);
    }
    fs::remove_all(out);
}

TEST_P(Sounds, HaveTheRightShapeAndLevel)
{
    const Expect& s = GetParam();
    const Audio a = decode(data_dir / s.name);
    ASSERT_FALSE(a.samples.empty()) << "cannot decode " << s.name;
    EXPECT_EQ(a.rate, 44100);
    EXPECT_EQ(a.channels, 2);
    EXPECT_GE(a.seconds(), s.min_seconds);
    EXPECT_LE(a.seconds(), s.max_seconds);

    const std::size_t n = a.frames();
    const double peak = peak_db(a, 0, n);
    EXPECT_LE(peak, -1.0) << "too close to clipping";
    // Sound starts at once: an effect on its trigger, a track with no silent gap at the loop point.
    EXPECT_GT(peak_db(a, 0, 2205), -30.0) << "silent start";
    if (s.music) {
        // Every track at the same loudness, so scene changes do not jump in level.
        EXPECT_NEAR(rms_db(a, 0, n), -18.0, 1.0);
    } else {
        EXPECT_GT(peak, -12.0) << "too quiet to hear over the music";
        // Ends in silence: no click when the chunk stops.
        EXPECT_LT(peak_db(a, n - 441, n), -40.0) << "cut off at the end";
    }
}

TEST_P(Tracks, LoopWithoutAJump)
{
    const Expect& s = GetParam();
    const Audio a = decode(data_dir / s.name);
    ASSERT_FALSE(a.samples.empty());
    const std::size_t n = a.frames();
    for (int c = 0; c < a.channels; ++c) {
        SCOPED_TRACE("channel " + std::to_string(c));
        auto at = [&](std::size_t frame) { return a.samples[frame * a.channels + static_cast<std::size_t>(c)]; };
        std::vector<float> steps;
        for (std::size_t i = 1; i < n; ++i) steps.push_back(std::abs(at(i) - at(i - 1)));
        std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() * 999 / 1000), steps.end());
        const float usual = steps[steps.size() * 999 / 1000];
        // Going from the last sample back to the first must look like any other step in the music.
        EXPECT_LE(std::abs(at(0) - at(n - 1)), usual);
    }
    // The level on both sides of the seam matches: no fade in or out at the loop point.
    EXPECT_NEAR(rms_db(a, 0, 4410), rms_db(a, n - 4410, n), 6.0);
}

INSTANTIATE_TEST_SUITE_P(Effects, Sounds, ::testing::ValuesIn(effects), test_name);
INSTANTIATE_TEST_SUITE_P(Tracks, Sounds, ::testing::ValuesIn(tracks), test_name);
INSTANTIATE_TEST_SUITE_P(Data, Tracks, ::testing::ValuesIn(tracks), test_name);
