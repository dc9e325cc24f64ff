#pragma once
// A scene: its scene thinkers, its entities and the queue of messages sent inside it.
// Every list is used through a guard (readers or one writer); a conflicting use is fatal.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ostrel/src/entity.hpp"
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

using entity::Message;

class Scene;

// Scene-wide logic.
class SceneThinker {
public:
    virtual ~SceneThinker() = default;
    virtual void think(Scene& scene, gameloop::LoopContext& context) = 0;
    virtual void draw(Scene& scene, renderer::RendererState& state, math::Mat3& transform);
    virtual void post_draw(Scene& scene, renderer::RendererState& state, math::Mat3& transform);
    virtual void handle_message(const Message& message, Scene& scene, gameloop::LoopContext& context);
};

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void add_thinker(std::unique_ptr<SceneThinker> thinker);
    // Allowed at any time; the entity joins at the start of the next think step.
    void add_entity(entity::Entity entity);
    // Allowed from think and draw calls and before the scene runs: what is sent outside think is
    // delivered at the start of the next step. From handle_message it is a fatal re-entrancy error.
    void broadcast_message(const Message& message);

    void think(gameloop::LoopContext& context);
    void process_messages(gameloop::LoopContext& context);
    void draw(renderer::RendererState& state, math::Mat3 transform);

    // Read-only inspection, for tests and tools; never used while the scene runs.
    [[nodiscard]] std::size_t entity_count() const;           // joined entities
    [[nodiscard]] std::size_t waiting_entity_count() const;   // added, not yet joined
    [[nodiscard]] const entity::Entity& entity(std::size_t index) const;  // joined entity
    [[nodiscard]] const entity::Entity& waiting_entity(std::size_t index) const;
    [[nodiscard]] std::size_t thinker_count() const;
    [[nodiscard]] const SceneThinker& thinker(std::size_t index) const;
    [[nodiscard]] std::size_t queued_message_count() const;

private:
    using ThinkerList = std::vector<std::unique_ptr<SceneThinker>>;
    // Delivers the queue; `held_thinkers` is the thinker list when the caller already holds it.
    void deliver_messages(gameloop::LoopContext& context, ThinkerList* held_thinkers);

    Guarded<std::vector<std::shared_ptr<entity::Entity>>> entities_;
    Guarded<std::vector<std::shared_ptr<entity::Entity>>> new_entities_;
    Guarded<ThinkerList> thinkers_;
    Guarded<std::vector<Message>> messages_;
};

}  // namespace ostrel::scene
