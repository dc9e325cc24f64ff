#include "quillow/src/scenes/fadethinker.hpp"

#include <algorithm>
#include <cmath>

#include "ostrel/src/gameloop.hpp"
#include "ostrel/src/renderer/batch.hpp"
#include "quillow/src/audio.hpp"
#include "quillow/src/messages.hpp"
#include "quillow/src/scenes/story.hpp"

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
            context.switch_to(story::make_scene(next_scene, *audio));
        }
    } else {
        level -= fade_step;
    }
    level = std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 1.0f);
}

void FadeThinker::post_draw(ostrel::scene::Scene& /*scene*/, ostrel::renderer::RendererState& state,
                            ostrel::math::Mat3& /*transform*/)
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

}  // namespace quillow::scenes::fadethinker
