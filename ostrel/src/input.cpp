#include "ostrel/src/input.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <utility>

#include "ostrel/src/failure.hpp"

namespace ostrel::input {

namespace {

// The scancode of the key SDL knows by `name`; SDL_SCANCODE_UNKNOWN for unknown or malformed
// names, which match nothing.
SDL_Scancode scancode_of(const std::string& name)
{
    // SDL reads a C string, so a name with a NUL inside would be cut and could match the wrong key.
    if (name.find('\0') != std::string::npos) return SDL_SCANCODE_UNKNOWN;
    return SDL_GetScancodeFromName(name.c_str());
}

// Whether `scancode` is down in `keyboard`; SDL_SCANCODE_UNKNOWN never is.
bool key_down(SDL_Scancode scancode, std::span<const std::uint8_t> keyboard)
{
    if (scancode == SDL_SCANCODE_UNKNOWN) return false;
    const auto index = static_cast<std::size_t>(scancode);
    return index < keyboard.size() && keyboard[index] != 0;
}

// An axis is down past half its travel: a trigger pulled more than halfway.
constexpr int axis_half_travel = SDL_JOYSTICK_AXIS_MAX / 2;

// The controller button (its SDL_GameControllerButton) or axis (SDL_CONTROLLER_BUTTON_MAX plus its
// SDL_GameControllerAxis) that SDL knows by `name`; -1 for unknown or malformed names, which match
// nothing.
int pad_control_of(const std::string& name)
{
    if (name.find('\0') != std::string::npos) return -1;
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
    if (button != SDL_CONTROLLER_BUTTON_INVALID) return button;
    const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name.c_str());
    if (axis != SDL_CONTROLLER_AXIS_INVALID) return static_cast<int>(SDL_CONTROLLER_BUTTON_MAX) + static_cast<int>(axis);
    return -1;
}

// Whether `control` (as pad_control_of numbers them) is down on `pad`.
bool pad_control_down(int control, const gamepad::PadState& pad)
{
    if (control < 0) return false;
    if (control < SDL_CONTROLLER_BUTTON_MAX) return pad.buttons[static_cast<std::size_t>(control)];
    return pad.axes[static_cast<std::size_t>(control - SDL_CONTROLLER_BUTTON_MAX)] > axis_half_travel;
}

}  // namespace

void InputAction::add_bind(std::string key)
{
    if (std::ranges::find(binds, key) == binds.end()) binds.push_back(std::move(key));
}

void InputAction::add_pad_bind(std::string name)
{
    if (std::ranges::find(pad_binds, name) == pad_binds.end()) pad_binds.push_back(std::move(name));
}

void Input::add_action(std::string name)
{
    actions_.insert_or_assign(std::move(name), InputAction{});
}

void Input::add_bind(std::string action, std::string key)
{
    actions_[std::move(action)].add_bind(std::move(key));
}

void Input::add_pad_bind(std::string action, std::string name)
{
    actions_[std::move(action)].add_pad_bind(std::move(name));
}

void Input::add_pointer_bind(std::string action)
{
    actions_[std::move(action)].pointer = true;
}

bool Input::binds_key(const InputAction& action, int scancode)
{
    return std::ranges::any_of(action.binds, [&](const std::string& key) { return scancode_of(key) == scancode; });
}

bool Input::binds_pad_control(const InputAction& action, int control)
{
    return std::ranges::any_of(action.pad_binds, [&](const std::string& name) { return pad_control_of(name) == control; });
}

bool Input::down_by_keys_or_pads(const InputAction& action) const
{
    return std::ranges::any_of(keys_down_, [&](int key) { return binds_key(action, key); }) ||
           std::ranges::any_of(pad_controls_down_, [&](const PadControl& c) { return binds_pad_control(action, c.control); });
}

void Input::pointer_event(const SDL_Event& event)
{
    const bool was_down = pointer_down();
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT || event.button.which == SDL_TOUCH_MOUSEID) return;
        mouse_down_ = event.type == SDL_MOUSEBUTTONDOWN;
        break;
    case SDL_WINDOWEVENT:
        // A button or finger let go while another window had the focus is never reported to
        // this one, so the pointer counts as up from the moment the focus goes.
        if (event.window.event != SDL_WINDOWEVENT_FOCUS_LOST) return;
        mouse_down_ = false;
        fingers_.clear();
        return;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP: {
        const Finger finger{event.tfinger.touchId, event.tfinger.fingerId};
        const auto found = std::ranges::find(fingers_, finger);
        if (event.type == SDL_FINGERUP) {
            if (found != fingers_.end()) fingers_.erase(found);
        } else if (found == fingers_.end()) {
            fingers_.push_back(finger);
        }
        break;
    }
    default:
        return;
    }
    if (was_down || !pointer_down()) return;
    for (auto& [name, action] : actions_) {
        if (action.pointer && !down_by_keys_or_pads(action)) ++action.presses_waiting;
    }
}

void Input::key_went_down(int scancode)
{
    // Down already: its release went unseen, and this is the same hold.
    if (std::ranges::find(keys_down_, scancode) != keys_down_.end()) return;
    for (auto& [name, action] : actions_) {
        if (binds_key(action, scancode) && !down_by_keys_or_pads(action) && !(action.pointer && pointer_down())) {
            ++action.presses_waiting;
        }
    }
    keys_down_.push_back(scancode);
}

void Input::key_went_up(int scancode)
{
    std::erase(keys_down_, scancode);
}

void Input::pad_event(const SDL_Event& event)
{
    PadControl control{};
    bool down = false;
    switch (event.type) {
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (event.cbutton.button >= SDL_CONTROLLER_BUTTON_MAX) return;
        control = {event.cbutton.which, event.cbutton.button};
        down = event.type == SDL_CONTROLLERBUTTONDOWN;
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (event.caxis.axis >= SDL_CONTROLLER_AXIS_MAX) return;
        control = {event.caxis.which, SDL_CONTROLLER_BUTTON_MAX + event.caxis.axis};
        down = event.caxis.value > axis_half_travel;
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        std::erase_if(pad_controls_down_, [&](const PadControl& c) { return c.pad == event.cdevice.which; });
        return;
    default:
        return;
    }
    const auto found = std::ranges::find(pad_controls_down_, control);
    if (!down) {
        if (found != pad_controls_down_.end()) pad_controls_down_.erase(found);
        return;
    }
    // Down already: an axis moving on past half its travel, or a release that went unseen.
    if (found != pad_controls_down_.end()) return;
    for (auto& [name, action] : actions_) {
        if (binds_pad_control(action, control.control) && !down_by_keys_or_pads(action) &&
            !(action.pointer && pointer_down())) {
            ++action.presses_waiting;
        }
    }
    pad_controls_down_.push_back(control);
}

void Input::update(std::span<const gamepad::PadState> pads)
{
    int length = 0;
    const Uint8* state = SDL_GetKeyboardState(&length);
    if (state == nullptr || length < 0) length = 0;
    update(std::span<const std::uint8_t>(state, static_cast<std::size_t>(length)), pads);
}

void Input::update(std::span<const std::uint8_t> keyboard, std::span<const gamepad::PadState> pads)
{
    keys_down_.clear();
    pad_controls_down_.clear();
    for (auto& [name, action] : actions_) {
        action.pad_down = false;
        for (const std::string& bind : action.pad_binds) {
            const int control = pad_control_of(bind);
            for (const gamepad::PadState& pad : pads) {
                if (!pad_control_down(control, pad)) continue;
                action.pad_down = true;
                const PadControl down{pad.id, control};
                if (std::ranges::find(pad_controls_down_, down) == pad_controls_down_.end()) pad_controls_down_.push_back(down);
            }
        }
        bool keys = false;
        for (const std::string& key : action.binds) {
            const SDL_Scancode scancode = scancode_of(key);
            if (!key_down(scancode, keyboard)) continue;
            keys = true;
            if (std::ranges::find(keys_down_, scancode) == keys_down_.end()) keys_down_.push_back(scancode);
        }
        const bool down = (action.pointer && pointer_down()) || keys || action.pad_down;
        // Each press waiting shows for a step of its own, with a step let go before it when the
        // action is held, so presses faster than the steps (several in one slow frame) all count.
        const bool before = action.held;
        if (action.presses_waiting > 0 && before) {
            action.held = false;
        } else if (action.presses_waiting > 0) {
            action.held = true;
            --action.presses_waiting;
        } else {
            action.held = down;
        }
        action.held_before = before;
    }
}

// A name never added is a mistake in the program (a typo would otherwise never fire), so it ends
// the program where it is first asked for.
const InputAction& Input::action(std::string_view name) const
{
    const auto found = actions_.find(std::string(name));
    if (found == actions_.end()) {
        std::string reason = "no input action is named \"";
        reason += name;
        reason += '"';
        failure::fatal(reason);
    }
    return found->second;
}

bool Input::held(std::string_view name) const
{
    return action(name).held;
}

bool Input::pressed(std::string_view name) const
{
    const InputAction& found = action(name);
    return found.held && !found.held_before;
}

}  // namespace ostrel::input
