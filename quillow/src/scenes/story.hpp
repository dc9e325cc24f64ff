#pragma once
// The order of play, written once: which scene follows which and whether the music fades with the
// picture. Each scene's own builder knows nothing of its place: the story adds the fade thinker
// from its page last, and when a fade-out is complete that thinker builds the page it names next.

#include <cstdint>
#include <memory>

#include "ostrel/src/scene.hpp"
#include "quillow/src/audio.hpp"

namespace quillow::scenes::story {

// The scenes in the order they are played; a scene's number is its place here.
enum Chapter : std::uint8_t {
    intro,
    focus,
    growing,
    petal_flight,
    first_interlude,
    second_interlude,
    liftoff,
    space,
};

// Builds scene `number` with its scene's own builder and adds its fade thinker last, which names
// the next chapter and whether the music fades. Numbers past the last chapter wrap round (8 is
// the intro again).
std::unique_ptr<ostrel::scene::Scene> make_scene(std::uint8_t number, audio::Audio& audio);

}  // namespace quillow::scenes::story
