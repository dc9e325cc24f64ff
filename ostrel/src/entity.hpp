/*
 * Declares a movable entity that owns its behaviour as a list of thinkers. The entity passes
 * itself to each thinker call, so thinkers work on its public position and flag directly and can
 * share one entity without knowing each other.
 */
#pragma once
// An entity: a position and the entity thinkers that move it, draw it and react to messages.

#include <cstddef>
#include <memory>
#include <vector>

#include "ostrel/src/guard.hpp"
#include "ostrel/src/message.hpp"
#include "ostrel/src/math.hpp"

namespace ostrel::gameloop {
class LoopContext;
}
namespace ostrel::renderer {
class RendererState;
}
namespace ostrel::scene {
class Scene;
}

namespace ostrel::entity {

class Entity;

// Per-entity logic.
class EntityThinker {
public:
    // Virtual because the entity deletes thinkers through pointers to this base.
    virtual ~EntityThinker() = default;
    virtual void think(Entity& entity, scene::Scene& scene, gameloop::LoopContext& context) = 0;
    virtual void draw(Entity& entity, renderer::RendererState& state, math::Mat3& transform) = 0;
    virtual void handle_message(const Message& message, Entity& entity, scene::Scene& scene,
                                gameloop::LoopContext& context);
};

class Entity {
public:
    Entity();
    ~Entity();
    // Declaring the moves rules out copies, which the uniquely owned thinkers couldn't support
    // anyway.
    Entity(Entity&&) noexcept;
    Entity& operator=(Entity&&) noexcept;

    void add_thinker(std::unique_ptr<EntityThinker> thinker);
    void think(scene::Scene& scene, gameloop::LoopContext& context);
    void draw(renderer::RendererState& state, math::Mat3& transform);
    void deliver_message(const Message& message, scene::Scene& scene, gameloop::LoopContext& context);

    // Read-only inspection, for tests and tools.
    [[nodiscard]] std::size_t thinker_count() const;
    [[nodiscard]] const EntityThinker& thinker(std::size_t index) const;

private:
    // Mutable access during a pass goes through the guard.
    Guarded<std::vector<std::unique_ptr<EntityThinker>>> thinkers_;

public:
    double x = 0.0;
    double y = 0.0;
    // Only a mark: setting it neither stops the entity's thinkers nor frees them, and moves carry
    // it along.
    bool destroyed = false;
};

}  // namespace ostrel::entity
