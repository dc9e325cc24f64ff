#pragma once
// The game's telling moments, reproducible: each scene built from a fixed seed and played by a
// scripted keyboard up to the tick where its picture is worth measuring or comparing. Shared by
// the benchmarks and the golden-image test. No window and no sound device are needed to get
// there: input comes from a fake keyboard array and sound requests are dropped.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/src/gameloop.hpp"
#include "ostrel/src/scene.hpp"
#include "quillow/src/audio.hpp"
#include "quillow/src/random.hpp"
#include "quillow/src/scenes/fadethinker.hpp"
#include "quillow/src/scenes/focus.hpp"
#include "quillow/src/scenes/growing.hpp"
#include "quillow/src/scenes/intro.hpp"
#include "quillow/src/scenes/liftoff.hpp"
#include "quillow/src/scenes/petalflight.hpp"
#include "quillow/src/scenes/space.hpp"

namespace quillow::moments {

inline constexpr std::uint64_t seed = 20240611;

class SilentListener final : public audio::Listener {
public:
    void play_sound(audio::Slot) override {}
    void play_music(std::string_view) override {}
    void fade_out_music(int) override {}
};

// A scene and the loop context its think steps run with.
class Player {
public:
    static constexpr std::size_t space_scancode = 44;

    explicit Player(std::unique_ptr<ostrel::scene::Scene> s) : scene(std::move(s))
    {
        static SilentListener listener;
        audio::AUDIO().set_listener(&listener);
        context.input.add_action("interact");
        for (const char* key : {"space", "return", "left shift", "left ctrl", "right shift", "right ctrl", "z", "x"}) {
            context.input.add_bind("interact", key);
        }
    }

    // One think step as the loop runs it. A requested switch is dropped: the moment stays in
    // its scene.
    void tick(bool interact = false)
    {
        keyboard[space_scancode] = interact ? 1 : 0;
        context.input.update(keyboard);
        scene->think(context);
        if (context.switch_scene) {
            context.switch_scene = false;
            context.pending_scene = std::make_unique<ostrel::scene::Scene>();
        }
        ++ticks;
    }
    void ticks_until(std::uint64_t tick, bool interact = false)
    {
        while (ticks < tick) this->tick(interact);
    }

    template <class T>
    [[nodiscard]] const T* thinker() const
    {
        for (std::size_t i = 0; i < scene->thinker_count(); ++i) {
            if (const auto* t = dynamic_cast<const T*>(&scene->thinker(i))) return t;
        }
        return nullptr;
    }
    // The scene has sent EndScene: its fade thinker is fading out.
    [[nodiscard]] bool ending() const
    {
        const auto* fade = thinker<scenes::fadethinker::FadeThinker>();
        return fade != nullptr && fade->fading_out;
    }

    std::unique_ptr<ostrel::scene::Scene> scene;
    ostrel::gameloop::LoopContext context;
    std::array<std::uint8_t, 512> keyboard{};
    std::uint64_t ticks = 0;
};

struct Moment {
    std::string name;
    // Seeds the generator, builds the scene and plays it to the moment.
    std::function<std::unique_ptr<Player>()> reach;
};

namespace detail {

inline std::unique_ptr<Player> start(std::unique_ptr<ostrel::scene::Scene> (*make)())
{
    random::seed(seed);
    return std::make_unique<Player>(make());
}

// Plays the growing scene as a patient player: a press as soon as each ring may be planted.
inline std::unique_ptr<Player> growing_until_end()
{
    auto p = start(scenes::growing::make_scene);
    while (!p->ending() && p->ticks < 20000) {
        const auto* g = p->thinker<scenes::growing::GrowingThinker>();
        p->tick(g != nullptr && g->ring_ticks >= 250 && g->ring_ticks % 2 == 0);
    }
    return p;
}

}  // namespace detail

inline std::vector<Moment> all()
{
    using detail::start;
    return {
        {"intro@120", [] {
             auto p = start(scenes::intro::make_scene);
             p->ticks_until(120);
             return p;
         }},
        {"intro@3600", [] {
             auto p = start(scenes::intro::make_scene);
             p->ticks_until(3600);
             return p;
         }},
        // Four properties chosen, the fifth swinging.
        {"focus@600", [] {
             auto p = start(scenes::focus::make_scene);
             while (p->ticks < 600) p->tick(p->ticks % 120 == 60);
             return p;
         }},
        {"growing@end", [] { return detail::growing_until_end(); }},
        {"growing@end+600", [] {
             auto p = detail::growing_until_end();
             p->ticks_until(p->ticks + 600);
             return p;
         }},
        {"petalflight@800", [] {
             auto p = start(scenes::petalflight::make_scene);
             p->ticks_until(800, true);
             return p;
         }},
        {"liftoff@launch", [] {
             auto p = start(scenes::liftoff::make_scene);
             while (p->ticks < 5000) {
                 const auto* l = p->thinker<scenes::liftoff::LiftoffThinker>();
                 if (l != nullptr && l->launched) break;
                 p->tick(true);
             }
             return p;
         }},
        {"space@600", [] {
             auto p = start(scenes::space::make_scene);
             p->ticks_until(600);
             return p;
         }},
        {"space@7400", [] {
             auto p = start(scenes::space::make_scene);
             p->ticks_until(7400);
             return p;
         }},
    };
}

}  // namespace quillow::moments
