#pragma once
// Screenshots: a frame's pixels, read on the main thread, become a PNG in the user's Pictures
// folder, so the game does not wait for the encoder or the disk.
//
//   pictures.hpp      where the user's Pictures folder is.
//   file_name         <prefix>-YYYYMMDD-HHMMSS.png, with -N before .png for the Nth clash.
//   encode_png        the frame through png.hpp: 8-bit true colour, rows from the top, marked sRGB.
//   save_png          written under a temporary name in the folder, then renamed to the first
//                     free name: the file appears whole and never replaces another.
//   Screenshots       the main thread hands it frames and, once a frame, it prints what has been
//                     saved (the path) or what went wrong (one line). On the desktop a thread of
//                     its own encodes and writes them (screenshot_desktop.cpp); in the browser
//                     there is no thread and no Pictures folder, and the picture is offered as a
//                     download under the same name (screenshot_browser.cpp).

#include <cstdint>
#include <ctime>
#include <expected>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/src/renderer/renderer.hpp"

namespace ostrel::screenshot {

// "<prefix>-YYYYMMDD-HHMMSS.png" for `taken`, "<prefix>-YYYYMMDD-HHMMSS-N.png" for n > 0.
std::string file_name(std::string_view prefix, const std::tm& taken, int n);

// The frame as a PNG file's bytes.
std::expected<std::vector<std::uint8_t>, std::string> encode_png(const renderer::FramePixels& pixels);

// Creates `folder` if needed and puts `png` there under the first free `file_name` for `prefix`
// and `taken`. Desktop only.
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

    // Saves a frame taken now. Main thread; returns at once.
    void save(renderer::FramePixels pixels);
    // Prints what has been saved since the last call. Main thread.
    void report();

private:
    // Where each picture went, or why it did not.
    using Result = std::expected<std::filesystem::path, std::string>;
    // The platform's part: the writer thread and its queue, or the downloads offered.
    struct Writer;

    void print(std::span<const Result> done) const;

    std::ostream& out_;
    std::ostream& err_;
    std::string prefix_;
    Folder folder_;
    std::unique_ptr<Writer> writer_;
};

// The user's Pictures folder with `name` inside, looked up for each picture.
Screenshots::Folder pictures_subfolder(std::string name);

}  // namespace ostrel::screenshot
