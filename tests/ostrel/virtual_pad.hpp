#pragma once
// A game controller made in software with SDL's virtual joystick driver: buttons and triggers set
// by the test, and every rumble request SDL passes on to the device recorded. Needs SDL's
// controller subsystem; each change is pumped through SDL at once, as the game's event pump would.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace ostrel::test {

class VirtualPad {
public:
    enum class Motors { working, none, failing };
    struct Request {
        std::uint16_t low;
        std::uint16_t high;
        friend bool operator==(const Request&, const Request&) = default;
    };

    explicit VirtualPad(Motors motors = Motors::working) : motors_(motors)
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Quillow test pad";
        desc.userdata = this;
        if (motors != Motors::none) desc.Rumble = &VirtualPad::on_rumble;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        id_ = SDL_JoystickGetDeviceInstanceID(index);
        joystick_ = SDL_JoystickOpen(index);
        EXPECT_NE(joystick_, nullptr) << SDL_GetError();
        // A virtual axis starts in the middle of its range, which for a trigger is half pulled.
        set_trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.0);
        set_trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.0);
    }
    ~VirtualPad() { unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    void set_button(SDL_GameControllerButton button, bool down)
    {
        SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
        SDL_GameControllerUpdate();
    }
    // `travel` from 0 (at rest) to 1 (fully pulled).
    void set_trigger(SDL_GameControllerAxis axis, double travel)
    {
        SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(-32768.0 + travel * 65535.0));
        SDL_GameControllerUpdate();
    }
    void unplug()
    {
        if (joystick_ == nullptr) return;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
        }
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
    }

    std::vector<Request> rumble;  // what reached the device, in order

private:
    static int SDLCALL on_rumble(void* self, Uint16 low, Uint16 high)
    {
        auto* pad = static_cast<VirtualPad*>(self);
        if (pad->motors_ == Motors::failing) return SDL_SetError("the motors are broken");
        pad->rumble.push_back({low, high});
        return 0;
    }

    Motors motors_;
    SDL_JoystickID id_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

}  // namespace ostrel::test
