#pragma once
// The engine carries the game's messages without knowing their type. A message is any trivially
// copyable value of at most `capacity` bytes; the engine stores it as an opaque block, copies it
// into a scene's queue and hands it back by reference. The game wraps its own type implicitly when
// it broadcasts and reads it back with `as<T>()` in its handlers. This keeps the engine a plain,
// separately compiled library instead of a template over the game's message type.

#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace ostrel::entity {

class Message {
public:
    static constexpr std::size_t capacity = 40;

    template <class T>
        requires(std::is_trivially_copyable_v<T> && sizeof(T) <= capacity && !std::is_same_v<T, Message>)
    Message(const T& value) noexcept  // NOLINT(google-explicit-constructor): wrapping is meant to be implicit
    {
        std::memcpy(bytes_.data(), &value, sizeof(T));
    }

    template <class T>
        requires(std::is_trivially_copyable_v<T> && sizeof(T) <= capacity)
    [[nodiscard]] T as() const noexcept
    {
        T value;
        std::memcpy(&value, bytes_.data(), sizeof(T));
        return value;
    }

private:
    alignas(8) std::array<std::byte, capacity> bytes_{};
};

static_assert(std::is_trivially_copyable_v<Message>);

}  // namespace ostrel::entity
