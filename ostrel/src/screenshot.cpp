#include "ostrel/src/screenshot.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <spng.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <utility>

namespace ostrel::screenshot {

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
    return found->pw_dir;
}

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

std::string os_error(int code) { return std::strerror(code); }

struct FdCloser {
    int fd;
    ~FdCloser()
    {
        if (fd >= 0) ::close(fd);
    }
};

// A new file in `folder` that nothing else uses, opened for writing.
std::expected<std::pair<fs::path, int>, std::string> open_temporary(const fs::path& folder)
{
    static std::atomic<unsigned> counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path temp =
            folder / (".quillow-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".png.part");
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return std::pair{temp, fd};
        if (errno != EEXIST) return std::unexpected("cannot write in the folder " + quoted(folder) + ": " + os_error(errno));
    }
    return std::unexpected("cannot find a free temporary name in " + quoted(folder));
}

bool write_all(int fd, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

// Gives `temp` the name `target` unless that exists. 0, or the errno.
int rename_no_replace(const fs::path& temp, const fs::path& target)
{
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // File systems without the flag: a hard link fails on an existing name just the same.
    if (::link(temp.c_str(), target.c_str()) != 0) return errno;
    ::unlink(temp.c_str());
    return 0;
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

std::optional<fs::path> pictures_from_user_dirs(std::string_view text, std::string_view home)
{
    std::optional<fs::path> found;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (auto path = pictures_line(text.substr(0, end), home)) found = std::move(path);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return found;
}

std::expected<fs::path, std::string> pictures_folder(const Environment& environment)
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
        text.resize(static_cast<std::size_t>(file.gcount()));
        if (auto path = pictures_from_user_dirs(text, environment.home)) return *path;
    }
    if (!absolute(environment.home)) return std::unexpected("no home folder (HOME is not set)");
    return fs::path(environment.home) / "Pictures";
}

std::string file_name(const std::tm& taken, int n)
{
    std::array<char, 32> stamp{};
    std::strftime(stamp.data(), stamp.size(), "%Y%m%d-%H%M%S", &taken);
    return "quillow-" + std::string(stamp.data()) + (n > 0 ? "-" + std::to_string(n) : "") + ".png";
}

std::expected<std::vector<std::uint8_t>, std::string> encode_png(const renderer::FramePixels& pixels)
{
    const std::size_t width = pixels.width;
    const std::size_t height = pixels.height;
    if (width == 0 || height == 0) return std::unexpected("the frame is empty");
    // GL reads rows from the bottom; PNG stores them from the top, and without alpha.
    std::vector<std::uint8_t> rgb(width * height * 3);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* from = pixels.rgba.get() + (height - 1 - y) * width * 4;
        std::uint8_t* to = rgb.data() + y * width * 3;
        for (std::size_t x = 0; x < width; ++x, from += 4, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }

    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(SPNG_CTX_ENCODER), &spng_ctx_free);
    if (!context) return std::unexpected("out of memory");
    spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{};
    header.width = pixels.width;
    header.height = pixels.height;
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    int code = spng_set_ihdr(context.get(), &header);
    // The framebuffer holds sRGB values, so the file says so.
    if (code == 0) code = spng_set_srgb(context.get(), 0);
    if (code == 0) code = spng_encode_image(context.get(), rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t size = 0;
    void* buffer = code == 0 ? spng_get_png_buffer(context.get(), &size, &code) : nullptr;
    if (buffer == nullptr) return std::unexpected(std::string("cannot encode the PNG: ") + spng_strerror(code));
    std::vector<std::uint8_t> png(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + size);
    std::free(buffer);
    return png;
}

std::expected<fs::path, std::string> save_png(const fs::path& folder, const std::tm& taken,
                                              std::span<const std::uint8_t> png)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return std::unexpected("cannot create the folder " + quoted(folder) + ": " + error.message());

    auto temp = open_temporary(folder);
    if (!temp) return std::unexpected(temp.error());
    const auto& [temp_path, fd] = *temp;
    {
        FdCloser closer{fd};
        const bool written = write_all(fd, png);
        const int code = errno;
        if (!written || ::close(std::exchange(closer.fd, -1)) != 0) {
            ::unlink(temp_path.c_str());
            return std::unexpected("cannot write in the folder " + quoted(folder) + ": " + os_error(written ? errno : code));
        }
    }
    for (int n = 0; n < 10000; ++n) {
        const fs::path target = folder / file_name(taken, n);
        const int code = rename_no_replace(temp_path, target);
        if (code == 0) return target;
        if (code != EEXIST) {
            ::unlink(temp_path.c_str());
            return std::unexpected("cannot name the picture " + quoted(target) + ": " + os_error(code));
        }
    }
    ::unlink(temp_path.c_str());
    return std::unexpected("no free name left in " + quoted(folder));
}

Screenshots::Screenshots(std::ostream& out, std::ostream& err, Folder folder)
    : out_(out), err_(err), folder_(std::move(folder))
{
    if (!folder_) {
        folder_ = []() -> std::expected<fs::path, std::string> {
            auto pictures = pictures_folder(Environment::current());
            if (!pictures) return pictures;
            return *pictures / "Quillow";
        };
    }
}

Screenshots::~Screenshots()
{
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
    report();
}

void Screenshots::save(renderer::FramePixels pixels)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({std::move(pixels), std::time(nullptr)});
    }
    // The thread starts with the first picture: a game nobody photographs never has one.
    if (!worker_.joinable()) worker_ = std::jthread([this](std::stop_token stop) { work(stop); });
    wake_.notify_one();
}

void Screenshots::report()
{
    std::vector<std::expected<fs::path, std::string>> done;
    {
        std::lock_guard lock(mutex_);
        done.swap(done_);
    }
    for (const auto& result : done) {
        if (result) {
            out_ << "Screenshot saved: " << result->string() << "\n" << std::flush;
        } else {
            err_ << "Could not save the screenshot: " << result.error() << "\n" << std::flush;
        }
    }
}

void Screenshots::work(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // Pictures still queued when the game closes are finished first.
        wake_.wait(lock, stop, [this] { return !jobs_.empty(); });
        if (jobs_.empty()) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        auto result = write(job);
        lock.lock();
        done_.push_back(std::move(result));
    }
}

std::expected<fs::path, std::string> Screenshots::write(const Job& job) const
{
    std::tm taken{};
    localtime_r(&job.taken, &taken);
    auto folder = folder_();
    if (!folder) return folder;
    auto png = encode_png(job.pixels);
    if (!png) return std::unexpected(png.error());
    return save_png(*folder, taken, *png);
}

}  // namespace ostrel::screenshot
