#pragma once
// Screenshots: a frame's pixels, read on the main thread, become a PNG in the user's Pictures
// folder on a thread of their own, so the game does not wait for the encoder or the disk.
//
//   pictures.hpp      where the user's Pictures folder is.
//   file_name         <prefix>-YYYYMMDD-HHMMSS.png, with -N before .png for the Nth clash.
//   encode_png        the frame through png.hpp: 8-bit true colour, rows from the top, marked sRGB.
//   save_png          written under a temporary name in the folder, then renamed to the first
//                     free name: the file appears whole and never replaces another.
//   Screenshots       the writer thread; the main thread hands it frames and, once a frame,
//                     prints what has been saved (the path) or what went wrong (one line). In the
//                     browser there is no thread and no Pictures folder: the picture is offered
//                     as a download under the same name.

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ostrel/src/renderer/renderer.hpp"

namespace ostrel::screenshot {

// "<prefix>-YYYYMMDD-HHMMSS.png" for `taken`, "<prefix>-YYYYMMDD-HHMMSS-N.png" for n > 0.
std::string file_name(std::string_view prefix, const std::tm& taken, int n);

// The frame as a PNG file's bytes.
std::expected<std::vector<std::uint8_t>, std::string> encode_png(const renderer::FramePixels& pixels);

// Creates `folder` if needed and puts `png` there under the first free `file_name` for `prefix`
// and `taken`.
std::expected<std::filesystem::path, std::string> save_png(const std::filesystem::path& folder, std::string_view prefix,
                                                           const std::tm& taken, std::span<const std::uint8_t> png);

class Screenshots {
public:
    using Folder = std::function<std::expected<std::filesystem::path, std::string>()>;
    // Pictures go to `folder`'s answer, asked for each picture, named `prefix`-YYYYMMDD-HHMMSS.png.
    Screenshots(std::ostream& out, std::ostream& err, std::string prefix, Folder folder);
    // Finishes the pictures still queued and reports them.
    ~Screenshots();
    Screenshots(const Screenshots&) = delete;
    Screenshots& operator=(const Screenshots&) = delete;

    // Queues a frame taken now. Main thread; returns at once.
    void save(renderer::FramePixels pixels);
    // Prints what the writer has finished since the last call. Main thread.
    void report();

private:
    struct Job {
        renderer::FramePixels pixels;
        std::time_t taken = 0;
    };
#ifndef __EMSCRIPTEN__
    void work(std::stop_token stop);
#endif
    [[nodiscard]] std::expected<std::filesystem::path, std::string> write(const Job& job) const;

    std::ostream& out_;
    std::ostream& err_;
    std::string prefix_;
    Folder folder_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Job> jobs_;
    std::vector<std::expected<std::filesystem::path, std::string>> done_;  // the path, or why not
#ifndef __EMSCRIPTEN__
    std::jthread worker_;  // last, so it stops before what it uses goes
#endif
};

// The user's Pictures folder with `name` inside, looked up for each picture.
Screenshots::Folder pictures_subfolder(std::string name);

}  // namespace ostrel::screenshot
