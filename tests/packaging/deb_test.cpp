// The Debian package: `cpack -G DEB` builds it, it depends on what the game links and loads, and
// (as root, as CI runs) it installs with apt-get, runs from /usr/bin and removes cleanly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "tests/e2e/support/harness.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quillow::e2e;

// Packaging and apt take their time on a busy machine; a stuck one still fails the test.
constexpr Duration slow = 240s;

std::string trimmed(std::string s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}

RunResult apt_get(const std::string& command, const std::string& argument)
{
    // Another apt run (a desktop's own updates) may hold dpkg's lock for a while: wait for it.
    return run_command({"apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=120", command, argument}, "", slow,
                       {{"DEBIAN_FRONTEND", "noninteractive"}});
}

class Deb : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto arch = run_command({"dpkg", "--print-architecture"}, "");
        ASSERT_EQ(arch.status, 0) << arch.output();
        deb_ = out_.path() / ("quillow_" QUILLOW_VERSION "_" + trimmed(arch.out) + ".deb");
        const auto built = run_command(
            {"cpack", "-G", "DEB", "--config", QUILLOW_BINARY_DIR "/CPackConfig.cmake", "-B", out_.path().string()}, "",
            slow);
        ASSERT_EQ(built.status, 0) << built.output();
        ASSERT_TRUE(fs::is_regular_file(deb_)) << "no " << deb_.filename() << " in\n" << built.output();
    }

    TempDir out_;
    fs::path deb_;
};

TEST_F(Deb, DependsOnTheRuntimeLibrariesAndHoldsTheApplication)
{
    const auto info =
        run_command({"dpkg-deb", "--field", deb_.string(), "Package", "Version", "Depends", "Section"}, "");
    ASSERT_EQ(info.status, 0) << info.output();
    EXPECT_NE(info.out.find("Package: quillow\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Version: " QUILLOW_VERSION "\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Section: games\n"), std::string::npos) << info.out;
    // Shared libraries the game links, with the versions dpkg-shlibdeps works out, and the GL
    // library SDL loads at run time.
    for (const char* library : {"libc6 (>=", "libstdc++6 (>=", "libsdl2-2.0-0 (>=", "libsdl2-mixer-2.0-0 (>=",
                                "libspng0 (>=", "libgl1"}) {
        EXPECT_NE(info.out.find(library), std::string::npos) << library << " missing from\n" << info.out;
    }
    // No build-time packages.
    EXPECT_EQ(info.out.find("-dev"), std::string::npos) << info.out;

    const auto contents = run_command({"dpkg-deb", "--contents", deb_.string()}, "");
    ASSERT_EQ(contents.status, 0) << contents.output();
    for (const char* file : {"./usr/bin/quillow", "./usr/libexec/quillow/quillow", "./usr/share/quillow/data/texture.png",
                             "./usr/share/quillow/data/OST.ogg", "./usr/share/applications/quillow.desktop",
                             "./usr/share/icons/hicolor/48x48/apps/quillow.png",
                             "./usr/share/metainfo/io.github.quillow.Quillow.metainfo.xml",
                             "./usr/share/doc/quillow/copyright"})
        EXPECT_TRUE(std::regex_search(contents.out, std::regex(std::string(" ") + file + "\n"))) << file;
}

TEST_F(Deb, InstallsRunsAndRemovesWithApt)
{
    if (geteuid() != 0) GTEST_SKIP() << "installing a package needs root";
    if (run_command({"dpkg-query", "-W", "-f=${Status}", "quillow"}, "").out.find("install ok installed") !=
        std::string::npos)
        GTEST_SKIP() << "a quillow package is already installed here; leaving it alone";

    const auto installed = apt_get("install", deb_.string());
    // Remove it again however the rest goes, so the machine is left as it was.
    struct Remove {
        ~Remove() { apt_get("remove", "quillow"); }
    } remove;
    ASSERT_EQ(installed.status, 0) << installed.output();
    ASSERT_TRUE(fs::is_regular_file("/usr/bin/quillow"));

    TempDir elsewhere;
    EXPECT_EQ(start_and_close("/usr/bin/quillow", elsewhere.path()), "");

    const auto removed = apt_get("remove", "quillow");
    EXPECT_EQ(removed.status, 0) << removed.output();
    EXPECT_FALSE(fs::exists("/usr/bin/quillow"));
    EXPECT_FALSE(fs::exists("/usr/share/quillow"));
}

}  // namespace
