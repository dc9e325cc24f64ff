#pragma once
// The readers-or-one-writer re-entrancy guard of the scene and entity lists. It is not a lock:
// everything runs on the main thread, and the guard only detects a call that re-enters a list
// while that list is being walked. A conflicting use is a fatal error.

#include <source_location>
#include <string_view>

namespace ostrel {

class Guard {
public:
    [[nodiscard]] bool try_read() noexcept
    {
        if (state_ < 0) return false;
        ++state_;
        return true;
    }
    [[nodiscard]] bool try_write() noexcept
    {
        if (state_ != 0) return false;
        state_ = -1;
        return true;
    }
    void release_read() noexcept { --state_; }
    void release_write() noexcept { state_ = 0; }
    [[nodiscard]] bool is_free() const noexcept { return state_ == 0; }

private:
    int state_ = 0;  // 0 free, n > 0 shared by n readers, -1 held by one writer
};

// The generic text of a re-entrancy conflict that has no message of its own.
inline constexpr std::string_view reentrancy_failure = "Re-entrant use of a guarded list";

// A value used only through its guard.
template <class T>
class Guarded {
public:
    // Held access; released when it goes out of scope.
    class ReadAccess {
    public:
        ReadAccess(Guarded& owner) : owner_(&owner) {}
        ~ReadAccess() { owner_->guard_.release_read(); }
        ReadAccess(const ReadAccess&) = delete;
        ReadAccess& operator=(const ReadAccess&) = delete;
        const T& operator*() const { return owner_->value_; }
        const T* operator->() const { return &owner_->value_; }

    private:
        Guarded* owner_;
    };
    class WriteAccess {
    public:
        WriteAccess(Guarded& owner) : owner_(&owner) {}
        ~WriteAccess() { owner_->guard_.release_write(); }
        WriteAccess(const WriteAccess&) = delete;
        WriteAccess& operator=(const WriteAccess&) = delete;
        T& operator*() const { return owner_->value_; }
        T* operator->() const { return &owner_->value_; }

    private:
        Guarded* owner_;
    };

    // Take the guard, or raise a fatal error with `conflict` as its reason.
    [[nodiscard]] ReadAccess read(std::string_view conflict = reentrancy_failure,
                                  std::source_location where = std::source_location::current());
    [[nodiscard]] WriteAccess write(std::string_view conflict = reentrancy_failure,
                                    std::source_location where = std::source_location::current());

    // Access without the guard, for read-only inspection outside the running scene.
    [[nodiscard]] const T& unguarded() const { return value_; }
    [[nodiscard]] T& unguarded() { return value_; }
    [[nodiscard]] const Guard& guard() const { return guard_; }

private:
    T value_{};
    Guard guard_;
};

}  // namespace ostrel

#include "ostrel/src/failure.hpp"

namespace ostrel {

template <class T>
typename Guarded<T>::ReadAccess Guarded<T>::read(std::string_view conflict, std::source_location where)
{
    if (!guard_.try_read()) failure::fatal(conflict, where);
    return ReadAccess(*this);
}

template <class T>
typename Guarded<T>::WriteAccess Guarded<T>::write(std::string_view conflict, std::source_location where)
{
    if (!guard_.try_write()) failure::fatal(conflict, where);
    return WriteAccess(*this);
}

}  // namespace ostrel
