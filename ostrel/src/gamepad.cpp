/*
 * Opens the game controllers SDL reports, samples their buttons and axes, and passes rumble on to
 * those with motors. `start` takes over the subsystem and makes the first scan; each `update` then
 * drops detached controllers, scans again and refills the state list it hands out. Without a
 * subsystem the controller list stays empty, so `rumble` does nothing.
 */
#include "ostrel/src/gamepad.hpp"

#include <algorithm>
#include <utility>
#include <ostream>

namespace ostrel::gamepad {

Gamepads Gamepads::start(std::expected<sdl::Subsystem, std::string> subsystem, std::ostream& out)
{
    Gamepads pads;
    if (!subsystem) {
        out << "Game controllers unavailable (" << subsystem.error() << "): playing with the keyboard\n" << std::flush;
        return pads;
    }
    pads.subsystem_ = std::move(*subsystem);
    pads.open_new();
    if (pads.pads_.empty()) out << "No game controller found: playing with the keyboard\n" << std::flush;
    return pads;
}

Gamepads& Gamepads::operator=(Gamepads&& other) noexcept
{
    // The controllers close before the subsystem they belong to.
    pads_ = std::move(other.pads_);
    subsystem_ = std::move(other.subsystem_);
    seen_ = std::move(other.seen_);
    states_ = std::move(other.states_);
    return *this;
}

void Gamepads::open_new()
{
    const int devices = SDL_NumJoysticks();
    for (int index = 0; index < devices; ++index) {
        // Device indices shift as controllers come and go, so the instance id, which SDL gives
        // anew on each connection, tells known from new. It is negative if the device vanished
        // since the count.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
        if (id < 0 || std::ranges::find(seen_, id) != seen_.end()) continue;
        seen_.push_back(id);
        if (SDL_IsGameController(index) == SDL_FALSE) continue;
        if (SDL_GameController* controller = SDL_GameControllerOpen(index)) {
            const bool has_rumble = SDL_GameControllerHasRumble(controller) == SDL_TRUE;
            pads_.push_back({id, std::unique_ptr<SDL_GameController, ControllerCloser>(controller), has_rumble});
        }
    }
}

std::span<const PadState> Gamepads::update()
{
    if (subsystem_.flags() == 0) return {};
    std::erase_if(pads_, [](const Pad& pad) { return SDL_GameControllerGetAttached(pad.controller.get()) == SDL_FALSE; });
    open_new();

    // Entry i belongs to `pads_[i]`: with pads 4, 5 and 6 open and 5 unplugged, entry 1 now holds
    // pad 6. The loop overwrites each entry in full, so nothing stale remains.
    states_.resize(pads_.size());
    for (std::size_t i = 0; i < pads_.size(); ++i) {
        SDL_GameController* controller = pads_[i].controller.get();
        PadState& state = states_[i];
        state.id = pads_[i].id;
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
            state.buttons[b] = SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(b)) != 0;
        }
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
            state.axes[a] = SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(a));
        }
    }
    // The span points into `states_`, so the next `update` may overwrite or invalidate it.
    return states_;
}

void Gamepads::rumble(const Rumble& request) const
{
    for (const Pad& pad : pads_) {
        // SDL only passes a change of strength on to the device; the same request again just
        // extends it.
        if (pad.has_rumble) SDL_GameControllerRumble(pad.controller.get(), request.low, request.high, request.duration_ms);
    }
}

}  // namespace ostrel::gamepad
