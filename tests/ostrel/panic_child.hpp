#pragma once
// Death tests of fatal errors. Every death test goes through EXPECT_EXIT_WITHOUT_BOX, whose child
// first drops every display, so that SDL cannot show a box (on a desktop or under Xvfb one would
// wait for a click forever), and joins standard output to standard error, where the death test
// reads.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "ostrel/src/failure.hpp"

namespace ostrel::test {

inline void drop_displays()
{
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
}

// The first thing the child of every death test does.
inline void enter_death_child()
{
    drop_displays();
    // What the test binary printed before (its own banner) stays out of what the test reads.
    std::fflush(stdout);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
}

// The whole output of a panic with no display: the report raised in `file` at some line, then the
// line that says the box could not be shown.
class PanicReport final : public testing::MatcherInterface<const std::string&> {
public:
    PanicReport(std::string file, std::string reason) : file_(std::move(file)), reason_(std::move(reason)) {}

    bool MatchAndExplain(const std::string& output, testing::MatchResultListener* listener) const override
    {
        static const std::regex head("A panic error occurred on ([^:\n]+):([1-9][0-9]*): \n");
        std::smatch match;
        if (!std::regex_search(output, match, head, std::regex_constants::match_continuous)) {
            *listener << "has no report head";
            return false;
        }
        if (match[1] != file_) {
            *listener << "names file " << match[1];
            return false;
        }
        return output.substr(static_cast<std::size_t>(match.length())) ==
               reason_ + "\n(Messagebox could not be displayed)\n";
    }
    void DescribeTo(std::ostream* out) const override
    {
        *out << "is a panic report from " << file_ << " with reason \"" << reason_ << "\"";
    }

private:
    std::string file_;
    std::string reason_;
};

inline testing::Matcher<const std::string&> panic_report(std::string file, std::string reason)
{
    return testing::MakeMatcher(new PanicReport(std::move(file), std::move(reason)));
}

}  // namespace ostrel::test

// EXPECT_EXIT whose child cannot show a box, whatever display the test was given. The child is a
// fresh run of the test binary ("threadsafe"): SDL and the panic hook are process-wide.
#define EXPECT_EXIT_WITHOUT_BOX(statement, predicate, matcher)                  \
    do {                                                                        \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                         \
        EXPECT_EXIT(                                                            \
            {                                                                   \
                ::ostrel::test::enter_death_child();                            \
                statement;                                                      \
            },                                                                  \
            predicate, matcher);                                                \
    } while (false)
