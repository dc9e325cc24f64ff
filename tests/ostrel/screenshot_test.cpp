// Screenshots without a window: where the Pictures folder is (user-dirs.dirs is outside input),
// file names, the PNG's pixels and header, saving without ever replacing a file, and the writer
// thread's report lines.

#include <gtest/gtest.h>

#include <spng.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ostrel/src/pictures.hpp"
#include "ostrel/src/screenshot.hpp"

namespace ostrel::screenshot {
namespace {

namespace fs = std::filesystem;

// Gives a test a temporary folder of its own and deletes it with everything in it at the end of
// the scope, also when an ASSERT leaves the test early.
class Scratch {
public:
    Scratch()
    {
        // Kept in a writable std::string because mkdtemp replaces the six X characters in place
        // and returns the same buffer.
        std::string name = (fs::temp_directory_path() / "quillow-shot-XXXXXX").string();
        path_ = ::mkdtemp(name.data());
    }
    ~Scratch() { fs::remove_all(path_); }
    [[nodiscard]] const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void write_file(const fs::path& path, const std::string& text)
{
    // Lets tests name a file several folders deep without building the folders first.
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // code under test can read the file right away.
    std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// One user-dirs.dirs text and the folder it should give; an empty `want` means the text must yield
// no folder.
struct UserDirsCase {
    const char* name;
    const char* text;
    std::optional<const char*> want;
};

TEST(ScreenshotTest, PicturesFolderFromUserDirsExpandsOnlyHomeAndRefusesRelativePaths)
{
    // With the home "/home/u", "$HOME/Bilder" becomes "/home/u/Bilder". Only an exact $HOME at the
    // start is expanded, so $HOMEPAGE, ${HOME} and an escaped dollar are refused, and a command
    // substitution is not evaluated. An unusable line does not cancel an earlier good one: with
    // "/a", "/b" and then the relative "c", the answer is "/b".
    const UserDirsCase cases[] = {
        {"home", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/u/Bilder"},
        {"home itself", "XDG_PICTURES_DIR=\"$HOME\"", "/home/u"},
        {"absolute", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                     "XDG_PICTURES_DIR=\"/srv/pictures\"\n", "/srv/pictures"},
        {"spaces around", "  XDG_PICTURES_DIR = \"/srv/p\"  \n", "/srv/p"},
        {"escaped quote", "XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"", "/home/u/My \"Pics\""},
        {"the last usable line", "XDG_PICTURES_DIR=\"/a\"\nXDG_PICTURES_DIR=\"/b\"\nXDG_PICTURES_DIR=\"c\"", "/b"},
        {"relative", "XDG_PICTURES_DIR=\"Pictures\"", std::nullopt},
        {"other variable", "XDG_PICTURES_DIR=\"$USER/Pictures\"", std::nullopt},
        {"longer name", "XDG_PICTURES_DIR=\"$HOMEPAGE/x\"", std::nullopt},
        {"braces", "XDG_PICTURES_DIR=\"${HOME}/x\"", std::nullopt},
        {"escaped dollar", "XDG_PICTURES_DIR=\"\\$HOME/x\"", std::nullopt},
        {"command", "XDG_PICTURES_DIR=\"$(rm -rf ~)\"", std::nullopt},
        {"unquoted", "XDG_PICTURES_DIR=/srv/p", std::nullopt},
        {"unterminated", "XDG_PICTURES_DIR=\"/srv/p", std::nullopt},
        {"commented", "#XDG_PICTURES_DIR=\"/srv/p\"", std::nullopt},
        {"other folder", "XDG_DOCUMENTS_DIR=\"/srv/d\"", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = pictures::from_user_dirs(c.text, "/home/u");
        if (c.want) {
            ASSERT_TRUE(found);
            EXPECT_EQ(found->string(), *c.want);
        } else {
            // GoogleTest evaluates the streamed part only when the check fails, so `found` is not
            // dereferenced while empty.
            EXPECT_FALSE(found) << found->string();
        }
    }
    // A value with $HOME is only as good as the home it is given: an empty or relative home gives
    // no folder, just like a relative path in the file.
    EXPECT_FALSE(pictures::from_user_dirs("XDG_PICTURES_DIR=\"$HOME/x\"", "")) << "no home to expand";
    EXPECT_FALSE(pictures::from_user_dirs("XDG_PICTURES_DIR=\"$HOME/x\"", "relative/home"));
}

TEST(ScreenshotTest, PicturesFolderLooksInTheConfigFolderThenFallsBackToHomePictures)
{
    Scratch scratch;
    const fs::path home = scratch.path() / "home";
    const fs::path config = scratch.path() / "config";
    // The two files name different folders, so each result below tells which file was read.
    write_file(config / "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    write_file(home / ".config" / "user-dirs.dirs", "XDG_PICTURES_DIR=\"/from/dot/config\"\n");

    EXPECT_EQ(pictures::folder({home.string(), config.string()}), home / "Bilder");
    EXPECT_EQ(pictures::folder({home.string(), ""}), fs::path("/from/dot/config"));
    // A relative XDG_CONFIG_HOME is ignored, as if unset.
    EXPECT_EQ(pictures::folder({home.string(), "config"}), fs::path("/from/dot/config"));
    // The config folder is absolute but holds no user-dirs.dirs. The answer is the plain default,
    // not the file under ~/.config, although that still exists here.
    EXPECT_EQ(pictures::folder({home.string(), (scratch.path() / "none").string()}), home / "Pictures");
    fs::remove(home / ".config" / "user-dirs.dirs");
    EXPECT_EQ(pictures::folder({home.string(), ""}), home / "Pictures");
    // With no home there is nothing to fall back to, so the result is an error text and not a
    // guessed folder.
    const auto homeless = pictures::folder({"", ""});
    ASSERT_FALSE(homeless);
    EXPECT_EQ(homeless.error(), "no home folder (HOME is not set)");
}

TEST(ScreenshotTest, FileNamesCarryTheTimeAndACountForClashes)
{
    std::tm taken{};
    // std::tm counts years from 1900 and months from 0, so 126 and 0 stand for January 2026. The
    // single-digit values check that the name pads them to two digits.
    taken.tm_year = 2026 - 1900;
    taken.tm_mon = 0;
    taken.tm_mday = 5;
    taken.tm_hour = 7;
    taken.tm_min = 8;
    taken.tm_sec = 9;
    // A count of 0 adds nothing to the name; any other tested count is appended without padding,
    // as in "-1" and "-12".
    EXPECT_EQ(file_name("quillow", taken, 0), "quillow-20260105-070809.png");
    EXPECT_EQ(file_name("quillow", taken, 1), "quillow-20260105-070809-1.png");
    EXPECT_EQ(file_name("lanterns", taken, 12), "lanterns-20260105-070809-12.png");
}

// A 3 x 2 frame whose six pixels all differ, rows from the bottom as GL reads them.
renderer::FramePixels frame()
{
    // Three by two pixels with four bytes each, 24 bytes in all.
    renderer::FramePixels pixels{3, 2, std::make_unique<std::uint8_t[]>(3 * 2 * 4)};
    for (std::uint8_t i = 0; i < 6; ++i) {
        // Pixel i becomes (10+i, 100+i, 200+i), so a swapped channel, row or column changes the
        // decoded bytes.
        pixels.rgba[i * 4 + 0] = static_cast<std::uint8_t>(10 + i);
        pixels.rgba[i * 4 + 1] = static_cast<std::uint8_t>(100 + i);
        pixels.rgba[i * 4 + 2] = static_cast<std::uint8_t>(200 + i);
        pixels.rgba[i * 4 + 3] = 7;  // whatever alpha the framebuffer held is not kept
    }
    return pixels;
}

struct Decoded {
    spng_ihdr header{};
    bool srgb = false;
    std::vector<std::uint8_t> rgb;
};

Decoded decode(const std::vector<std::uint8_t>& png)
{
    Decoded out;
    // Reads the PNG back with libspng, so the test judges the picture itself and not the exact
    // bytes of the file.
    spng_ctx* context = spng_ctx_new(0);
    spng_set_png_buffer(context, png.data(), png.size());
    spng_get_ihdr(context, &out.header);
    std::size_t size = 0;
    spng_decoded_image_size(context, SPNG_FMT_RGB8, &size);
    out.rgb.resize(size);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(spng_decode_image(context, out.rgb.data(), size, SPNG_FMT_RGB8, 0), 0);
    std::uint8_t intent = 255;
    // The call succeeds only if the file has an sRGB chunk. The rendering intent has to be
    // received but is not checked.
    out.srgb = spng_get_srgb(context, &intent) == 0;
    spng_ctx_free(context);
    return out;
}

TEST(ScreenshotTest, PngIsTrueColourFromTheTopRowDownAndMarkedSrgb)
{
    const auto png = encode_png(frame());
    ASSERT_TRUE(png) << png.error();
    const Decoded image = decode(*png);
    EXPECT_EQ(image.header.width, 3u);
    EXPECT_EQ(image.header.height, 2u);
    EXPECT_EQ(image.header.bit_depth, 8);
    EXPECT_EQ(image.header.color_type, SPNG_COLOR_TYPE_TRUECOLOR);
    EXPECT_TRUE(image.srgb);
    // GL's bottom row (pixels 0..2) is the picture's second row.
    const std::vector<std::uint8_t> want = {13, 103, 203, 14, 104, 204, 15, 105, 205,
                                            10, 100, 200, 11, 101, 201, 12, 102, 202};
    EXPECT_EQ(image.rgb, want);
    // A frame without pixels gives an error, not an empty picture.
    EXPECT_FALSE(encode_png(renderer::FramePixels{}));
}

TEST(ScreenshotTest, SavingNeverReplacesAFileAndLeavesNothingHalfWritten)
{
    Scratch scratch;
    const fs::path folder = scratch.path() / "Pictures" / "Quillow";
    std::tm taken{};
    taken.tm_year = 126;
    taken.tm_mday = 1;
    // Occupies the name with count 1 in advance. The first save gets the plain name, the second
    // finds both that and "-1" taken and moves on to "-2", and the third gets "-3".
    write_file(folder / "quillow-20260101-000000-1.png", "someone else's");

    std::vector<fs::path> saved;
    for (const std::string content : {"first", "second", "third"}) {
        const std::vector<std::uint8_t> bytes(content.begin(), content.end());
        const auto path = save_png(folder, "quillow", taken, bytes);
        ASSERT_TRUE(path) << path.error();
        EXPECT_EQ(read_file(*path), content);
        saved.push_back(*path);
    }
    EXPECT_EQ(saved, (std::vector<fs::path>{folder / "quillow-20260101-000000.png",
                                            folder / "quillow-20260101-000000-2.png",
                                            folder / "quillow-20260101-000000-3.png"}));
    EXPECT_EQ(read_file(folder / "quillow-20260101-000000-1.png"), "someone else's");
    // Three saved pictures and the file that was there before make 4; a leftover temporary file
    // would raise the count.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4) << "no temporary left";
}

TEST(ScreenshotTest, FolderThatCannotBeMadeIsOneClearLine)
{
    Scratch scratch;
    // Below a plain file: not even root can make this folder.
    write_file(scratch.path() / "file", "x");
    const fs::path folder = scratch.path() / "file" / "Quillow";
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    const auto path = save_png(folder, "quillow", std::tm{}, bytes);
    ASSERT_FALSE(path);
    // The message quotes the folder and ends with the system's own text for the failure.
    EXPECT_EQ(path.error(), "cannot create the folder \"" + folder.string() + "\": Not a directory");
}

TEST(ScreenshotTest, WriterSavesOffTheCallerAndReportsEachPictureOnce)
{
    Scratch scratch;
    // Both streams are declared before the writers that report to them, so they outlive the
    // writers. They are read only after both blocks have closed, when no writer can still be
    // adding lines.
    std::ostringstream out;
    std::ostringstream err;
    const fs::path good = scratch.path() / "Pictures";
    write_file(scratch.path() / "file", "x");
    const fs::path bad = scratch.path() / "file" / "Pictures";
    {
        Screenshots shots(out, err, "quillow", [&]() -> std::expected<fs::path, std::string> { return good; });
        shots.save(frame());
        shots.save(frame());
        // Going away, it finishes and reports what is still queued.
    }
    {
        Screenshots shots(out, err, "quillow", [&]() -> std::expected<fs::path, std::string> { return bad; });
        // Here save() still returns normally; the failure shows up only as a line in `err`.
        shots.save(frame());
    }
    std::istringstream lines(out.str());
    int saved = 0;
    // Counts one per line. Since each line must carry the success prefix and name an existing
    // file, a total of 2 means one report for each of the two good pictures.
    for (std::string line; std::getline(lines, line); ++saved) {
        ASSERT_TRUE(line.starts_with("Screenshot saved: " + good.string() + "/quillow-")) << line;
        const fs::path path = line.substr(std::string("Screenshot saved: ").size());
        EXPECT_TRUE(fs::is_regular_file(path)) << path;
    }
    EXPECT_EQ(saved, 2);
    // Comparing the whole stream shows that the failed picture was reported once and that the good
    // ones wrote nothing here.
    EXPECT_EQ(err.str(), "Could not save the screenshot: cannot create the folder \"" + bad.string() +
                             "\": Not a directory\n");
}

}  // namespace
}  // namespace ostrel::screenshot
