#include "quillow/src/scenes/focus.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ostrel/src/gameloop.hpp"
#include "ostrel/src/renderer/batch.hpp"
#include "quillow/sheet/regions.hpp"
#include "quillow/src/audio.hpp"
#include "quillow/src/controls.hpp"
#include "quillow/src/draw.hpp"
#include "quillow/src/entities/quillow.hpp"
#include "quillow/src/messages.hpp"

namespace quillow::scenes::focus {

namespace {

using ostrel::math::Vec2;

// Fifteen seconds in the finished step end the scene.
constexpr std::uint64_t linger_to_end = 900;
// A restart keeps at most this much of the finished-step count.
constexpr std::uint64_t linger_after_restart = 100;
// Stepped properties change every two seconds.
constexpr std::uint64_t ticks_per_notch = 120;

void add_head(ostrel::scene::Scene& scene)
{
    // Still, unturned and petal-less until the first design message; the rest as a head starts.
    entities::quillow::Quillow head;
    head.scale = {200.0f, 200.0f};
    head.center_color = {0.15f, 0.1f, 0.1f};
    head.petal_color = {0.25f, 0.2f, 0.2f};
    ostrel::entity::Entity entity;
    entity.add_thinker(std::make_unique<entities::quillow::Quillow>(head));
    scene.add_entity(std::move(entity));
}

// A hint image fixed to the screen, centred on `place`.
void draw_hint(ostrel::renderer::RendererState& state, Vec2 place, const sheet::Rect& hint, float a)
{
    draw::screen_picture(state, place, Vec2(600.0f, 150.0f), hint, std::clamp(a, 0.0f, 1.0f) * 0.8f);
}

}  // namespace

void FocusThinker::think(ostrel::scene::Scene& scene, ostrel::gameloop::LoopContext& context)
{
    if (frames == 0) {
        add_head(scene);
        audio->play_music("data/Bokeh.ogg");
    }
    frames += 1;
    step_ticks += 1;
    const bool pressed = context.input.pressed(controls::interact) && !finished;

    // A swing that starts at 0, peaks at 1 and comes back.
    const double t = static_cast<double>(step_ticks);
    const auto swing = [t](double f) { return (std::cos(t * f + std::numbers::pi) + 1.0) / 2.0; };
    const std::uint64_t notch = step_ticks / ticks_per_notch;
    switch (step) {
    case 0: petals = static_cast<double>(notch % 11 + 5); break;
    case 1: wave = swing(0.015) * 0.06; break;
    case 2: {
        // Runs through 1 .. petals - 1, then 0.
        const auto count = static_cast<std::int64_t>(petals);
        waves = count > 0 ? static_cast<double>((static_cast<std::int64_t>(notch) + 1) % count) : 0.0;
        break;
    }
    case 3: center[0] = swing(0.02); break;
    case 4: center[1] = swing(0.02); break;
    case 5: center[2] = swing(0.02); break;
    case 6: petal[0] = swing(0.02); break;
    case 7: petal[1] = swing(0.02); break;
    case 8: petal[2] = swing(0.02); break;
    case 9: spin = swing(0.02) * 0.01; break;
    default: break;
    }

    if (step < finished_step) {
        if (linger > 0) linger -= 1;
        if (pressed) {
            step += 1;
            step_ticks = 0;
            audio->play_sound(audio::Slot::sound_select);
        }
    } else {
        if (pressed) {
            // Start over, silently; a quick redesign resumes the finished count where it stood.
            step = 0;
            step_ticks = 0;
            linger = std::min(linger, linger_after_restart);
            petals = 5.0;
            wave = 0.0;
            waves = 1.0;
            spin = 0.0;
            center = {0.1, 0.1, 0.1};
            petal = {0.2, 0.2, 0.2};
            messages::broadcast(scene, messages::HeadResetSpin{});
        }
        linger += 1;
    }

    if (linger >= linger_to_end) {
        messages::broadcast(scene, messages::EndScene{});
        finished = true;
    }

    messages::broadcast(scene, messages::HeadShape{petals, wave, waves, spin});
    messages::broadcast(scene, messages::HeadCenterColor{center[0], center[1], center[2]});
    messages::broadcast(scene, messages::HeadPetalColor{petal[0], petal[1], petal[2]});
}

void FocusThinker::draw(ostrel::scene::Scene& /*scene*/, ostrel::renderer::RendererState& state,
                        ostrel::math::Mat3& transform)
{
    state.draw_background_color({0.9f, 0.7f, 0.8f, 1.0f});
    transform = draw::centred_view(transform, 1.0f / zoom);

    if (linger > 0) {
        // The finished-state hints fade in over 100 ticks and out again as linger runs down.
        const float a = static_cast<float>(linger) * 0.01f;
        draw_hint(state, Vec2(640.0f, 100.0f), sheet::hint_complete, a);
        draw_hint(state, Vec2(640.0f, 620.0f), sheet::hint_restart, a);
    } else {
        // The starting hint stays for 500 ticks and fades out over the next 100.
        draw_hint(state, Vec2(640.0f, 620.0f), sheet::hint_start, 6.0f - static_cast<float>(frames) * 0.01f);
    }
}

std::unique_ptr<ostrel::scene::Scene> make_scene(audio::Audio& audio)
{
    auto scene = std::make_unique<ostrel::scene::Scene>();
    scene->add_thinker(std::make_unique<FocusThinker>(audio));
    return scene;
}

}  // namespace quillow::scenes::focus
