/*
 * Counts ticks while drawing one picture at the screen centre, and asks for the end of the scene
 * once the count is reached.
 */
#include "quillow/src/scenes/interlude.hpp"

#include "ostrel/src/renderer/batch.hpp"
#include "quillow/src/draw.hpp"
#include "quillow/src/messages.hpp"

namespace quillow::scenes::interlude {

using ostrel::math::Vec2;

void InterludeThinker::think(ostrel::scene::Scene& scene, ostrel::gameloop::LoopContext&)
{
    // The count goes up before the test, so the 240th tick is the first to send EndScene, and each
    // later tick sends it again.
    ++frames;
    // Four seconds of picture.
    if (frames >= 240) messages::broadcast(scene, messages::EndScene{});
}

void InterludeThinker::draw(ostrel::scene::Scene&, ostrel::renderer::RendererState& state,
                            ostrel::math::Mat3& transform)
{
    state.draw_background_color({0.9f, 0.9f, 0.9f, 1.0f});
    transform = draw::centred_view(transform, size);
    state.draw_picture(transform, region);
}

std::unique_ptr<ostrel::scene::Scene> make_scene(const sheet::Rect& picture)
{
    auto scene = std::make_unique<ostrel::scene::Scene>();
    scene->add_thinker(std::make_unique<InterludeThinker>(picture, 100.0f));
    return scene;
}

}  // namespace quillow::scenes::interlude
