// Program arguments (the input split at NUL bytes, as argv is): the UTF-8 check agrees with the C
// library's converter, and the option check either accepts the arguments or names the first
// option-like one in its help text.

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.hpp"
#include "ostrel/src/command_line.hpp"

namespace {

bool iconv_accepts(std::string_view text)
{
    static iconv_t converter = iconv_open("UTF-32LE", "UTF-8");
    // The converter is kept between calls, so this all-null call returns it to its initial state;
    // otherwise a conversion that failed halfway could affect the next text.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::string input(text);
    char* in = input.data();
    std::size_t in_left = input.size();
    // A UTF-8 byte yields at most one four-byte UTF-32 unit, so the output can't run out of room
    // and pass for invalid text. The extra four bytes keep the buffer non-empty when the text is
    // empty.
    std::vector<char> output(input.size() * 4 + 4);
    char* out = output.data();
    std::size_t out_left = output.size();
    return iconv(converter, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1) && in_left == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using quillow::fuzz::require;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> args;
    // The bound is inclusive so that empty pieces count as arguments: no input gives one empty
    // argument, and "a" followed by a NUL gives "a" and "".
    for (std::size_t start = 0; start <= bytes.size();) {
        const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
        args.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }

    std::vector<std::string_view> valid;
    for (const std::string_view arg : args) {
        const bool utf8 = ostrel::command_line::is_utf8(arg);
        require(utf8 == iconv_accepts(arg), "the UTF-8 check agrees with iconv");
        if (utf8) valid.push_back(arg);
    }

    const auto help = ostrel::command_line::check_command_line(valid);
    if (!help) return 0;
    const std::string_view kind = "UnrecognizedOption(\"";
    const std::string_view usage = "\")\nCommand parsing failed. Run without options to use defaults.\n\nOptions:\n\n";
    require(help->starts_with(kind) && help->ends_with(usage), "the help text has its fixed frame");
    const std::string name = help->substr(kind.size(), help->size() - kind.size() - usage.size());
    bool named = false;
    // This repeats the scan of check_command_line: stop at "--", pass over free arguments and a
    // lone "-", and look only at the first option-like one. For "--=x" the name is empty, which
    // find locates at 0, so the check still holds.
    for (const std::string_view arg : valid) {
        if (arg == "--") break;
        if (arg.size() >= 2 && arg[0] == '-') {
            named = arg.find(name) != std::string_view::npos;
            break;
        }
    }
    require(named, "the help names the first option-like argument");
    require(ostrel::command_line::is_utf8(name), "the named option is whole UTF-8 characters");
    return 0;
}
