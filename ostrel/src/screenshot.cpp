#include "ostrel/src/screenshot.hpp"

#include <fcntl.h>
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

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "ostrel/src/pictures.hpp"
#include "ostrel/src/png.hpp"

namespace ostrel::screenshot {

namespace fs = std::filesystem;

namespace {

// Built by appending: g++ 12 warns falsely (-Wrestrict) about "\"" + std::string in a release build.
std::string quoted(const fs::path& path)
{
    std::string text;
    text.reserve(path.native().size() + 2);
    text += '"';
    text += path.native();
    text += '"';
    return text;
}

std::string os_error(int code) { return std::strerror(code); }

struct FdCloser {
    int fd;
    ~FdCloser()
    {
        if (fd >= 0) ::close(fd);
    }
};

// A new file in `folder` that nothing else uses, opened for writing.
std::expected<std::pair<fs::path, int>, std::string> open_temporary(const fs::path& folder, std::string_view prefix)
{
    static std::atomic<unsigned> counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Appended piece by piece: g++ 12 warns (-Wrestrict, wrongly) on "." + std::string(...) in
        // release builds.
        std::string name = ".";
        name += prefix;
        name += '-';
        name += std::to_string(::getpid());
        name += '-';
        name += std::to_string(counter++);
        name += ".png.part";
        const fs::path temp = folder / name;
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
#ifndef __EMSCRIPTEN__  // the browser's file system has no renameat2
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
#endif
    // File systems without the flag: a hard link fails on an existing name just the same.
    if (::link(temp.c_str(), target.c_str()) != 0) return errno;
    ::unlink(temp.c_str());
    return 0;
}

}  // namespace

std::string file_name(std::string_view prefix, const std::tm& taken, int n)
{
    std::array<char, 32> stamp{};
    std::strftime(stamp.data(), stamp.size(), "%Y%m%d-%H%M%S", &taken);
    // Appended piece by piece, as in `quoted`.
    std::string name(prefix);
    name += '-';
    name += stamp.data();
    if (n > 0) {
        name += '-';
        name += std::to_string(n);
    }
    name += ".png";
    return name;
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

    // The framebuffer holds sRGB values, so the file says so.
    return png::encode_srgb(pixels.width, pixels.height, rgb);
}

std::expected<fs::path, std::string> save_png(const fs::path& folder, std::string_view prefix, const std::tm& taken,
                                              std::span<const std::uint8_t> png)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return std::unexpected("cannot create the folder " + quoted(folder) + ": " + error.message());

    auto temp = open_temporary(folder, prefix);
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
        const fs::path target = folder / file_name(prefix, taken, n);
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

Screenshots::Folder pictures_subfolder(std::string name)
{
    return [name = std::move(name)]() -> std::expected<fs::path, std::string> {
        auto pictures = pictures::folder(pictures::Environment::current());
        if (!pictures) return pictures;
        return *pictures / name;
    };
}

Screenshots::Screenshots(std::ostream& out, std::ostream& err, std::string prefix, Folder folder)
    : out_(out), err_(err), prefix_(std::move(prefix)), folder_(std::move(folder))
{
}

#ifdef __EMSCRIPTEN__
// The page offers the bytes as a file download named `name`.
// clang-format off
EM_JS(void, offer_download, (const std::uint8_t* data, std::size_t size, const char* name), {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([HEAPU8.slice(data, data + size)], {type: 'image/png'}));
    link.download = UTF8ToString(name);
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
});
// clang-format on

Screenshots::~Screenshots() { report(); }

void Screenshots::save(renderer::FramePixels pixels)
{
    std::tm taken{};
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &taken);
    auto png = encode_png(pixels);
    std::lock_guard lock(mutex_);
    if (!png) {
        done_.push_back(std::unexpected(png.error()));
        return;
    }
    const std::string name = file_name(prefix_, taken, 0);
    offer_download(png->data(), png->size(), name.c_str());
    done_.push_back(fs::path(name));
}
#else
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

#endif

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

#ifndef __EMSCRIPTEN__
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

#endif

std::expected<fs::path, std::string> Screenshots::write(const Job& job) const
{
    std::tm taken{};
    localtime_r(&job.taken, &taken);
    auto folder = folder_();
    if (!folder) return folder;
    auto png = encode_png(job.pixels);
    if (!png) return std::unexpected(png.error());
    return save_png(*folder, prefix_, taken, *png);
}

}  // namespace ostrel::screenshot
