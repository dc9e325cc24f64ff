#pragma once
// Flowers: a stem sprite with a Quillow figure as its blossom. The growing flower raises its stem,
// springs its blossom open and announces it once; the lift-off flower spins its blossom faster as
// it is charged, ticks a charge sound and finally shoots the blossom upward off the stem.

#include <array>

#include "ostrel/src/entity.hpp"
#include "ostrel/src/renderer/batch.hpp"
#include "quillow/src/audio.hpp"
#include "quillow/src/entities/quillow.hpp"

namespace quillow::entities::flower {

using quillow::Quillow;

// Planted by the growing scene. Ignores every message.
class FlowerThinker final : public ostrel::entity::EntityThinker {
public:
    void think(ostrel::entity::Entity& entity, ostrel::scene::Scene& scene,
               ostrel::gameloop::LoopContext& context) override;
    void draw(ostrel::entity::Entity& entity, ostrel::renderer::RendererState& state,
              ostrel::math::Mat3& transform) override;

    Quillow head;                               // the blossom; its velocity moves the entity
    std::array<float, 2> stem_size{0.0f, 0.0f};  // width, current drawn height
    float growth = 0.0f;                        // 0 not started, 1 stem fully grown
    float growth_speed = 0.0f;
    float stem_length = 0.0f;                   // drawn height when fully grown
    float bloom = 0.0f;                         // blossom opening, settles at 1
    float bloom_velocity = 0.0f;
    std::array<float, 3> stem_color{1.0f, 1.0f, 1.0f};
    bool bloomed = false;                       // FlowerBloomed has been sent
};

// The lone flower of the lift-off scene. Follows LiftoffCharge and Liftoff.
class LiftoffFlowerThinker final : public ostrel::entity::EntityThinker {
public:
    explicit LiftoffFlowerThinker(audio::Audio& audio) : audio(&audio) {}

    void think(ostrel::entity::Entity& entity, ostrel::scene::Scene& scene,
               ostrel::gameloop::LoopContext& context) override;
    void draw(ostrel::entity::Entity& entity, ostrel::renderer::RendererState& state,
              ostrel::math::Mat3& transform) override;
    void handle_message(const ostrel::entity::Message& message, ostrel::entity::Entity& entity,
                        ostrel::scene::Scene& scene, ostrel::gameloop::LoopContext& context) override;

    Quillow head;
    double charge_phase = 0.0;  // a charge tick sounds each time it passes pi
    double charge_speed = 0.0;
    std::array<float, 2> stem_size{0.0f, 0.0f};
    float stem_length = 0.0f;
    float bloom = 1.0f;         // blossom size factor
    std::array<float, 3> stem_color{1.0f, 1.0f, 1.0f};
    float lift = 0.0f;          // blossom offset from its place on the stem; negative is up
    float lift_velocity = 0.0f;
    bool launched = false;
    audio::Audio* audio;
};

}  // namespace quillow::entities::flower
