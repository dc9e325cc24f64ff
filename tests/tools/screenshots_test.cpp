// The screenshots tool run as a maintainer runs it: its command line, and the picture it draws
// held against a supersampled one. The same moment drawn six times larger by the same renderer and
// box-filtered back down in linear light is what the picture would be with ideal filtering, so
// where the two differ on the reference's edges the small picture aliases or smears. Drawn over
// consecutive ticks, small lights must keep their light as they move across the pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ostrel/src/png.hpp"
#include "tests/ostrel/renderer/png_fixture.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path tool = fs::path(QUILLOW_BINARY_DIR) / "tools/screenshots/screenshots";

struct ToolRun {
    int status = -1;
    std::string output;  // standard output and error together
};

// Runs the tool from the source tree, where it finds data/texture.png.
ToolRun screenshots(const std::string& arguments)
{
    const fs::path log = fs::temp_directory_path() / ("screenshots-test-" + std::to_string(::getpid()) + ".log");
    const std::string command = "cd '" + std::string(QUILLOW_SOURCE_DIR) + "' && '" + tool.string() + "' " +
                                arguments + " > '" + log.string() + "' 2>&1";
    const int raw = std::system(command.c_str());
    ToolRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(log);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    fs::remove(log);
    return run;
}

struct Misuse {
    const char* arguments;
    const char* says;
};

TEST(ScreenshotsCommandLine, RefusesWhatItCannotDrawWithAReason)
{
    const ostrel::test::ScratchDir dir;
    const std::string out = "'" + dir.path().string() + "'";
    for (const Misuse& m : {
             Misuse{"", "no output directory"},
             Misuse{"--scale", "--scale needs a number"},
             Misuse{"--scale 0 OUT", "--scale takes a number"},
             Misuse{"--scale -2 OUT", "--scale takes a number"},
             Misuse{"--scale 9 OUT", "--scale takes a number"},
             Misuse{"--scale 1.01 OUT", "not \"1.01\""},
             Misuse{"--scale 2x OUT", "not \"2x\""},
             Misuse{"OUT 9-credits.png", "no picture named \"9-credits.png\" (there are 1-intro.png, "},
             Misuse{"--frames", "--frames needs a number"},
             Misuse{"--frames 0 OUT", "--frames takes a whole number from 1 to 100, not \"0\""},
             Misuse{"--frames 101 OUT", "not \"101\""},
             Misuse{"--frames 2.5 OUT", "not \"2.5\""},
             Misuse{"--frames 2 --frames 3 OUT", "--frames given twice"},
             Misuse{"--scale 2 --frames 2 --scale 3 OUT", "--scale given twice"},
         }) {
        std::string arguments = m.arguments;
        if (const auto at = arguments.find("OUT"); at != std::string::npos) arguments.replace(at, 3, out);
        const ToolRun run = screenshots(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_NE(run.output.find(m.says), std::string::npos) << arguments << "\n" << run.output;
        EXPECT_NE(run.output.find("usage: screenshots [--scale N] [--frames N] OUTPUT_DIR [NAME...]"), std::string::npos);
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// An sRGB picture as read from a file: three channels per pixel, rows from the top.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;
};

Picture read_picture(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto image = ostrel::png::decode(bytes);
    if (!image) {
        ADD_FAILURE() << path << ": " << image.error().text;
        return {};
    }
    Picture picture{image->width, image->height, {}};
    picture.rgb.reserve(std::size_t{image->width} * image->height * 3);
    for (std::size_t i = 0; i < image->rgba.size(); i += 4) {
        picture.rgb.insert(picture.rgb.end(), image->rgba.begin() + long(i), image->rgba.begin() + long(i) + 3);
    }
    return picture;
}

double to_linear(double s)
{
    s /= 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double to_srgb(double l)
{
    return 255.0 * (l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055);
}

// Each `factor` x `factor` block averaged in linear light, back in 8-bit sRGB.
Picture box_filtered(const Picture& large, std::uint32_t factor)
{
    std::array<double, 256> linear{};
    for (int i = 0; i < 256; ++i) linear[std::size_t(i)] = to_linear(i);
    Picture small{large.width / factor, large.height / factor, {}};
    small.rgb.resize(std::size_t{small.width} * small.height * 3);
    for (std::uint32_t y = 0; y < small.height; ++y) {
        for (std::uint32_t x = 0; x < small.width; ++x) {
            for (std::size_t c = 0; c < 3; ++c) {
                double sum = 0.0;
                for (std::uint32_t dy = 0; dy < factor; ++dy) {
                    const std::size_t row = std::size_t{y * factor + dy} * large.width;
                    for (std::uint32_t dx = 0; dx < factor; ++dx) {
                        sum += linear[large.rgb[(row + x * factor + dx) * 3 + c]];
                    }
                }
                small.rgb[(std::size_t{y} * small.width + x) * 3 + c] =
                    static_cast<std::uint8_t>(std::lround(to_srgb(sum / double(factor * factor))));
            }
        }
    }
    return small;
}

struct EdgeDifference {
    std::size_t edge_pixels = 0;
    double mean = 0.0;  // over the three channels of every edge pixel, 0-255
    double p95 = 0.0;
};

// A part of the picture left out of the comparison, in pixels from the top-left.
struct Area {
    long x, y, width, height;
};

// Where the reference has an edge (Sobel magnitude of its grey level above 40, grey 0-255), how
// far the picture's channels are from the reference's.
EdgeDifference on_edges(const Picture& picture, const Picture& reference, const std::vector<Area>& left_out)
{
    const auto w = static_cast<long>(reference.width);
    const auto h = static_cast<long>(reference.height);
    std::vector<double> grey(static_cast<std::size_t>(w * h));
    for (std::size_t i = 0; i < grey.size(); ++i) {
        grey[i] = 0.299 * reference.rgb[i * 3] + 0.587 * reference.rgb[i * 3 + 1] + 0.114 * reference.rgb[i * 3 + 2];
    }
    const auto g = [&](long x, long y) { return grey[static_cast<std::size_t>(y * w + x)]; };
    std::vector<int> differences;
    for (long y = 1; y + 1 < h; ++y) {
        for (long x = 1; x + 1 < w; ++x) {
            const double gx = (g(x + 1, y - 1) + 2 * g(x + 1, y) + g(x + 1, y + 1)) -
                              (g(x - 1, y - 1) + 2 * g(x - 1, y) + g(x - 1, y + 1));
            const double gy = (g(x - 1, y + 1) + 2 * g(x, y + 1) + g(x + 1, y + 1)) -
                              (g(x - 1, y - 1) + 2 * g(x, y - 1) + g(x + 1, y - 1));
            if (std::hypot(gx, gy) <= 40.0) continue;
            if (std::ranges::any_of(left_out, [&](const Area& a) {
                    return x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height;
                })) {
                continue;
            }
            const auto at = static_cast<std::size_t>(y * w + x) * 3;
            for (std::size_t c = 0; c < 3; ++c) differences.push_back(std::abs(picture.rgb[at + c] - reference.rgb[at + c]));
        }
    }
    EdgeDifference result;
    if (differences.empty()) return result;
    result.edge_pixels = differences.size() / 3;
    double sum = 0.0;
    for (const int d : differences) sum += d;
    result.mean = sum / double(differences.size());
    const auto rank = differences.begin() + static_cast<long>(0.95 * double(differences.size() - 1));
    std::nth_element(differences.begin(), rank, differences.end());
    result.p95 = *rank;
    return result;
}

// The moments whose sprites are drawn from far below to near their pictures' size. The title card
// is drawn at its picture's size, texel for pixel, which is as sharp as it can be; the reference
// magnifies it six times with bilinear filtering, and the filtered-down edges come out softened by
// about an eighth on each side. That is the reference's flaw, so the intro is compared outside it.
struct Compared {
    const char* name;
    std::vector<Area> left_out;
};
const std::array<Compared, 5> compared{{
    {"1-intro.png", {{240, 278, 800, 300}}},
    {"2-focus.png", {}},
    {"3-growing.png", {}},
    {"7-liftoff.png", {}},
    {"8-space.png", {}},
}};
constexpr std::uint32_t supersampling = 6;

TEST(ScreenshotsPicture, EdgesMatchTheSupersampledPicture)
{
    const ostrel::test::ScratchDir dir;
    std::string names;
    for (const Compared& c : compared) names += std::string(" ") + c.name;
    const fs::path small = dir.path() / "1x";
    const fs::path large = dir.path() / "6x";
    const ToolRun plain = screenshots("'" + small.string() + "'" + names);
    ASSERT_EQ(plain.status, 0) << plain.output;
    const ToolRun supersampled =
        screenshots("--scale " + std::to_string(supersampling) + " '" + large.string() + "'" + names);
    ASSERT_EQ(supersampled.status, 0) << supersampled.output;

    for (const auto& [name, left_out] : compared) {
        SCOPED_TRACE(name);
        const Picture picture = read_picture(small / name);
        const Picture drawn_large = read_picture(large / name);
        ASSERT_EQ(picture.width, 1280u);
        ASSERT_EQ(picture.height, 720u);
        ASSERT_EQ(drawn_large.width, 1280u * supersampling);
        ASSERT_EQ(drawn_large.height, 720u * supersampling);
        const EdgeDifference d = on_edges(picture, box_filtered(drawn_large, supersampling), left_out);
        std::printf("%s: %zu edge pixels, mean difference %.2f, 95th percentile %.0f\n", name, d.edge_pixels, d.mean,
                    d.p95);
        EXPECT_GT(d.edge_pixels, 1000u) << "the picture should show shapes";
        EXPECT_LE(d.mean, 2.5);
        EXPECT_LE(d.p95, 10.0);
    }
}


// Reads NAME-00.png ... of `count` frames from `dir`.
std::vector<Picture> read_frames(const fs::path& dir, const std::string& stem, int count)
{
    std::vector<Picture> frames;
    for (int i = 0; i < count; ++i) {
        char file[64];
        std::snprintf(file, sizeof file, "%s-%02d.png", stem.c_str(), i);
        frames.push_back(read_picture(dir / file));
    }
    return frames;
}

TEST(ScreenshotsFrames, DrawConsecutiveTicksOfTheSamePlay)
{
    const ostrel::test::ScratchDir dir;
    const fs::path still = dir.path() / "still";
    const fs::path moving = dir.path() / "moving";
    const fs::path large = dir.path() / "large";
    ASSERT_EQ(screenshots("'" + still.string() + "' 4-petal-flight.png 8-space.png").status, 0);
    const ToolRun run = screenshots("--frames 3 '" + moving.string() + "' 4-petal-flight.png 8-space.png");
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(moving)) written.push_back(entry.path().filename().string());
    std::ranges::sort(written);
    EXPECT_EQ(written, (std::vector<std::string>{"4-petal-flight-00.png", "4-petal-flight-01.png",
                                                 "4-petal-flight-02.png", "8-space-00.png", "8-space-01.png",
                                                 "8-space-02.png"}));
    for (const std::string stem : {"4-petal-flight", "8-space"}) {
        SCOPED_TRACE(stem);
        const std::vector<Picture> frames = read_frames(moving, stem, 3);
        // The first frame is the moment itself; each later one a tick on, so the scene has moved.
        EXPECT_EQ(frames[0].rgb, read_picture(still / (stem + ".png")).rgb);
        EXPECT_NE(frames[1].rgb, frames[0].rgb);
        EXPECT_NE(frames[2].rgb, frames[1].rgb);
    }
    // Larger frames of the same ticks.
    ASSERT_EQ(screenshots("--frames 2 --scale 1.5 '" + large.string() + "' 8-space.png").status, 0);
    const std::vector<Picture> frames = read_frames(large, "8-space", 2);
    EXPECT_EQ(frames[1].width, 1920u);
    EXPECT_EQ(frames[1].height, 1080u);
}

}  // namespace
