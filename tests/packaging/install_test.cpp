// The installed game: its desktop entry and metainfo validate, `cmake --install` lays it out under
// any prefix, and the launcher runs it from an unrelated working directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "tests/e2e/support/harness.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quillow::e2e;

const fs::path source_dir = QUILLOW_SOURCE_DIR;
const fs::path binary_dir = QUILLOW_BINARY_DIR;
// A macro rather than a constant, so that it joins with neighbouring string literals at compile
// time.
#define QUILLOW_APP_ID "io.github.quillow.Quillow"
// The two literals are joined before the / operator applies, so this is one file name, and it lies
// in the build tree, not the source tree.
const fs::path metainfo = binary_dir / "packaging" / QUILLOW_APP_ID ".metainfo.xml";

// A file that can't be opened reads as an empty string, so callers that need the difference check
// for existence first.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(DesktopFiles, EntryAndMetainfoValidate)
{
    const auto entry = run_command({"desktop-file-validate", (source_dir / "packaging/quillow.desktop").string()}, "");
    EXPECT_EQ(entry.status, 0) << entry.output();
    // The validator can exit with 0 and still print warnings or hints, so the output must be empty
    // as well.
    EXPECT_EQ(entry.output(), "") << "warnings or hints";

    // With --no-net the check doesn't depend on the network or on the linked pages being
    // reachable.
    const auto meta = run_command({"appstreamcli", "validate", "--no-net", metainfo.string()}, "", 60s);
    EXPECT_EQ(meta.status, 0) << meta.output();
}

// Software centres show these to players deciding whether to install: full size, true colour.
TEST(DesktopFiles, MetainfoScreenshotsAreFullSizeTrueColourPngsInTheRepository)
{
    const std::string xml = read_file(metainfo);
    // Captures what follows /raw/main/ in an image address, which is the path within the
    // repository: an address ending in /raw/main/docs/a.png gives docs/a.png.
    const std::regex image("<image[^>]*>[^<]*/raw/main/([^<]+)</image>");
    int count = 0;
    for (std::sregex_iterator it(xml.begin(), xml.end(), image), end; it != end; ++it, ++count) {
        const fs::path file = source_dir / (*it)[1].str();
        SCOPED_TRACE(file.string());
        ASSERT_TRUE(fs::is_regular_file(file));
        // The PNG header: signature, then the IHDR chunk with width, height, bit depth, colour type.
        const std::string png = read_file(file);
        // 8 bytes of signature, 4 of chunk length and 4 of chunk type put the width at 16, the
        // height at 20, the bit depth at 24 and the colour type at 25, so 26 bytes are needed.
        ASSERT_GE(png.size(), 26u);
        // The cast stops bytes from 0x80 up turning negative and spoiling the shifts in `word`.
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(png[i]); };
        // PNG numbers are big-endian: 00 00 05 00 is 5 << 8 = 1280.
        const auto word = [&](std::size_t i) { return byte(i) << 24 | byte(i + 1) << 16 | byte(i + 2) << 8 | byte(i + 3); };
        EXPECT_EQ(png.substr(1, 3), "PNG");
        EXPECT_EQ(word(16), 1280);
        EXPECT_EQ(word(20), 720);
        EXPECT_EQ(byte(24), 8) << "bit depth";
        EXPECT_TRUE(byte(25) == 2 || byte(25) == 6) << "colour type " << int(byte(25)) << ", not RGB or RGBA";
    }
    // Without this, metainfo that is missing or has no matching image would pass with the loop
    // never entered.
    EXPECT_GT(count, 0) << "no screenshots in " << metainfo;
}

// Installs once into a temporary prefix that all the tests here share, so they must leave the
// installed files unchanged.
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        prefix_ = new TempDir;
        const auto result =
            run_command({"cmake", "--install", binary_dir.string(), "--prefix", prefix_->path().string()}, "", 120s);
        // The output is kept because the failure is reported later: SetUp asserts installed_
        // before each test and shows this text.
        install_output_ = new std::string(result.output());
        installed_ = result.status == 0;
    }
    static void TearDownTestSuite()
    {
        delete prefix_;
        delete install_output_;
    }
    void SetUp() override { ASSERT_TRUE(installed_) << *install_output_; }
    static const fs::path& prefix() { return prefix_->path(); }

    static inline TempDir* prefix_ = nullptr;
    static inline std::string* install_output_ = nullptr;
    static inline bool installed_ = false;
};

TEST_F(Installed, LaysOutADesktopApplication)
{
    for (const char* file : {"bin/quillow", "libexec/quillow/quillow", "share/applications/quillow.desktop",
                             "share/metainfo/" QUILLOW_APP_ID ".metainfo.xml", "share/doc/quillow/copyright",
                             "share/icons/hicolor/16x16/apps/quillow.png", "share/icons/hicolor/256x256/apps/quillow.png"})
        EXPECT_TRUE(fs::is_regular_file(prefix() / file)) << file;
    // Only the launcher goes on PATH.
    for (const auto& entry : fs::directory_iterator(prefix() / "bin"))
        EXPECT_EQ(entry.path().filename(), "quillow");
    // rfind with position 0 matches only at the very start, so this is a test for the prefix.
    EXPECT_EQ(read_file(prefix() / "bin/quillow").rfind("#!/bin/sh", 0), 0u);
    for (const char* program : {"bin/quillow", "libexec/quillow/quillow"}) {
        struct stat st{};
        ASSERT_EQ(stat((prefix() / program).c_str(), &st), 0) << program;
        // Root may do the installing, but other users run the game, so the execute bit for others
        // is the one that counts.
        EXPECT_TRUE(st.st_mode & S_IXOTH) << program << " is not executable by all";
    }
    // Every data file the game reads is there, byte for byte.
    int data_files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(source_dir / "data")) {
        // Dot files are left out of the comparison and the count.
        if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) continue;
        // Taken relative to source_dir, not to data, so the data directory stays in the path:
        // data/OST.ogg is expected at share/quillow/data/OST.ogg.
        const auto relative = fs::relative(entry.path(), source_dir);
        const auto copy = prefix() / "share/quillow" / relative;
        EXPECT_TRUE(fs::is_regular_file(copy)) << relative;
        if (fs::is_regular_file(copy)) {
            EXPECT_EQ(read_file(copy), read_file(entry.path())) << relative;
        }
        ++data_files;
    }
    EXPECT_GT(data_files, 0);
}

TEST_F(Installed, LauncherPassesItsArgumentsThroughALink)
{
    // Through a symlink elsewhere, the launcher still finds the game, which refuses an option.
    TempDir elsewhere;
    // A launcher that looked for the game beside the path it was called by would search the link's
    // directory, where there is nothing else.
    fs::create_symlink(prefix() / "bin/quillow", elsewhere.path() / "quillow");
    LaunchOptions options;
    options.binary = elsewhere.path() / "quillow";
    options.args = {"--no-such-option"};
    options.working_dir = "/";
    options.env = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_AUDIODRIVER", "dummy"}};
    const auto result = run_to_exit(options, 30s);
    // Status 1 has to come from the game itself: a shell that can't find or execute a program
    // gives 127 or 126.
    EXPECT_EQ(result.status, 1) << result.output();
}

TEST_F(Installed, LauncherRunsTheGameFromAnUnrelatedDirectory)
{
    TempDir elsewhere;
    // The working directory is a new temporary one, so a game that looked for its data relative to
    // it would find none.
    EXPECT_EQ(start_and_close(prefix() / "bin/quillow", elsewhere.path()), "");
}

}  // namespace
