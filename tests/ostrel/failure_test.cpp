// Fatal errors: the panic report, its exit and the default handling before the hook exists.
// Every case runs in a death-test child with no display, so no box can appear.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <source_location>
#include <string>

#include "ostrel/src/failure.hpp"
#include "tests/ostrel/panic_child.hpp"

namespace {

using namespace std::string_literals;
namespace failure = ostrel::failure;

constexpr const char* this_file = "tests/ostrel/failure_test.cpp";

std::string report_head(const std::source_location& where)
{
    return "A panic error occurred on "s + this_file + ":" + std::to_string(where.line()) + ": \n";
}

const std::string no_box = "(Messagebox could not be displayed)\n";

// A plain string would be taken as a regular expression.
testing::Matcher<const std::string&> exactly(const std::string& output)
{
    return testing::Matcher<const std::string&>(output);
}

struct PanicCase {
    const char* name;
    void (*raise)(std::source_location where);
    std::string reason_text;
};

void PrintTo(const PanicCase& panic, std::ostream* out)
{
    *out << panic.name;
}

const PanicCase panics[] = {
    {"Reason", [](std::source_location where) { failure::fatal("Could not open data/OST.ogg", where); },
     "Could not open data/OST.ogg"},
    {"MultiLineReason",
     [](std::source_location where) { failure::fatal("Could not create the renderer: no GL\nsecond line", where); },
     "Could not create the renderer: no GL\nsecond line"},
    {"HookWithoutReason", [](std::source_location where) { failure::panic_hook(nullptr, where); },
     "No reason was given."},
};

class PanicTest : public testing::TestWithParam<PanicCase> {};

// Output written before the failure is flushed first; static cleanup never runs.
TEST_P(PanicTest, ReportsOnStandardOutputAndExitsWithOneWithoutCleanup)
{
    const PanicCase& panic = GetParam();
    const auto where = std::source_location::current();
    EXPECT_EXIT_WITHOUT_BOX(
        {
            failure::install_panic_hook();
            struct Cleanup {
                ~Cleanup() { std::fputs("cleanup ran\n", stdout); }
            };
            static Cleanup cleanup;
            std::fputs("before\n", stdout);
            panic.raise(where);
        },
        testing::ExitedWithCode(1), exactly("before\n" + report_head(where) + panic.reason_text + "\n" + no_box));
}

INSTANTIATE_TEST_SUITE_P(Reasons, PanicTest, testing::ValuesIn(panics),
                         [](const testing::TestParamInfo<PanicCase>& info) { return std::string(info.param.name); });

TEST(FailureTest, BeforeTheHookAFatalErrorIsOneLineOnStandardErrorWithItsOwnStatus)
{
    const auto where = std::source_location::current();
    EXPECT_EXIT_WITHOUT_BOX(failure::fatal("Could not initialize SDL_mixer", where),
        testing::ExitedWithCode(101),
        exactly("fatal error at "s + this_file + ":" + std::to_string(where.line()) +
                ": Could not initialize SDL_mixer\n"));
}

struct BoxCase {
    const char* name;
    std::string message;
    std::string title;
};

void PrintTo(const BoxCase& box, std::ostream* out)
{
    *out << box.name;
}

const BoxCase boxes[] = {
    {"NoDisplay", "Usage: quillow", "Commandline Help"},
    {"NulInTitle", "Usage: quillow", "Command\0line"s},
    {"NulInMessage", "Usage:\0quillow"s, "Commandline Help"},
};

class GuiCliMessageTest : public testing::TestWithParam<BoxCase> {};

// The text always reaches standard output, and a box that cannot be shown is said so there.
TEST_P(GuiCliMessageTest, PrintsTheMessageAndSaysTheBoxFailed)
{
    const BoxCase& box = GetParam();
    EXPECT_EXIT_WITHOUT_BOX(
        {
            failure::install_panic_hook();
            failure::gui_cli_message(box.message, box.title);
            std::fflush(stdout);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), exactly(box.message + "\n" + no_box));
}

INSTANTIATE_TEST_SUITE_P(Boxes, GuiCliMessageTest, testing::ValuesIn(boxes),
                         [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });


// What a box shows: short lines as they are, a line too long for X cut at a character's start.
TEST(FailureTest, BoxTextCutsOnlyLongLines)
{
    const std::string long_option = "UnrecognizedOption(\"" + std::string(100'000, 'a') + "\")";
    const std::string accents = std::string(299, 'a') + "\xc3\xa9\xc3\xa9";  // é straddles byte 300
    const struct {
        const char* name;
        std::string message;
        std::string shown;
    } cases[] = {
        {"short", "Usage: quillow\n\nOptions:\n", "Usage: quillow\n\nOptions:\n"},
        {"exactly the limit", std::string(300, 'b'), std::string(300, 'b')},
        {"a 100 kB option", long_option + "\nCommand parsing failed.",
         long_option.substr(0, 300) + "...\nCommand parsing failed."},
        {"cut before a two-byte character", accents, std::string(299, 'a') + "..."},
        {"every long line", std::string(301, 'c') + "\n" + std::string(400, 'd'),
         std::string(300, 'c') + "...\n" + std::string(300, 'd') + "..."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure::box_text(c.message), c.shown) << c.name;
    }
}

}  // namespace
