// How long the shipped game takes from its start to a window, to the intro's sky in it and to the
// intro's first frame, and the memory it needs, with the sheet scaled to each size. Under a private
// Xvfb, from outside, as tests/e2e sees the game.
//
//   build/test/bench/sheet_start_bench [sizes...]   (default 2000 4096 8192; from the repo root)

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/support/harness.hpp"
#include "tests/ostrel/renderer/png_fixture.hpp"

namespace {

using namespace quillow::e2e;
using Clock = std::chrono::steady_clock;

// A field of /proc/PID/status in MiB ("VmHWM" is the peak resident size).
std::optional<double> status_mib(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field + ":")) return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024.0;
    }
    return std::nullopt;
}

// The intro's sky, linear (0.895, 0.92, 0.96), on the sRGB framebuffer.
constexpr Rgb sky{243, 246, 250};

bool only_sky(const Image& image) { return plain(image, sky, 4); }

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void measure(std::uint32_t size)
{
    TempDir dir;
    const auto data = dir.path() / "data";
    std::filesystem::create_directory(data);
    for (const auto& entry : std::filesystem::directory_iterator(source_dir() / "data")) {
        if (entry.path().filename() != "texture.png") std::filesystem::create_symlink(entry.path(), data / entry.path().filename());
    }
    const auto png = ostrel::test::scaled_sheet(source_dir() / "data" / "texture.png", size);
    std::ofstream(data / "texture.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

    auto display = VirtualDisplay::start();
    if (!display) {
        std::printf("%u: %s\n", size, display.error().c_str());
        return;
    }
    LaunchOptions options = game_options(*display);
    options.working_dir = dir.path();
    const auto start = Clock::now();
    auto game = Process::launch(options);
    if (!game) return;
    const auto window = find_window(*display, game_title, 120s);
    const double window_at = seconds_since(start);
    double sky_at = -1.0;
    double frame_at = -1.0;
    eventually(
        300s,
        [&] {
            const auto shot = screenshot(*display, *window);
            if (!shot || shot->dark_fraction(0, 0, shot->width, shot->height) > 0.5) return false;
            if (only_sky(*shot)) {
                if (sky_at < 0) sky_at = seconds_since(start);
                return false;
            }
            frame_at = seconds_since(start);
            return true;
        },
        20ms);
    std::this_thread::sleep_for(5s);
    const auto peak = status_mib(game->pid(), "VmHWM");
    const auto settled = status_mib(game->pid(), "VmRSS");
    std::printf("| %u² | %.2f | %s | %.2f | %.0f | %.0f |\n", size, window_at,
                sky_at < 0 ? "never" : std::to_string(sky_at).substr(0, 4).c_str(), frame_at, peak.value_or(0),
                settled.value_or(0));
    std::fflush(stdout);
    game->terminate();
    game->wait(20s);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::uint32_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(static_cast<std::uint32_t>(std::strtoul(argv[i], nullptr, 10)));
    if (sizes.empty()) sizes = {2000, 4096, 8192};
    std::printf("| sheet | window s | sky s | first frame s | peak MiB | 5 s later MiB |\n|---|---|---|---|---|---|\n");
    for (const auto size : sizes) measure(size);
}
