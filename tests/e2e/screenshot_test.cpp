// The screenshot key in the shipped game, seen from outside: F12 writes a true-colour PNG of what
// the window shows into the Pictures folder named by user-dirs.dirs, a second one never replaces
// the first, a held key takes one picture, and a folder that cannot be made costs one line on
// standard error while the game plays on.

#include <gtest/gtest.h>

#include <spng.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/support/harness.hpp"

namespace {

using namespace quillow::e2e;
namespace fs = std::filesystem;

constexpr int f12 = 96;  // X keycode

struct Png {
    spng_ihdr header{};
    std::vector<std::uint8_t> rgb;  // rows from the top
};

std::expected<Png, std::string> read_png(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    Png png;
    spng_ctx* context = spng_ctx_new(0);
    spng_set_png_buffer(context, bytes.data(), bytes.size());
    int code = spng_get_ihdr(context, &png.header);
    std::size_t size = 0;
    if (code == 0) code = spng_decoded_image_size(context, SPNG_FMT_RGB8, &size);
    png.rgb.resize(size);
    if (code == 0) code = spng_decode_image(context, png.rgb.data(), size, SPNG_FMT_RGB8, 0);
    spng_ctx_free(context);
    if (code != 0) return std::unexpected(path.string() + ": " + spng_strerror(code));
    return png;
}

// A 1280 x 720 picture as the means of its 16 x 16 blocks, per channel.
std::vector<double> block_means(const std::vector<std::uint8_t>& rgb)
{
    constexpr int width = 1280, height = 720, block = 16;
    std::vector<double> means;
    means.reserve(static_cast<std::size_t>(width / block * height / block * 3));
    for (int by = 0; by < height; by += block) {
        for (int bx = 0; bx < width; bx += block) {
            for (int c = 0; c < 3; ++c) {
                long sum = 0;
                for (int y = by; y < by + block; ++y) {
                    for (int x = bx; x < bx + block; ++x) {
                        sum += rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c];
                    }
                }
                means.push_back(static_cast<double>(sum) / (block * block));
            }
        }
    }
    return means;
}

// How far apart two pictures' block means are: the mean difference over every block and channel.
double block_distance(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) sum += std::abs(a[i] - b[i]);
    return sum / static_cast<double>(std::max<std::size_t>(std::min(a.size(), b.size()), 1));
}

double white_share(const Image& shot)
{
    std::size_t white = 0;
    for (std::size_t i = 0; i + 2 < shot.rgb.size(); i += 3) {
        white += shot.rgb[i] >= 245 && shot.rgb[i + 1] >= 245 && shot.rgb[i + 2] >= 245 ? 1 : 0;
    }
    return static_cast<double>(white) / static_cast<double>(shot.rgb.size() / 3);
}

std::vector<fs::path> pictures_in(const fs::path& folder)
{
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) found.push_back(entry.path());
    std::ranges::sort(found);
    return found;
}

std::size_t count_of(const std::string& text, const std::string& needle)
{
    std::size_t n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

bool key(const VirtualDisplay& display, const char* action)
{
    return run_command({"xdotool", action, std::to_string(f12)}, display.name()).status == 0;
}

class ScreenshotKey : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto started = VirtualDisplay::start();
        ASSERT_TRUE(started) << started.error();
        display.emplace(std::move(*started));
    }

    // The game with its Pictures folder given through XDG_CONFIG_HOME's user-dirs.dirs, shown and
    // past its first frames.
    std::optional<Process> start_game(const std::string& pictures_line)
    {
        const fs::path config = dir.path() / "config";
        fs::create_directories(config);
        std::ofstream(config / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" << pictures_line << "\n";
        LaunchOptions options = game_options(*display);
        options.env["HOME"] = (dir.path() / "home").string();
        options.env["XDG_CONFIG_HOME"] = config.string();
        auto game = Process::launch(options);
        EXPECT_TRUE(game) << game.error();
        if (!game) return std::nullopt;
        window = find_window(*display, game_title, 60s);
        EXPECT_TRUE(window) << game->stdout_text() << game->stderr_text();
        if (!window) return std::nullopt;
        // The intro fades in from white: wait for its picture.
        const bool drawn = eventually(60s, [&] {
            const auto shot = screenshot(*display, *window);
            return shot && shot->dark_fraction(0, 0, shot->width, shot->height) < 0.5 && white_share(*shot) < 0.5;
        });
        EXPECT_TRUE(drawn) << "the intro did not show";
        // Its fade from white changes the whole picture at every step; after it, the slow zoom.
        EXPECT_TRUE(wait_for_steps(*game, 180, 60s)) << game->stdout_text();
        return std::move(*game);
    }

    TempDir dir;
    std::optional<VirtualDisplay> display;
    std::optional<std::string> window;
};

TEST_F(ScreenshotKey, F12SavesWhatTheWindowShowsAndNeverReplacesAPicture)
{
    auto game = start_game("XDG_PICTURES_DIR=\"$HOME/My Pictures\"");
    ASSERT_TRUE(game);
    const fs::path folder = dir.path() / "home" / "My Pictures" / "Quillow";

    // The picture of a frame drawn soon after the key goes down, and the window read from outside
    // again and again until the game says it saved it: the picture must lie among those reads.
    ASSERT_TRUE(key(*display, "keydown"));
    std::vector<std::vector<double>> outside;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (int after_saved = 0; after_saved < 3 && std::chrono::steady_clock::now() < deadline;) {
        if (game->stdout_text().find("Screenshot saved: ") != std::string::npos) ++after_saved;
        auto shot = screenshot(*display, *window);
        ASSERT_TRUE(shot) << shot.error();
        ASSERT_EQ(shot->width, 1280);
        ASSERT_EQ(shot->height, 720);
        outside.push_back(block_means(shot->rgb));
    }
    ASSERT_TRUE(key(*display, "keyup"));
    ASSERT_TRUE(game->wait_for_stdout("Screenshot saved: ", 1s)) << game->stdout_text() << game->stderr_text();
    auto pictures = pictures_in(folder);
    ASSERT_EQ(pictures.size(), 1u);
    const std::regex name(R"(quillow-\d{8}-\d{6}(-\d+)?\.png)");
    EXPECT_TRUE(std::regex_match(pictures[0].filename().string(), name)) << pictures[0];
    EXPECT_NE(game->stdout_text().find("Screenshot saved: " + pictures[0].string() + "\n"), std::string::npos)
        << game->stdout_text();
    const auto png = read_png(pictures[0]);
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ(png->header.width, 1280u);
    EXPECT_EQ(png->header.height, 720u);
    EXPECT_EQ(png->header.bit_depth, 8);
    EXPECT_EQ(png->header.color_type, SPNG_COLOR_TYPE_TRUECOLOR);
    ASSERT_EQ(png->rgb.size(), std::size_t{1280 * 720 * 3});
    const auto picture = block_means(png->rgb);
    // The reads are not in step with the frames, and on a loaded machine the frame saved may fall
    // between two of them: the picture is then no farther from the nearest read than that read is
    // from its neighbour, which the intro's motion keeps under a level or two. A picture with the
    // wrong colour encoding, flipped, shifted or from a second before lies far beyond.
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < outside.size(); ++i) {
        if (block_distance(picture, outside[i]) < block_distance(picture, outside[nearest])) nearest = i;
    }
    double apart = 0.0;
    if (nearest > 0) apart = std::max(apart, block_distance(outside[nearest - 1], outside[nearest]));
    if (nearest + 1 < outside.size()) apart = std::max(apart, block_distance(outside[nearest], outside[nearest + 1]));
    const double closest = block_distance(picture, outside[nearest]);
    std::printf("nearest read %zu of %zu: %.2f levels apart, its neighbours %.2f\n", nearest, outside.size(), closest,
                apart);
    EXPECT_LE(closest, std::max(apart, 0.05)) << "the picture is not among the reads of the window";
    EXPECT_GT(block_distance(picture, std::vector<double>(picture.size(), 0.0)), 40.0) << "the picture is black";

    // Two presses in quick succession, so usually within one second: two more files, the second
    // with a count when it shares the first one's second.
    ASSERT_TRUE(tap_key(*display, f12, 60ms));
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(tap_key(*display, f12, 60ms));
    EXPECT_TRUE(eventually(20s, [&] { return count_of(game->stdout_text(), "Screenshot saved: ") == 3; }))
        << game->stdout_text();
    pictures = pictures_in(folder);
    ASSERT_EQ(pictures.size(), 3u);
    for (const auto& picture : pictures) {
        EXPECT_TRUE(std::regex_match(picture.filename().string(), name)) << picture;
        EXPECT_TRUE(read_png(picture)) << picture;
    }
    // In the order saved: the Nth picture of a second has "-N", the first none.
    std::map<std::string, int> in_second;
    const std::string said = game->stdout_text();
    for (std::size_t at = said.find("Screenshot saved: "); at != std::string::npos;
         at = said.find("Screenshot saved: ", at + 1)) {
        const auto begin = at + std::string("Screenshot saved: ").size();
        const std::string file = fs::path(said.substr(begin, said.find('\n', begin) - begin)).filename().string();
        const std::string stamp = file.substr(8, 15);
        const int n = in_second[stamp]++;
        EXPECT_EQ(file, "quillow-" + stamp + (n > 0 ? "-" + std::to_string(n) : "") + ".png");
    }

    // Held for a second and a half, the key repeats; it still takes one picture.
    ASSERT_TRUE(tap_key(*display, f12, 1500ms));
    EXPECT_TRUE(eventually(20s, [&] { return count_of(game->stdout_text(), "Screenshot saved: ") == 4; }));
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(pictures_in(folder).size(), 4u);
    EXPECT_EQ(game->stderr_text(), "");

    game->terminate();
    EXPECT_EQ(game->wait(20s), 0);
}

TEST_F(ScreenshotKey, FolderThatCannotBeMadeIsOneLineAndTheGamePlaysOn)
{
    // Below a plain file, so not even root can make it.
    std::ofstream(dir.path() / "file") << "x";
    const fs::path folder = dir.path() / "file" / "Pictures";
    auto game = start_game("XDG_PICTURES_DIR=\"" + folder.string() + "\"");
    ASSERT_TRUE(game);

    const std::string line = "Could not save the screenshot: cannot create the folder \"" + folder.string() +
                             "/Quillow\": Not a directory\n";
    ASSERT_TRUE(tap_key(*display, f12));
    EXPECT_TRUE(eventually(20s, [&] { return game->stderr_text().find(line) != std::string::npos; }))
        << game->stderr_text();
    ASSERT_TRUE(tap_key(*display, f12));
    EXPECT_TRUE(eventually(20s, [&] { return game->stderr_text() == line + line; })) << game->stderr_text();
    EXPECT_EQ(game->stdout_text().find("Screenshot saved"), std::string::npos);

    // Still playing: the picture keeps changing and the window closes normally.
    const auto before = screenshot(*display, *window);
    ASSERT_TRUE(before);
    EXPECT_TRUE(eventually(20s, [&] {
        const auto now = screenshot(*display, *window);
        return now && now->rgb != before->rgb;
    }));
    EXPECT_TRUE(game->running());
    game->terminate();
    EXPECT_EQ(game->wait(20s), 0);
}

}  // namespace
