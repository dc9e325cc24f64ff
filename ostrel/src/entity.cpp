/*
 * Runs an entity's thinkers in the order they were added and moves them between entities.
 * Thinking, drawing and message delivery each hold the same guard on the list for their whole
 * pass, because a thinker gets the entity itself and could call back into it while the list is
 * being walked.
 */
#include "ostrel/src/entity.hpp"

#include <utility>

#include "ostrel/src/failure.hpp"

namespace ostrel::entity {

// Messages are ignored unless a thinker overrides this.
void EntityThinker::handle_message(const Message&, Entity&, scene::Scene&, gameloop::LoopContext&) {}

Entity::Entity() = default;

Entity::~Entity()
{
    // Thinkers go in the order they were added.
    for (auto& thinker : thinkers_.unguarded()) thinker.reset();
}

Entity::Entity(Entity&& other) noexcept
    : x(other.x), y(other.y), destroyed(other.destroyed)
{
    // Moving an entity out from under its own running thinkers would pull the list they walk away.
    if (!other.thinkers_.guard().is_free()) failure::fatal(reentrancy_failure);
    thinkers_.unguarded() = std::move(other.thinkers_.unguarded());
}

Entity& Entity::operator=(Entity&& other) noexcept
{
    // Without this, self-assignment would ask for the same guard twice.
    if (this == &other) return *this;
    // Both guards are taken before anything changes, as either list may be in the middle of a
    // pass.
    auto mine = thinkers_.write();
    auto theirs = other.thinkers_.write();
    *mine = std::move(*theirs);
    x = other.x;
    y = other.y;
    destroyed = other.destroyed;
    return *this;
}

void Entity::add_thinker(std::unique_ptr<EntityThinker> thinker)
{
    // Takes the guard too, since push_back may reallocate the list under a running loop.
    thinkers_.write()->push_back(std::move(thinker));
}

void Entity::think(scene::Scene& scene, gameloop::LoopContext& context)
{
    auto thinkers = thinkers_.write("Entities may not think() recursively!");
    for (auto& thinker : *thinkers) thinker->think(*this, scene, context);
}

void Entity::draw(renderer::RendererState& state, math::Mat3& transform)
{
    auto thinkers = thinkers_.write("Entities may not draw() recursively!");
    for (auto& thinker : *thinkers) thinker->draw(*this, state, transform);
}

void Entity::deliver_message(const Message& message, scene::Scene& scene, gameloop::LoopContext& context)
{
    auto thinkers = thinkers_.write("Entities may not perform recursive processing!");
    for (auto& thinker : *thinkers) thinker->handle_message(message, *this, scene, context);
}

std::size_t Entity::thinker_count() const
{
    return thinkers_.unguarded().size();
}

const EntityThinker& Entity::thinker(std::size_t index) const
{
    // An index past the end throws std::out_of_range.
    return *thinkers_.unguarded().at(index);
}

}  // namespace ostrel::entity
