/*
 * Keeps SDL's process-wide state behind owning objects. Core::init starts SDL with no subsystems,
 * and Subsystem::init adds the ones named by its flags while holding a share of the core, so
 * SDL_Quit cannot run before a live subsystem has been released. Two file-level flags refuse a
 * second core and a second owner of the event subsystem.
 */
#include "ostrel/src/renderer/sdl.hpp"

namespace ostrel::renderer::sdl {

namespace {
bool core_alive = false;
bool event_pump_alive = false;
}  // namespace

std::string error() { return SDL_GetError(); }

std::expected<std::shared_ptr<Core>, std::string> Core::init()
{
    if (core_alive) {
        return std::unexpected("SDL is already initialized in this process");
    }
    if (SDL_Init(0) != 0) {
        return std::unexpected(error());
    }
    core_alive = true;
    return std::shared_ptr<Core>(new Core());
}

Core::~Core()
{
    SDL_Quit();
    core_alive = false;
}

std::expected<Subsystem, std::string> Subsystem::init(std::shared_ptr<Core> core, std::uint32_t flags)
{
    if ((flags & SDL_INIT_EVENTS) != 0 && event_pump_alive) {
        return std::unexpected("an SdlEventPump already exists");
    }
    if (SDL_InitSubSystem(flags) != 0) {
        return std::unexpected(error());
    }
    if ((flags & SDL_INIT_EVENTS) != 0) {
        event_pump_alive = true;
    }
    Subsystem subsystem;
    subsystem.core_ = std::move(core);
    subsystem.flags_ = flags;
    return subsystem;
}

Subsystem& Subsystem::operator=(Subsystem&& other) noexcept
{
    if (this != &other) {
        release();
        // Taking the flags and leaving zero behind keeps the moved-from object's destructor from
        // quitting the same subsystems again.
        core_ = std::move(other.core_);
        flags_ = std::exchange(other.flags_, 0u);
    }
    return *this;
}

Subsystem::~Subsystem() { release(); }

void Subsystem::release()
{
    if (flags_ != 0) {
        SDL_QuitSubSystem(flags_);
        if ((flags_ & SDL_INIT_EVENTS) != 0) {
            event_pump_alive = false;
        }
        flags_ = 0;
    }
    // Dropped last, since this may be the final share and run SDL_Quit.
    core_.reset();
}

}  // namespace ostrel::renderer::sdl
