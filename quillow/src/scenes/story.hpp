#pragma once
// The order of play, written once: which scene follows which and whether the music fades with the
// picture. Every scene ends with a fade thinker made here from its page; when a fade-out is
// complete the thinker builds the page it names as next.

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

// Builds scene `number`, a complete scene with its fade thinker last. Numbers past the last
// chapter wrap round (8 is the intro again).
std::unique_ptr<ostrel::scene::Scene> make_scene(std::uint8_t number, audio::Audio& audio);

// The fade thinker that ends `chapter`: it names the next chapter and whether the music fades.
std::unique_ptr<ostrel::scene::SceneThinker> fade_thinker(Chapter chapter, audio::Audio& audio);

}  // namespace quillow::scenes::story
