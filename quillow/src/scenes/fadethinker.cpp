#include "quillow/sheet/regions.hpp"
#include "quillow/src/scenes/fadethinker.hpp"

#include <algorithm>
#include <cmath>

#include "ostrel/src/gameloop.hpp"
#include "ostrel/src/renderer/batch.hpp"
#include "quillow/src/audio.hpp"
#include "quillow/src/messages.hpp"
#include "quillow/src/scenes/focus.hpp"
#include "quillow/src/scenes/growing.hpp"
#include "quillow/src/scenes/interlude.hpp"
#include "quillow/src/scenes/intro.hpp"
#include "quillow/src/scenes/liftoff.hpp"
#include "quillow/src/scenes/petalflight.hpp"
#include "quillow/src/scenes/space.hpp"

namespace quillow::scenes::fadethinker {

namespace {

// One hundredth per tick: 101 ticks from clear to white and back, about the music fade's length.
constexpr float fade_step = 0.01f;
constexpr int music_fade_ms = 1667;

}  // namespace

void FadeThinker::think(ostrel::scene::Scene& /*scene*/, ostrel::gameloop::LoopContext& context)
{
    if (fading_out) {
        level += fade_step;
        // Stays in this state: every further tick before the switch builds the scene again and
        // replaces the pending one.
        if (level >= 1.0f) {
            context.pending_scene = make_scene_by_number(next_scene, *audio);
            context.switch_scene = true;
        }
    } else {
        level -= fade_step;
    }
    level = std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 1.0f);
}

void FadeThinker::post_draw(ostrel::scene::Scene& /*scene*/, ostrel::renderer::RendererState& state,
                            ostrel::renderer::Mat3& /*transform*/)
{
    if (level > 0.0f) state.draw_background_color({1.0f, 1.0f, 1.0f, level});
}

void FadeThinker::handle_message(const ostrel::entity::Message& message, ostrel::scene::Scene& /*scene*/,
                                 ostrel::gameloop::LoopContext& /*context*/)
{
    if (!std::holds_alternative<messages::EndScene>(messages::read(message))) return;
    if (!fading_out && fade_music) audio->fade_out_music(music_fade_ms);
    fading_out = true;
}

std::unique_ptr<ostrel::scene::Scene> make_scene_by_number(std::uint8_t number, audio::Audio& audio)
{
    switch (number & 0x7) {
    case 0: return intro::make_scene(audio);
    case 1: return focus::make_scene(audio);
    case 2: return growing::make_scene(audio);
    case 3: return petalflight::make_scene(audio);
    case 4: return interlude::make_scene(5, sheet::interlude_rest, audio);
    case 5: return interlude::make_scene(6, sheet::interlude_bud, audio);
    case 6: return liftoff::make_scene(audio);
    default: return space::make_scene(audio);
    }
}

}  // namespace quillow::scenes::fadethinker
