// The program's arguments: options are refused with the usage text, and only UTF-8 passes.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/src/command_line.hpp"

namespace ostrel::command_line {
namespace {

TEST(CommandLine, OptionsFailWithTheUsageText)
{
    const std::string usage = "\nCommand parsing failed. Run without options to use defaults.\n\nOptions:\n\n";
    struct Case {
        std::vector<std::string_view> args;
        std::optional<std::string> help;
    };
    const Case cases[] = {
        {{"-x"}, "UnrecognizedOption(\"x\")" + usage},
        {{"--name"}, "UnrecognizedOption(\"name\")" + usage},
        {{"--name=value"}, "UnrecognizedOption(\"name\")" + usage},
        {{"foo", "-abc"}, "UnrecognizedOption(\"a\")" + usage},
        {{"foo"}, std::nullopt},
        {{"-"}, std::nullopt},
        {{"--", "-x", "--name"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(check_command_line(c.args), c.help) << (c.args.empty() ? "(none)" : c.args.front());
    }
}

TEST(CommandLine, OnlyWellFormedUtf8Passes)
{
    struct Case {
        std::string_view text;
        bool utf8;
    };
    
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"gr\xc3\xbcn \xe2\x82\xac \xf0\x9f\x8c\xb8", true},  // two, three and four bytes
        {"\xf4\x8f\xbf\xbf", true},                            // U+10FFFF, the last one
        {"\xc3", false},                                        // cut short
        {"\xc3\x28", false},                                    // not a continuation byte
        {"\x80", false},                                        // continuation without a lead
        {"\xc0\xaf", false},                                    // overlong '/'
        {"\xe0\x80\xaf", false},                                // overlong, three bytes
        {"\xed\xa0\x80", false},                                // a surrogate
        {"\xf4\x90\x80\x80", false},                            // past U+10FFFF
        {"\xff", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_utf8(c.text), c.utf8) << testing::PrintToString(std::string(c.text));
    }
}

}  // namespace
}  // namespace ostrel::command_line
