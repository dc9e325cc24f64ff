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
#include "tests/support/picture.hpp"

namespace {

namespace fs = std::filesystem;
using quillow::pictures::Area;
using quillow::pictures::EdgeDifference;
using quillow::pictures::Picture;
using quillow::pictures::to_linear;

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

// A picture as read from a file.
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

// The moments whose sprites are drawn from far below to near their pictures' size. The title card
// is drawn at its picture's size, texel for pixel, which is as sharp as it can be; the reference
// magnifies it six times with bilinear filtering, and the filtered-down edges come out softened by
// about an eighth on each side. That is the reference's flaw, so the intro is compared outside it.
// The interlude pictures are drawn at 0.8 of their size, where the renderer reads the sheet's full
// size and keeps their small stems and leaves a little crisper than the filtered-down reference.
struct Compared {
    const char* name;
    std::vector<Area> left_out;
    double mean = 2.5;  // the largest mean difference on the reference's edges
};
const std::array<Compared, 7> compared{{
    {"1-intro.png", {{240, 278, 800, 300}}},
    {"2-focus.png", {}},
    {"3-growing.png", {}},
    {"5-interlude-1.png", {}, 1.7},
    {"6-interlude-2.png", {}, 1.7},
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

    for (const auto& [name, left_out, most] : compared) {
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
        EXPECT_LE(d.mean, most);
        EXPECT_LE(d.p95, 10.0);
    }
}


// While the player charges, the lift-off backdrop stands before the evening sky but covers only
// the middle of the screen (about x 113-1121): its land must dissolve into the sky before the
// sprite's sides, or it reads as a card floating there, and still stand out in the middle.
TEST(ScreenshotsPicture, LiftOffLandDissolvesIntoTheSkyAtItsSides)
{
    const ostrel::test::ScratchDir dir;
    ASSERT_EQ(screenshots("'" + dir.path().string() + "' 7-liftoff-charge.png").status, 0);
    const Picture picture = read_picture(dir.path() / "7-liftoff-charge.png");
    ASSERT_EQ(picture.width, 1280u);
    const auto level = [&](long x, long y, std::size_t c) {
        return int(picture.rgb[static_cast<std::size_t>(y * 1280 + x) * 3 + c]);
    };
    // The most any channel changes within 40 px of a row, over the lower rows, across each side.
    for (const auto& [from, to] : {std::pair{100L, 260L}, std::pair{980L, 1140L}}) {
        int steepest = 0;
        for (long y = 560; y < 720; ++y)
            for (long x = from; x + 40 <= to; ++x)
                for (std::size_t c = 0; c < 3; ++c) {
                    int low = 255, high = 0;
                    for (long k = x; k <= x + 40; ++k) {
                        low = std::min(low, level(k, y, c));
                        high = std::max(high, level(k, y, c));
                    }
                    steepest = std::max(steepest, high - low);
                }
        std::printf("x %ld-%ld: up to %d levels of change across 40 px\n", from, to, steepest);
        EXPECT_LE(steepest, 20) << "x " << from << "-" << to;
    }
    // The sprite's own sides are the sky's colour, so nothing shows where it ends.
    for (const long x : {116L, 1118L}) {
        int apart = 0;
        for (long y = 300; y < 720; ++y)
            for (std::size_t c = 0; c < 3; ++c) apart = std::max(apart, std::abs(level(x, y, c) - level(20, y, c)));
        EXPECT_LE(apart, 3) << "the backdrop's side at x " << x;
    }
    // The land left of the flower, against the sky beside the backdrop.
    std::array<double, 3> mean{};
    for (long y = 650; y < 720; ++y)
        for (long x = 300; x < 560; ++x)
            for (std::size_t c = 0; c < 3; ++c) mean[c] += level(x, y, c) / (70.0 * 260.0);
    double off = 0.0;
    for (std::size_t c = 0; c < 3; ++c) off = std::max(off, std::abs(mean[c] - level(20, 700, c)));
    std::printf("the land in the middle: %.0f levels off the sky\n", off);
    EXPECT_GE(off, 50.0);
}

// The interlude pictures are the story's two stills, 100 px on a light grey page: each must read
// as a full picture there, most of its square standing clearly off the grey.
TEST(ScreenshotsPicture, InterludePicturesStandOffThePage)
{
    const ostrel::test::ScratchDir dir;
    ASSERT_EQ(screenshots("'" + dir.path().string() + "' 5-interlude-1.png 6-interlude-2.png").status, 0);
    for (const char* name : {"5-interlude-1.png", "6-interlude-2.png"}) {
        SCOPED_TRACE(name);
        const Picture picture = read_picture(dir.path() / name);
        ASSERT_EQ(picture.width, 1280u);
        const auto at = [&](long x, long y) { return &picture.rgb[static_cast<std::size_t>(y * 1280 + x) * 3]; };
        const std::uint8_t* page = at(10, 10);
        int clear = 0;
        for (long y = 310; y < 410; ++y)
            for (long x = 590; x < 690; ++x) {
                int most = 0;
                for (std::size_t c = 0; c < 3; ++c) most = std::max(most, std::abs(at(x, y)[c] - page[c]));
                clear += most > 20 ? 1 : 0;
            }
        std::printf("%s: %d pixels of its square more than 20 levels off the page\n", name, clear);
        EXPECT_GE(clear, 4000);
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

// How far each pixel is from a flat background: the three channels' linear differences from it,
// summed, as a magnitude (a pale head on a pale field is partly lighter, partly darker).
struct Light {
    std::uint32_t width = 0, height = 0;
    std::vector<double> excess;
    double at(long x, long y) const { return excess[static_cast<std::size_t>(y * long(width) + x)]; }
};

Light light_of(const Picture& picture, const std::array<std::uint8_t, 3>& background)
{
    std::array<double, 256> linear{};
    for (int i = 0; i < 256; ++i) linear[std::size_t(i)] = to_linear(i);
    Light light{picture.width, picture.height, std::vector<double>(std::size_t{picture.width} * picture.height)};
    for (std::size_t i = 0; i < light.excess.size(); ++i) {
        for (std::size_t c = 0; c < 3; ++c) light.excess[i] += std::abs(linear[picture.rgb[i * 3 + c]] - linear[background[c]]);
    }
    return light;
}

// The colour most pixels have.
std::array<std::uint8_t, 3> background_of(const Picture& picture)
{
    std::vector<std::uint32_t> colours;
    for (std::size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
        colours.push_back(std::uint32_t{picture.rgb[i]} << 16 | std::uint32_t{picture.rgb[i + 1]} << 8 | picture.rgb[i + 2]);
    }
    std::ranges::sort(colours);
    std::uint32_t best = 0;
    std::size_t best_run = 0;
    for (std::size_t i = 0; i < colours.size();) {
        std::size_t j = i;
        while (j < colours.size() && colours[j] == colours[i]) ++j;
        if (j - i > best_run) best_run = j - i, best = colours[i];
        i = j;
    }
    return {std::uint8_t(best >> 16), std::uint8_t(best >> 8), std::uint8_t(best)};
}

// A small light's window: `half` pixels around its centre each way (7 x 7).
constexpr long half = 3;

double window_light(const Light& light, long cx, long cy)
{
    double sum = 0.0;
    for (long y = cy - half; y <= cy + half; ++y)
        for (long x = cx - half; x <= cx + half; ++x) sum += light.at(x, y);
    return sum;
}

// The centre of the light in the window around (x, y), to the nearest pixel.
std::array<long, 2> centre_near(const Light& light, long x, long y)
{
    for (int step = 0; step < 2; ++step) {
        double sum = 0.0, sx = 0.0, sy = 0.0;
        for (long v = y - half; v <= y + half; ++v)
            for (long u = x - half; u <= x + half; ++u) {
                const double e = light.at(u, v);
                sum += e;
                sx += e * double(u);
                sy += e * double(v);
            }
        if (sum <= 0.0) break;
        x = std::lround(sx / sum);
        y = std::lround(sy / sum);
    }
    return {x, y};
}

// Small lights standing alone on the background: a 7 x 7 window holding at least `least` of
// light, with almost nothing in the ring of pixels around it out to 13 x 13, so the window
// holds the whole light and nothing else.
std::vector<std::array<long, 2>> small_lights(const Light& light, double least)
{
    std::vector<std::array<long, 2>> found;
    const long w = long(light.width), h = long(light.height);
    constexpr long ring = 2 * half;
    for (long y = ring + 2; y + ring + 2 < h; ++y)
        for (long x = ring + 2; x + ring + 2 < w; ++x) {
            const double e = light.at(x, y);
            if (e < 0.2 * least) continue;
            bool peak = true;
            for (long v = y - 2; v <= y + 2 && peak; ++v)
                for (long u = x - 2; u <= x + 2 && peak; ++u) {
                    const double f = light.at(u, v);
                    peak = f < e || (f == e && (v > y || (v == y && u >= x)));
                }
            if (!peak) continue;
            const auto [cx, cy] = centre_near(light, x, y);
            const double inside = window_light(light, cx, cy);
            if (inside < least) continue;
            double around = 0.0;
            for (long v = cy - ring; v <= cy + ring; ++v)
                for (long u = cx - ring; u <= cx + ring; ++u) {
                    if (std::abs(u - cx) > half || std::abs(v - cy) > half) around += light.at(u, v);
                }
            if (around > 0.02 * inside) continue;
            if (std::ranges::any_of(found, [&](const auto& f) { return std::abs(f[0] - cx) <= ring && std::abs(f[1] - cy) <= ring; }))
                continue;
            found.push_back({cx, cy});
        }
    return found;
}

struct Steadiness {
    std::size_t lights = 0;
    double mean = 0.0;        // frame-to-frame change of a light's total, over its mean
    double p95 = 0.0;
    double jumps = 0.0;       // the share of steps changing by more than half
    std::vector<std::array<long, 2>> first;  // where each light was in the first frame
};

// Every small light of the first frame followed through the frames, its window moved with it.
Steadiness steadiness(const std::vector<Picture>& frames, double least)
{
    const auto background = background_of(frames.front());
    std::vector<Light> lights;
    for (const Picture& frame : frames) lights.push_back(light_of(frame, background));
    Steadiness result;
    std::vector<double> changes;
    const long w = long(lights[0].width), h = long(lights[0].height);
    for (const auto& start : small_lights(lights[0], least)) {
        std::vector<double> totals;
        long x = start[0], y = start[1];
        bool kept = true;
        for (const Light& light : lights) {
            const auto [cx, cy] = centre_near(light, x, y);
            if (cx < 2 * half || cy < 2 * half || cx + 2 * half >= w || cy + 2 * half >= h) {
                kept = false;
                break;
            }
            x = cx;
            y = cy;
            totals.push_back(window_light(light, x, y));
        }
        if (!kept) continue;
        double mean = 0.0;
        for (const double t : totals) mean += t;
        mean /= double(totals.size());
        if (mean < 0.5 * least) continue;
        for (std::size_t i = 1; i < totals.size(); ++i) changes.push_back(std::abs(totals[i] - totals[i - 1]) / mean);
        result.first.push_back(start);
    }
    result.lights = result.first.size();
    if (changes.empty()) return result;
    for (const double c : changes) result.mean += c;
    result.mean /= double(changes.size());
    result.jumps = double(std::ranges::count_if(changes, [](double c) { return c > 0.5; })) / double(changes.size());
    std::ranges::sort(changes);
    result.p95 = changes[static_cast<std::size_t>(0.95 * double(changes.size() - 1))];
    return result;
}

// The median of each light's total against the reference's, and the mean difference of their
// windows' channels, 0-255.
struct AgainstReference {
    double median_ratio = 0.0;
    double mean_difference = 0.0;
};

AgainstReference against(const Picture& picture, const Picture& reference, const std::vector<std::array<long, 2>>& at)
{
    const auto background = background_of(picture);
    const Light light = light_of(picture, background), ideal = light_of(reference, background);
    std::vector<double> ratios;
    double difference = 0.0;
    std::size_t count = 0;
    for (const auto& [cx, cy] : at) {
        const double ref = window_light(ideal, cx, cy);
        if (ref != 0.0) ratios.push_back(window_light(light, cx, cy) / ref);
        for (long y = cy - half; y <= cy + half; ++y)
            for (long x = cx - half; x <= cx + half; ++x)
                for (std::size_t c = 0; c < 3; ++c, ++count) {
                    const auto i = static_cast<std::size_t>(y * long(picture.width) + x) * 3 + c;
                    difference += std::abs(int(picture.rgb[i]) - int(reference.rgb[i]));
                }
    }
    AgainstReference result;
    if (ratios.empty() || count == 0) return result;
    std::ranges::sort(ratios);
    result.median_ratio = ratios[ratios.size() / 2];
    result.mean_difference = difference / double(count);
    return result;
}

TEST(ScreenshotsMotion, SmallLightsKeepTheirLightAsTheyMove)
{
    constexpr int ticks = 24;
    const ostrel::test::ScratchDir dir;
    const fs::path small = dir.path() / "1x";
    const fs::path large = dir.path() / "6x";
    ASSERT_EQ(screenshots("--frames " + std::to_string(ticks) + " '" + small.string() + "' 1-intro.png 8-space.png").status, 0);
    ASSERT_EQ(screenshots("--scale 6 '" + large.string() + "' 8-space.png").status, 0);

    // Stars in space, which stays up for good.
    const std::vector<Picture> space = read_frames(small, "8-space", ticks);
    const Steadiness stars = steadiness(space, 0.05);
    const AgainstReference star_light = against(space[0], box_filtered(read_picture(large / "8-space.png"), 6), stars.first);
    std::printf("stars: %zu, change %.3f of their light (p95 %.3f), %.2f %% jumping by half; against the "
                "reference %.2f times the light, %.2f levels apart\n",
                stars.lights, stars.mean, stars.p95, 100.0 * stars.jumps, star_light.median_ratio,
                star_light.mean_difference);
    EXPECT_GE(stars.lights, 100u);
    EXPECT_LE(stars.mean, 0.03);
    EXPECT_LE(stars.p95, 0.12);
    EXPECT_LE(stars.jumps, 0.005);
    EXPECT_GE(star_light.median_ratio, 0.9);
    EXPECT_LE(star_light.median_ratio, 1.1);
    // Drawn whole pixels at a time, stars were 1.6 levels from it here.
    EXPECT_LE(star_light.mean_difference, 1.6) << "the stars should not be blurred away";

    // The intro's smallest heads, drifting outwards.
    const Steadiness heads = steadiness(read_frames(small, "1-intro", ticks), 0.05);
    std::printf("small heads: %zu, change %.3f of their light (p95 %.3f), %.2f %% jumping by half\n", heads.lights,
                heads.mean, heads.p95, 100.0 * heads.jumps);
    EXPECT_GE(heads.lights, 5u);
    EXPECT_LE(heads.mean, 0.1);
    EXPECT_LE(heads.jumps, 0.005);
}

}  // namespace
