#pragma once
// The game's messages: one plain value of one of nine named kinds. Thinkers broadcast them into
// their own scene with `broadcast`; every thinker of that scene receives every message and picks
// out the kinds it handles with `std::get_if` or `std::visit` on `read(envelope)`.

#include <type_traits>
#include <variant>

#include "ostrel/src/message.hpp"
#include "ostrel/src/scene.hpp"

namespace quillow::messages {

// The scene is over: fade to white and build the next one.
struct EndScene {};
// The wind the player raises in the petal flight.
struct PetalWind {
    double speed;
};
// The head being designed in the focus scene; counts arrive as doubles and are truncated.
struct HeadShape {
    double petals;
    double wave;
    double waves;
    double spin;
};
struct HeadCenterColor {
    double r, g, b;
};
struct HeadPetalColor {
    double r, g, b;
};
struct HeadResetSpin {};
// How full the lift-off flower's charge is, 0..1.
struct LiftoffCharge {
    double charge;
};
struct Liftoff {};
// A growing flower's head has opened.
struct FlowerBloomed {};

using Message = std::variant<EndScene, PetalWind, HeadShape, HeadCenterColor, HeadPetalColor, HeadResetSpin,
                             LiftoffCharge, Liftoff, FlowerBloomed>;

// It travels in the engine's envelope, which takes plain copyable values of a bounded size.
static_assert(std::is_trivially_copyable_v<Message>);
static_assert(sizeof(Message) <= ostrel::entity::Message::capacity);

// Sends `message` to every thinker of `scene`. Always wrapped as a `Message`, so receivers can
// read it back whatever kind it is.
inline void broadcast(ostrel::scene::Scene& scene, const Message& message) { scene.broadcast_message(message); }

// Reads the game's message out of the engine's opaque envelope.
inline Message read(const ostrel::entity::Message& envelope) { return envelope.as<Message>(); }

}  // namespace quillow::messages
