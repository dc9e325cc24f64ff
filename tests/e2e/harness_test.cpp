// The black-box harness itself: the virtual displays every other black-box test stands on.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/e2e/support/harness.hpp"

namespace {

using namespace quillow::e2e;

bool server_files_exist(const std::string& name)
{
    const std::string number = name.substr(1);
    return std::filesystem::exists("/tmp/.X" + number + "-lock") ||
           std::filesystem::exists("/tmp/.X11-unix/X" + number);
}

// Servers started one after another, each ended before the next starts, never share a number, and
// an ended server has left nothing behind that a later one could trip over.
TEST(Harness, DisplaysOneAfterAnotherTakeNumbersNotUsedBefore)
{
    std::set<std::string> names;
    for (int i = 0; i < 4; ++i) {
        std::string name;
        {
            auto display = VirtualDisplay::start(320, 240);
            ASSERT_TRUE(display) << display.error();
            name = display->name();
            EXPECT_TRUE(server_files_exist(name)) << name;
            const RunResult info = run_command({"xdpyinfo"}, name);
            EXPECT_EQ(info.status, 0) << info.output();
        }
        EXPECT_FALSE(server_files_exist(name)) << name << " left its lock or socket";
        EXPECT_TRUE(names.insert(name).second) << name << " came back";
    }
}

}  // namespace
