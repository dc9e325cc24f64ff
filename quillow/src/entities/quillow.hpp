#pragma once
// The game's central figure: a disc-shaped head with a ring of rippling petals. It is an entity
// thinker, and flowers also hold one as a plain value for their blossom and call `draw_head`.

#include <array>
#include <cstdint>

#include "ostrel/src/entity.hpp"
#include "ostrel/src/renderer/batch.hpp"
#include "quillow/sheet/regions.hpp"
#include "quillow/src/random.hpp"

namespace quillow::entities::quillow {

class Quillow final : public ostrel::entity::EntityThinker {
public:
    // Moves the entity by `velocity`, turns by `spin` and advances the ripple.
    void think(ostrel::entity::Entity& entity, ostrel::scene::Scene& scene,
               ostrel::gameloop::LoopContext& context) override;
    // Draws the figure at the entity's position in `transform`.
    void draw(ostrel::entity::Entity& entity, ostrel::renderer::RendererState& state,
              ostrel::math::Mat3& transform) override;
    // Follows HeadShape, HeadCenterColor, HeadPetalColor and HeadResetSpin.
    void handle_message(const ostrel::entity::Message& message, ostrel::entity::Entity& entity,
                        ostrel::scene::Scene& scene, ostrel::gameloop::LoopContext& context) override;

    // One tick of motion: turns by `spin`, advances the ripple and moves `entity` by `velocity`.
    void step(ostrel::entity::Entity& entity);
    // Draws the figure centred on the origin of `m`: petals first, then the head over them.
    void draw_head(ostrel::renderer::RendererState& state, const ostrel::math::Mat3& m) const;

    std::array<double, 2> velocity{0.0, 0.0};  // added to the position every tick
    std::array<float, 2> scale{1.0f, 1.0f};     // head size in game units; petals scale with it
    double rotation = 0.0;                      // kept within one turn
    float spin = 0.0f;                          // added to rotation every tick
    std::array<float, 3> center_color{1.0f, 1.0f, 1.0f};
    std::array<float, 3> petal_color{1.0f, 1.0f, 1.0f};
    float wave = 0.0f;                          // ripple amplitude and phase step per tick
    sheet::Figure figure = sheet::meadow_figure;  // the head and petal pictures
    double phase = 0.0;                         // ripple phase, kept within one turn
    std::int16_t petal_count = 0;
    std::int16_t wave_count = 0;
};

// Random colours, centre 0.3 to 0.7 and petals 0.1 to 0.5 on each channel, as the meadow's and
// the planets' heads have.
void random_colors(Quillow& head, random::Random& rng);
// A random turn and ripple: spin, 8 to 15 petals, wave, and 2 or 4 waves.
void random_shape(Quillow& head, random::Random& rng);
// 8 to 15 petals, from the top three bits of a word.
std::int16_t random_petal_count(random::Random& rng);
// Four ripples when the top bit of a fresh word is set, else two.
std::int16_t random_wave_count(random::Random& rng);

}  // namespace quillow::entities::quillow
