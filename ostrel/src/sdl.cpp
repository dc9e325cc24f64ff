/*
 * Wraps SDL's global start and stop calls in owning handles, so that every early return undoes
 * what had been started. Subsystems::start makes the one Core, then a Subsystem for each step,
 * each sharing that Core. Two process-wide flags refuse a second Core or a second explicit event
 * pump; they are plain bools without a lock, so starting and releasing must not overlap between
 * threads.
 */
#include "ostrel/src/sdl.hpp"

#include "ostrel/src/display.hpp"

namespace ostrel::sdl {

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
    // The flag is cleared only after SDL has shut down, so a new Core cannot start before that.
    SDL_Quit();
    core_alive = false;
}

std::expected<Subsystem, std::string> Subsystem::init(std::shared_ptr<Core> core, std::uint32_t flags)
{
    // Only the requested bits count: video, which makes SDL start events by itself, passes this
    // check.
    if ((flags & SDL_INIT_EVENTS) != 0 && event_pump_alive) {
        return std::unexpected("an SdlEventPump already exists");
    }
    if (SDL_InitSubSystem(flags) != 0) {
        return std::unexpected(error());
    }
    if ((flags & SDL_INIT_EVENTS) != 0) {
        event_pump_alive = true;
    }
    // The handle is filled in only after SDL has succeeded, so a failed start leaves nothing to
    // release.
    Subsystem subsystem;
    subsystem.core_ = std::move(core);
    subsystem.flags_ = flags;
    return subsystem;
}

Subsystem& Subsystem::operator=(Subsystem&& other) noexcept
{
    if (this != &other) {
        release();
        core_ = std::move(other.core_);
        flags_ = std::exchange(other.flags_, 0u);
    }
    return *this;
}

Subsystem::~Subsystem() { release(); }

// Flags of 0 mark an empty or moved-from handle, which makes a repeated call harmless. The
// subsystem quits before the core is dropped, because dropping the last reference runs SDL_Quit.
void Subsystem::release()
{
    if (flags_ != 0) {
        SDL_QuitSubSystem(flags_);
        if ((flags_ & SDL_INIT_EVENTS) != 0) {
            event_pump_alive = false;
        }
        flags_ = 0;
    }
    core_.reset();
}

std::expected<Subsystems, std::string> Subsystems::start()
{
    auto core = Core::init();
    if (!core) {
        return std::unexpected("Could not initialize SDL: " + core.error());
    }
    struct Step {
        Subsystem Subsystems::*handle;
        std::uint32_t flags;
        const char* failure;
    };
    constexpr Step steps[] = {
        {&Subsystems::audio_, SDL_INIT_AUDIO, "Could not initialize SDL audio"},
        {&Subsystems::events_, SDL_INIT_EVENTS, "Could not initialize SDL event pump"},
        {&Subsystems::timer_, SDL_INIT_TIMER, "Could not initialize SDL timer subsystem"},
        {&Subsystems::video_, SDL_INIT_VIDEO, "Could not initialize SDL video subsystem"},
    };
    // A failed step returns and destroys this object, releasing the started subsystems in reverse
    // member order before the core.
    Subsystems started;
    started.core_ = *core;
    for (const Step& step : steps) {
        auto subsystem = Subsystem::init(*core, step.flags);
        if (!subsystem) {
            return std::unexpected(std::string(step.failure) + ": " + subsystem.error());
        }
        started.*step.handle = std::move(*subsystem);
    }
    if (const auto cause = display::missing_display()) {
        return std::unexpected("Could not initialize SDL video subsystem: " + *cause);
    }
    return started;
}

}  // namespace ostrel::sdl
