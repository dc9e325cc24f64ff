#pragma once
// The game's messages: one plain value of one of nine kinds with up to four 64-bit arguments.
// Thinkers broadcast them into their own scene; every thinker of that scene receives every
// message and picks out the kinds it handles.

#include <array>
#include <cstdint>

#include "ostrel/src/message.hpp"

namespace quillow::messages {

enum class Kind : std::uint32_t {
    EndScene,         // the scene is over: fade to white and build the next one
    PetalWind,        // speed
    HeadShape,        // petals, wave, waves, spin
    HeadCenterColor,  // r, g, b
    HeadPetalColor,   // r, g, b
    HeadResetSpin,
    LiftoffCharge,    // charge
    Liftoff,
    FlowerBloomed,
};

struct Message {
    Kind kind;
    std::array<double, 4> args{};

    static constexpr Message end_scene() { return {Kind::EndScene, {}}; }
    static constexpr Message petal_wind(double speed) { return {Kind::PetalWind, {speed, 0, 0, 0}}; }
    static constexpr Message head_shape(double petals, double wave, double waves, double spin)
    {
        return {Kind::HeadShape, {petals, wave, waves, spin}};
    }
    static constexpr Message head_center_color(double r, double g, double b)
    {
        return {Kind::HeadCenterColor, {r, g, b, 0}};
    }
    static constexpr Message head_petal_color(double r, double g, double b)
    {
        return {Kind::HeadPetalColor, {r, g, b, 0}};
    }
    static constexpr Message head_reset_spin() { return {Kind::HeadResetSpin, {}}; }
    static constexpr Message liftoff_charge(double charge) { return {Kind::LiftoffCharge, {charge, 0, 0, 0}}; }
    static constexpr Message liftoff() { return {Kind::Liftoff, {}}; }
    static constexpr Message flower_bloomed() { return {Kind::FlowerBloomed, {}}; }
};

// Reads the game's message out of the engine's opaque envelope.
inline Message read(const ostrel::entity::Message& envelope) { return envelope.as<Message>(); }

}  // namespace quillow::messages
