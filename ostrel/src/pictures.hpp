#pragma once
// The user's Pictures folder: XDG_PICTURES_DIR from user-dirs.dirs (under XDG_CONFIG_HOME, else
// ~/.config), else ~/Pictures. The file is outside input, so only $HOME is expanded and a relative
// result is not used.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::pictures {

// HOME and XDG_CONFIG_HOME as the process sees them; empty when unset.
struct Environment {
    std::string home;
    std::string config_home;
    static Environment current();
};

// The XDG_PICTURES_DIR of a user-dirs.dirs text: the last well-formed line wins. Nullopt when
// there is none, or when its value is not an absolute path once $HOME is expanded.
std::optional<std::filesystem::path> from_user_dirs(std::string_view text, std::string_view home);

// The user's Pictures folder, or why there is none.
std::expected<std::filesystem::path, std::string> folder(const Environment& environment);

}  // namespace ostrel::pictures
