#pragma once
// Owning handles for SDL: the library core, its subsystems, the window and the GL context, and
// `Subsystems`, the one owner of what the game loop starts. Every subsystem handle shares the
// core record, so SDL_Quit runs when the last handle goes, whatever order their owners are
// destroyed in.

#include <SDL.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <utility>

namespace ostrel::sdl {

// SDL initialised with no subsystem. At most one exists in the process at a time.
class Core {
public:
    // Fails with SDL's error text, or when another core is alive.
    static std::expected<std::shared_ptr<Core>, std::string> init();
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

private:
    Core() = default;
};

// One initialised subsystem (SDL_INIT_AUDIO, _EVENTS, _TIMER or _VIDEO).
class Subsystem {
public:
    Subsystem() = default;
    // Fails with SDL's error text. For SDL_INIT_EVENTS also when an event pump already exists.
    static std::expected<Subsystem, std::string> init(std::shared_ptr<Core> core, std::uint32_t flags);
    Subsystem(Subsystem&& other) noexcept
        : core_(std::move(other.core_)), flags_(std::exchange(other.flags_, 0u)) {}
    Subsystem& operator=(Subsystem&& other) noexcept;
    ~Subsystem();

    [[nodiscard]] std::uint32_t flags() const { return flags_; }

private:
    void release();
    std::shared_ptr<Core> core_;
    std::uint32_t flags_ = 0;
};

// The library and the subsystems a game needs, started in the order audio, events, timer, video
// and kept until the owner goes. Video is handed on to the renderer, which keeps it as long as
// its window.
class Subsystems {
public:
    // Errors read "<what failed>: <cause>"; whatever was started is released again.
    [[nodiscard]] static std::expected<Subsystems, std::string> start();

    [[nodiscard]] Subsystem take_video() { return std::move(video_); }
    // One more subsystem on the same library, for a part of the game that can do without it.
    [[nodiscard]] std::expected<Subsystem, std::string> start_optional(std::uint32_t flags) const
    {
        return Subsystem::init(core_, flags);
    }

private:
    std::shared_ptr<Core> core_;
    Subsystem audio_;
    Subsystem events_;
    Subsystem timer_;
    Subsystem video_;
};

struct WindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
using Window = std::unique_ptr<SDL_Window, WindowDeleter>;

// SDL_GLContext is a plain pointer.
struct ContextDeleter {
    void operator()(void* context) const { SDL_GL_DeleteContext(context); }
};
using GlContext = std::unique_ptr<void, ContextDeleter>;

// SDL's error text, as a string.
std::string error();

}  // namespace ostrel::sdl
