/*
 * Works out where the user's pictures go from two environment values and one small text file.
 * `folder` picks the configuration directory, reads the text and passes it to `from_user_dirs`,
 * which gives each line to `pictures_line` and keeps the last path found. A file that cannot be
 * opened yields empty text, so it ends in the same fallback as one without a usable line. Nothing
 * is kept between calls.
 */
#include "ostrel/src/pictures.hpp"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>

namespace ostrel::pictures {

namespace fs = std::filesystem;

namespace {

// user-dirs.dirs is a few lines; anything longer is not one.
constexpr std::size_t user_dirs_limit = 65536;

bool absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string_view trim_front(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
}

bool consume(std::string_view& text, std::string_view prefix)
{
    if (!text.starts_with(prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

// Drops each backslash and keeps the character after it, so a\"b becomes a"b. A lone backslash at
// the very end is copied as it is.
std::string unescape(std::string_view raw)
{
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
        value += raw[i];
    }
    return value;
}

// The value of one `XDG_PICTURES_DIR="..."` line as a usable absolute path.
std::optional<fs::path> pictures_line(std::string_view line, std::string_view home)
{
    line = trim_front(line);
    if (!consume(line, "XDG_PICTURES_DIR")) return std::nullopt;
    line = trim_front(line);
    if (!consume(line, "=")) return std::nullopt;
    line = trim_front(line);
    if (!consume(line, "\"")) return std::nullopt;
    // The raw text up to the closing quote; a backslash keeps the next character as it is.
    std::size_t end = 0;
    while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
    if (end >= line.size()) return std::nullopt;
    std::string_view raw = line.substr(0, end);

    std::string path;
    // Tested before unescaping, so an escaped dollar sign stays literal and then fails the
    // absolute check. With home /home/u, $HOME/Pics becomes /home/u/Pics.
    if (raw == "$HOME" || raw.starts_with("$HOME/")) {
        if (!absolute(home)) return std::nullopt;
        raw.remove_prefix(5);
        path = std::string(home) + unescape(raw);
    } else {
        path = unescape(raw);
    }
    if (!absolute(path) || path.find('\0') != std::string::npos) return std::nullopt;
    return fs::path(path);
}

std::string home_from_passwd()
{
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
        return {};
    }
    // `pw_dir` points into the local buffer, so it must be copied into the returned string here.
    return found->pw_dir;
}

}  // namespace

Environment Environment::current()
{
    Environment environment;
    const char* home = std::getenv("HOME");
    environment.home = home != nullptr && *home != '\0' ? home : home_from_passwd();
    if (const char* config = std::getenv("XDG_CONFIG_HOME")) environment.config_home = config;
    return environment;
}

std::optional<fs::path> from_user_dirs(std::string_view text, std::string_view home)
{
    std::optional<fs::path> found;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (auto path = pictures_line(text.substr(0, end), home)) found = std::move(path);
        // The last line may lack a newline; npos + 1 would wrap to 0, remove nothing and loop
        // forever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return found;
}

std::expected<fs::path, std::string> folder(const Environment& environment)
{
    // A relative XDG_CONFIG_HOME is not to be used.
    fs::path config;
    if (absolute(environment.config_home)) {
        config = environment.config_home;
    } else if (absolute(environment.home)) {
        config = fs::path(environment.home) / ".config";
    }
    if (!config.empty()) {
        std::ifstream file(config / "user-dirs.dirs", std::ios::binary);
        std::string text(user_dirs_limit, '\0');
        file.read(text.data(), static_cast<std::streamsize>(text.size()));
        // Cuts the buffer to the bytes read, which is none when the file did not open.
        text.resize(static_cast<std::size_t>(file.gcount()));
        if (auto path = from_user_dirs(text, environment.home)) return *path;
    }
    if (!absolute(environment.home)) return std::unexpected("no home folder (HOME is not set)");
    return fs::path(environment.home) / "Pictures";
}

}  // namespace ostrel::pictures
