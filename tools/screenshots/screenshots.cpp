// screenshots [--scale N] [--frames N] OUTPUT_DIR [NAME...]: draws each scene at the moment that
// shows it best with the real renderer on SDL's offscreen driver, at N times 1280 × 720 (1 by
// default; 1.5 gives 1920 × 1080), and writes them as true-colour PNGs: the named ones (such as
// 3-growing.png), or all of them. With --frames N it draws N consecutive ticks from each moment,
// played on by the same script, as NAME-00.png, NAME-01.png and so on, so motion can be looked at. Run it from the source tree (the renderer reads data/texture.png from the working
// directory). The moments are played from the shared fixed seed by a scripted keyboard, so the
// pictures come out the same on every run with the same driver. Built for the browser, it draws on
// its page's canvas with WebGL 2, and the browser test holds its pictures against the desktop's.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ostrel/src/renderer/renderer.hpp"
#include "ostrel/src/screenshot.hpp"
#include "quillow/sheet/regions.hpp"
#include "quillow/src/draw.hpp"
#include "quillow/src/random.hpp"
#include "quillow/src/scenes/focus.hpp"
#include "quillow/src/scenes/growing.hpp"
#include "quillow/src/scenes/intro.hpp"
#include "quillow/src/scenes/liftoff.hpp"
#include "quillow/src/scenes/petalflight.hpp"
#include "quillow/src/scenes/space.hpp"
#include "quillow/src/scenes/story.hpp"
#include "tests/support/moments.hpp"

namespace {

using quillow::moments::Player;

// Seeds before the scene is built, since building it draws from the generator.
std::unique_ptr<Player> seeded(const Player::Builder& make)
{
    quillow::random::seed(quillow::moments::seed);
    return std::make_unique<Player>(make);
}

// A scene by its place in the story.
Player::Builder chapter(std::uint8_t number)
{
    return [number](quillow::audio::Audio& audio) { return quillow::scenes::story::make_scene(number, audio); };
}

struct Shot {
    const char* file;
    std::function<std::unique_ptr<Player>()> reach;
    // The script's key for the next tick once the moment is reached, so that later frames
    // show the same play going on.
    std::function<bool(const Player&)> press = [](const Player&) { return false; };
};

const auto held = [](const Player&) { return true; };

// A press as soon as the growing scene lets the next ring be planted.
bool plant_when_allowed(const Player& p)
{
    const auto* g = p.thinker<quillow::scenes::growing::GrowingThinker>();
    return g->ring_ticks >= 250 && g->ring_ticks % 2 == 0;
}

const std::vector<Shot>& shots()
{
    namespace scenes = quillow::scenes;
    static const std::vector<Shot> list{
        // The title has fully faded in over the field.
        {"1-intro.png", [] {
             auto p = seeded(chapter(scenes::story::intro));
             p->ticks_until(1150);
             return p;
         }},
        // Half designed: ten petals in four waves around a golden centre, the petals' red
        // swinging. Each property is kept after that many ticks of its step.
        {"2-focus.png", [] {
             constexpr std::array<std::uint64_t, 6> keep_after{610, 210, 370, 120, 90, 40};
             auto p = seeded(chapter(scenes::story::focus));
             while (p->ticks < 5000) {
                 const auto* f = p->thinker<scenes::focus::FocusThinker>();
                 const auto step = static_cast<std::size_t>(f->step);
                 if (step == keep_after.size() && f->step_ticks >= 100) break;
                 p->tick(step < keep_after.size() && f->step_ticks == keep_after[step]);
             }
             return p;
         }},
        // Rings up to side 7 planted as soon as allowed, the last one opening.
        {"3-growing.png",
         [] {
             auto p = seeded(chapter(scenes::story::growing));
             while (p->ticks < 20000) {
                 const auto* g = p->thinker<scenes::growing::GrowingThinker>();
                 if (g->size > 7 && g->ring_ticks >= 239) break;
                 p->tick(plant_when_allowed(*p));
             }
             return p;
         },
         plant_when_allowed},
        // The wind raised long enough for petals to stream across.
        {"4-petal-flight.png", [] {
             auto p = seeded(chapter(scenes::story::petal_flight));
             p->ticks_until(800, true);
             return p;
         },
         held},
        {"5-interlude-1.png", [] {
             auto p = seeded(chapter(scenes::story::first_interlude));
             p->ticks_until(180);
             return p;
         }},
        {"6-interlude-2.png", [] {
             auto p = seeded(chapter(scenes::story::second_interlude));
             p->ticks_until(180);
             return p;
         }},
        // Most of the way charged: the flower stands on its hill before the dusk landscape.
        {"7-liftoff-charge.png", [] {
             auto p = seeded(chapter(scenes::story::liftoff));
             p->ticks_until(800, true);
             return p;
         },
         held},
        // Charged to the full and launched; the blossom climbs into the dusk, where the first
        // stars show.
        {"7-liftoff.png", [] {
             auto p = seeded(chapter(scenes::story::liftoff));
             while (p->ticks < 5000) {
                 const auto* l = p->thinker<scenes::liftoff::LiftoffThinker>();
                 if (l->dusk >= 0.4f) break;
                 p->tick(!l->launched);
             }
             return p;
         },
         // Held until the launch, as above.
         [](const Player& p) { return !p.thinker<scenes::liftoff::LiftoffThinker>()->launched; }},
        // The end card has faded in.
        {"8-space.png", [] {
             auto p = seeded(chapter(scenes::story::space));
             p->ticks_until(8400);
             return p;
         }},
    };
    return list;
}

// The PNG bytes written to `path`.
void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& png)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

constexpr const char* usage =
    "usage: screenshots [--scale N] [--frames N] OUTPUT_DIR [NAME...]   (run from the source tree)\n";

// Up to 8 times (10240 × 5760): within the texture and viewport sizes drivers commonly give, and a
// colour buffer of a few hundred megabytes at most.
constexpr double max_scale = 8.0;
// Two digits number the frames.
constexpr int max_frames = 100;

struct Request {
    std::uint32_t width = 1280;
    std::uint32_t height = 720;
    int frames = 0;  // 0: one picture under the moment's own name
    std::filesystem::path dir;
    std::vector<const Shot*> shots;
};

// The number after an option, whole to its last character.
template <class Number>
bool read_number(const std::string& text, Number& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The command line, or the reason it cannot be followed.
std::expected<Request, std::string> parse(int argc, char** argv)
{
    Request request;
    int i = 1;
    bool scaled = false;
    while (i < argc && (std::string(argv[i]) == "--scale" || std::string(argv[i]) == "--frames")) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return std::unexpected(option + " needs a number");
        const std::string text = argv[i + 1];
        if (option == "--scale") {
            if (scaled) return std::unexpected("--scale given twice");
            scaled = true;
            double scale = 0.0;
            const auto whole = [&](double side) { return std::abs(side * scale - std::round(side * scale)) < 1e-6; };
            // 1.5 gives 1920 × 1080; a scale must give whole pixels on both sides.
            if (!read_number(text, scale) || !(scale > 0.0 && scale <= max_scale) || !whole(1280.0) || !whole(720.0)) {
                return std::unexpected("--scale takes a number above 0 and at most 8 that makes 1280 x 720 whole "
                                       "pixels (such as 1.5 or 6), not \"" + text + "\"");
            }
            request.width = static_cast<std::uint32_t>(std::lround(1280.0 * scale));
            request.height = static_cast<std::uint32_t>(std::lround(720.0 * scale));
        } else {
            if (request.frames != 0) return std::unexpected("--frames given twice");
            if (!read_number(text, request.frames) || request.frames < 1 || request.frames > max_frames) {
                return std::unexpected("--frames takes a whole number from 1 to " + std::to_string(max_frames) +
                                       ", not \"" + text + "\"");
            }
        }
        i += 2;
    }
    if (i >= argc) return std::unexpected("no output directory");
    request.dir = argv[i++];
    for (; i < argc; ++i) {
        const auto found = std::ranges::find_if(shots(), [&](const Shot& s) { return argv[i] == std::string(s.file); });
        if (found == shots().end()) {
            std::string names;
            for (const Shot& s : shots()) names += std::string(names.empty() ? "" : ", ") + s.file;
            return std::unexpected("no picture named \"" + std::string(argv[i]) + "\" (there are " + names + ")");
        }
        request.shots.push_back(&*found);
    }
    if (request.shots.empty()) {
        for (const Shot& s : shots()) request.shots.push_back(&s);
    }
    return request;
}

// The file of frame `frame` of `shot`: its own name for a single picture, else NAME-00.png on.
std::string frame_file(const Shot& shot, int frames, int frame)
{
    if (frames == 0) return shot.file;
    char number[16];
    std::snprintf(number, sizeof number, "-%02d", frame);
    return std::filesystem::path(shot.file).stem().string() + number + ".png";
}

}  // namespace

int main(int argc, char** argv)
{
    const auto request = parse(argc, argv);
    if (!request) {
        std::fprintf(stderr, "screenshots: %s\n%s", request.error().c_str(), usage);
        return 2;
    }
    try {
        std::filesystem::create_directories(request->dir);
#ifndef __EMSCRIPTEN__  // in the browser, the page's canvas is the window
        // No display: SDL's offscreen driver gives a real GL context without a window.
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
#endif
        auto core = ostrel::sdl::Core::init();
        if (!core) throw std::runtime_error(core.error());
        auto video = ostrel::sdl::Subsystem::init(*core, SDL_INIT_VIDEO);
        if (!video) throw std::runtime_error(video.error());
        ostrel::renderer::WindowRequest window;
        window.title = "screenshots";
        window.width = request->width;
        window.height = request->height;
        auto renderer = ostrel::renderer::Renderer::create(
            std::move(*video), window, ostrel::math::Vec2(quillow::draw::screen_width, quillow::draw::screen_height),
            quillow::sheet::file, quillow::sheet::pictures);
        if (!renderer) throw std::runtime_error(renderer.error());
        for (const Shot* shot : request->shots) {
            auto player = shot->reach();
            for (int frame = 0; frame < std::max(request->frames, 1); ++frame) {
                if (frame > 0) player->tick(shot->press(*player));
                const std::string file = frame_file(*shot, request->frames, frame);
                // The same picture and encoding as the game's own F12 key.
                const auto picture = (*renderer)->draw(*player->scene, true);
                if (!picture) throw std::runtime_error("no picture of " + file);
                if (picture->width != window.width || picture->height != window.height) {
                    throw std::runtime_error("the driver gave a " + std::to_string(picture->width) + " x " +
                                             std::to_string(picture->height) + " picture for " +
                                             std::to_string(window.width) + " x " + std::to_string(window.height));
                }
                const auto png = ostrel::screenshot::encode_png(*picture);
                if (!png) throw std::runtime_error(png.error());
                write_file(request->dir / file, *png);
                std::printf("%s\n", (request->dir / file).c_str());
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "screenshots: %s\n", e.what());
        return 1;
    }
    return 0;
}
