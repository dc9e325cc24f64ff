// Screenshots on the desktop: a thread of their own encodes each frame and writes it into the
// Pictures folder, started with the first picture, so a game nobody photographs never has one.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "ostrel/src/screenshot.hpp"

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
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // File systems without the flag: a hard link fails on an existing name just the same.
    if (::link(temp.c_str(), target.c_str()) != 0) return errno;
    ::unlink(temp.c_str());
    return 0;
}

}  // namespace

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

namespace {

// One picture into the folder `folder` names now, taken at `when`.
std::expected<fs::path, std::string> write(const Screenshots::Folder& folder, std::string_view prefix,
                                           const renderer::FramePixels& pixels, std::time_t when)
{
    std::tm taken{};
    localtime_r(&when, &taken);
    auto path = folder();
    if (!path) return path;
    auto png = encode_png(pixels);
    if (!png) return std::unexpected(png.error());
    return save_png(*path, prefix, taken, *png);
}

}  // namespace

// The queue between the main thread and the writer, and what the writer has finished.
struct Screenshots::Writer {
    struct Job {
        renderer::FramePixels pixels;
        std::time_t taken = 0;
    };
    std::mutex mutex;
    std::condition_variable_any wake;
    std::deque<Job> jobs;
    std::vector<Result> done;
    std::jthread thread;  // last, so it stops before what it uses goes
};

Screenshots::Screenshots(std::ostream& out, std::ostream& err, std::string prefix, Folder folder)
    : out_(out), err_(err), prefix_(std::move(prefix)), folder_(std::move(folder)), writer_(std::make_unique<Writer>())
{
}

Screenshots::~Screenshots()
{
    if (writer_->thread.joinable()) {
        writer_->thread.request_stop();
        writer_->thread.join();
    }
    report();
}

void Screenshots::save(renderer::FramePixels pixels)
{
    Writer& w = *writer_;
    {
        std::lock_guard lock(w.mutex);
        w.jobs.push_back({std::move(pixels), std::time(nullptr)});
    }
    if (!w.thread.joinable()) {
        w.thread = std::jthread([this, &w](std::stop_token stop) {
            std::unique_lock lock(w.mutex);
            for (;;) {
                // Pictures still queued when the game closes are finished first.
                w.wake.wait(lock, stop, [&w] { return !w.jobs.empty(); });
                if (w.jobs.empty()) return;
                Writer::Job job = std::move(w.jobs.front());
                w.jobs.pop_front();
                lock.unlock();
                auto result = write(folder_, prefix_, job.pixels, job.taken);
                lock.lock();
                w.done.push_back(std::move(result));
            }
        });
    }
    w.wake.notify_one();
}

void Screenshots::report()
{
    std::vector<Result> done;
    {
        std::lock_guard lock(writer_->mutex);
        done.swap(writer_->done);
    }
    print(done);
}

}  // namespace ostrel::screenshot
