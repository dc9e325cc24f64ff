// Screenshots in the browser: no thread and no Pictures folder; each picture is encoded at once
// and offered as a download.

#include <emscripten.h>

#include <utility>

#include "ostrel/src/screenshot.hpp"

namespace ostrel::screenshot {

namespace {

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

}  // namespace

// The pictures offered since the last report.
struct Screenshots::Writer {
    std::vector<Result> done;
};

Screenshots::Screenshots(std::ostream& out, std::ostream& err, std::string prefix, Folder folder)
    : out_(out), err_(err), prefix_(std::move(prefix)), folder_(std::move(folder)), writer_(std::make_unique<Writer>())
{
}

Screenshots::~Screenshots() { report(); }

void Screenshots::save(renderer::FramePixels pixels)
{
    std::tm taken{};
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &taken);
    auto png = encode_png(pixels);
    if (!png) {
        writer_->done.push_back(std::unexpected(png.error()));
        return;
    }
    const std::string name = file_name(prefix_, taken, 0);
    offer_download(png->data(), png->size(), name.c_str());
    writer_->done.push_back(std::filesystem::path(name));
}

void Screenshots::report()
{
    print(std::exchange(writer_->done, {}));
}

}  // namespace ostrel::screenshot
