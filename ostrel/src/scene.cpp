#include "ostrel/src/scene.hpp"

#include <algorithm>
#include <utility>

namespace ostrel::scene {

void SceneThinker::draw(Scene&, renderer::RendererState&, math::Mat3&) {}
void SceneThinker::post_draw(Scene&, renderer::RendererState&, math::Mat3&) {}
void SceneThinker::handle_message(const Message&, Scene&, gameloop::LoopContext&) {}

Scene::Scene() = default;

Scene::~Scene()
{
    // Thinkers first, in the order they were added, then the queue, then the entities.
    for (auto& thinker : thinkers_.unguarded()) thinker.reset();
    thinkers_.unguarded().clear();
    messages_.unguarded().clear();
    entities_.unguarded().clear();
    new_entities_.unguarded().clear();
}

void Scene::add_thinker(std::unique_ptr<SceneThinker> thinker)
{
    thinkers_.write()->push_back(std::move(thinker));
}

void Scene::add_entity(entity::Entity entity)
{
    // Each entity gets an allocation of its own so that its address holds until it is dropped.
    auto shared = std::make_shared<entity::Entity>(std::move(entity));
    new_entities_.write()->push_back(std::move(shared));
}

void Scene::broadcast_message(const Message& message)
{
    messages_.write()->push_back(message);
}

void Scene::think(gameloop::LoopContext& context)
{
    {
        auto thinkers = thinkers_.write("Scenes may not think() recursively!");

        bool waiting = false;
        {
            auto new_entities = new_entities_.read();
            waiting = !new_entities->empty();
        }
        if (waiting) {
            auto new_entities = new_entities_.write();
            auto entities = entities_.write();
            for (auto& joining : *new_entities) entities->push_back(std::move(joining));
            new_entities->clear();
        }

        // Only a message sent outside think (from draw, or before the scene became current) can
        // be queued here; it is delivered normally, through the thinker list this step holds.
        deliver_messages(context, &*thinkers);

        for (auto& thinker : *thinkers) thinker->think(*this, context);
    }

    process_messages(context);

    {
        auto entities = entities_.read();
        for (auto& entity : *entities) entity->think(*this, context);
    }

    process_messages(context);

    auto entities = entities_.write();
    std::erase_if(*entities, [](const std::shared_ptr<entity::Entity>& entity) { return entity->destroyed; });
}

void Scene::process_messages(gameloop::LoopContext& context)
{
    deliver_messages(context, nullptr);
}

void Scene::deliver_messages(gameloop::LoopContext& context, ThinkerList* held_thinkers)
{
    auto messages = messages_.write();
    if (messages->empty()) return;

    const auto to_thinkers = [&](ThinkerList& thinkers) {
        for (const Message& message : *messages)
            for (auto& thinker : thinkers) thinker->handle_message(message, *this, context);
    };
    if (held_thinkers != nullptr) {
        to_thinkers(*held_thinkers);
    } else {
        auto thinkers = thinkers_.write();
        to_thinkers(*thinkers);
    }

    auto entities = entities_.read();
    for (const Message& message : *messages)
        for (auto& entity : *entities) entity->deliver_message(message, *this, context);
    messages->clear();
}

void Scene::draw(renderer::RendererState& state, math::Mat3 transform)
{
    // `transform` is this call's one copy: a thinker that changes it changes it for all that follow.
    auto thinkers = thinkers_.write("Scenes may not draw() recursively!");
    for (auto& thinker : *thinkers) thinker->draw(*this, state, transform);
    auto entities = entities_.read();
    for (auto& entity : *entities) entity->draw(state, transform);
    for (auto& thinker : *thinkers) thinker->post_draw(*this, state, transform);
}

std::size_t Scene::entity_count() const
{
    return entities_.unguarded().size();
}

std::size_t Scene::waiting_entity_count() const
{
    return new_entities_.unguarded().size();
}

const entity::Entity& Scene::entity(std::size_t index) const
{
    return *entities_.unguarded().at(index);
}

const entity::Entity& Scene::waiting_entity(std::size_t index) const
{
    return *new_entities_.unguarded().at(index);
}

std::size_t Scene::thinker_count() const
{
    return thinkers_.unguarded().size();
}

const SceneThinker& Scene::thinker(std::size_t index) const
{
    return *thinkers_.unguarded().at(index);
}

std::size_t Scene::queued_message_count() const
{
    return messages_.unguarded().size();
}

}  // namespace ostrel::scene
