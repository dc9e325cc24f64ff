#pragma once
// What every fuzz target may assert: a broken promise prints what broke and aborts, which
// libFuzzer records as a crash and the replay test reports as a failure.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace quillow::fuzz {

inline void require(bool holds, std::string_view what)
{
    if (holds) return;
    std::fprintf(stderr, "broken promise: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

}  // namespace quillow::fuzz
