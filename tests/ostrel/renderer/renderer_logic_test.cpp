// The renderer's arithmetic and texts that need no GL context: letterbox, view transform,
// driver lines, shader texts, and the PNG decoder's errors with their stage.

#include <gtest/gtest.h>

#include <fstream>

#include "ostrel/src/renderer/capabilities.hpp"
#include "ostrel/src/renderer/frame.hpp"
#include "ostrel/src/renderer/pipeline.hpp"
#include "ostrel/src/renderer/shader.hpp"
#include "ostrel/src/renderer/sheet.hpp"
#include "ostrel/src/renderer/window.hpp"
#include "tests/ostrel/renderer/png_fixture.hpp"

namespace ostrel::renderer {
namespace {

using namespace math;

// The game area every letterbox here fits: 1280 x 720 game units.
const Vec2 base{1280.0f, 720.0f};

// One window size and the letterbox it must give. view_size is how many game units the whole
// window spans, view_offset the units between the window's top-left corner and the base area, and
// scissor the base area in whole window pixels, with y counted from the bottom.
struct LetterboxExample {
    int width, height;
    Vec2 view_size, view_offset;
    PixelRect scissor;
};

// Runs compute_letterbox over windows that match the base area's shape, are too tall, too wide, or
// one pixel off, then over windows with a side of zero.
TEST(Letterbox, MatchesTheExamples)
{
    // Worked example, 1000 x 1000: the smaller of 1000/1280 and 1000/720 is 0.78125 pixels a unit,
    // so the window spans 1280 x 1280 units and (1280 - 720) / 2 = 280 lie above the base area.
    // The band is 562.5 pixels high, kept as 562, and half of the 438 left over puts it at 219. At
    // 1281 x 720 the spare pixel shows as a 0.5 unit offset, yet the scissor starts at 0.
    const LetterboxExample examples[] = {
        {1280, 720, {1280, 720}, {0, 0}, {0, 0, 1280, 720}},
        {1920, 1080, {1280, 720}, {0, 0}, {0, 0, 1920, 1080}},
        {1000, 1000, {1280, 1280}, {0, 280}, {0, 219, 1000, 562}},
        {2560, 1080, {1706.6667f, 720}, {213.3333f, 0}, {320, 0, 1920, 1080}},
        {800, 600, {1280, 960}, {0, 120}, {0, 75, 800, 450}},
        {1281, 720, {1281.0f, 720}, {0.5f, 0}, {0, 0, 1280, 720}},
    };
    for (const auto& e : examples) {
        SCOPED_TRACE(testing::Message() << e.width << " x " << e.height);
        const auto box = compute_letterbox(e.width, e.height, base);
        ASSERT_TRUE(box.has_value());
        // Units are fractional, as in 2560 / 1.5 = 1706.67, so they are compared with a tolerance;
        // the scissor is whole pixels and must match exactly.
        EXPECT_NEAR(box->view_size.x, e.view_size.x, 0.01f);
        EXPECT_NEAR(box->view_size.y, e.view_size.y, 0.01f);
        EXPECT_NEAR(box->view_offset.x, e.view_offset.x, 0.01f);
        EXPECT_NEAR(box->view_offset.y, e.view_offset.y, 0.01f);
        EXPECT_EQ(box->scissor, e.scissor);
    }
    // A window with no width or no height has no scale to fit by, so the result is empty and
    // callers must check it before use.
    EXPECT_FALSE(compute_letterbox(0, 720, base).has_value());
    EXPECT_FALSE(compute_letterbox(1280, 0, base).has_value());
}

// The base area's corners land on the corners of the scissor rectangle, in clip space.
TEST(Letterbox, ViewTransformMapsTheBaseAreaOntoTheScissor)
{
    for (const auto& [w, h] : {std::pair{1280, 720}, {1000, 1000}, {2560, 1080}, {800, 600}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const auto box = *compute_letterbox(w, h, base);
        const Mat3 m = view_transform(box);
        // Takes a game position through the view transform and turns clip space, -1 to 1, into
        // window pixels from the bottom-left corner, the same origin the scissor uses.
        const auto to_pixels = [&](float x, float y) {
            const glm::vec3 clip = m * glm::vec3(x, y, 1.0f);
            return Vec2((clip.x + 1.0f) * 0.5f * float(w), (clip.y + 1.0f) * 0.5f * float(h));
        };
        const Vec2 top_left = to_pixels(0, 0);
        const Vec2 bottom_right = to_pixels(1280, 720);
        EXPECT_NEAR(top_left.x, box.scissor.x, 1.0f);
        // Game y grows downwards and window y upwards, so game y 0 meets the scissor's upper edge.
        // The scissor is rounded to whole pixels, hence the tolerance of one: at 1000 x 1000 game
        // y 0 lands on 781.25, and the scissor ends at 219 + 562 = 781.
        EXPECT_NEAR(top_left.y, box.scissor.y + box.scissor.height, 1.0f);
        EXPECT_NEAR(bottom_right.x, box.scissor.x + box.scissor.width, 1.0f);
        EXPECT_NEAR(bottom_right.y, box.scissor.y, 1.0f);
    }
}

TEST(Driver, VersionLinesPrintParsedNumbers)
{
    DriverInfo info;
    info.vendor = "Mesa/X.org";
    info.renderer = "llvmpipe";
    info.version = *parse_gl_version("3.3");
    // The part after the dot is read as a number, not as decimals: "1.05" gives minor 5 and is
    // reported as 1.5, just as "1.40" below gives 40.
    info.shading_language_version = *parse_gl_version("1.05 NVIDIA via Cg compiler");
    // The space after the numbers is printed even when no vendor text follows, as in the "3.3 "
    // line.
    EXPECT_EQ(driver_report(info), "Renderer: Mesa/X.org llvmpipe\n"
                                   "Using OpenGL version 3.3 \n"
                                   "Using GLSL version 1.5 NVIDIA via Cg compiler\n");

    const auto mesa = parse_gl_version("4.5.1 (Core Profile) Mesa 22.3.6");
    ASSERT_TRUE(mesa.has_value());
    EXPECT_EQ(mesa->major, 4u);
    EXPECT_EQ(mesa->minor, 5u);
    EXPECT_EQ(mesa->release, 1u);
    EXPECT_EQ(mesa->vendor_info, "(Core Profile) Mesa 22.3.6");
    EXPECT_EQ(parse_gl_version("1.40")->minor, 40u);
    EXPECT_FALSE(mesa->es);
    // A version needs both numbers, unsigned and at the very start unless an ES name stands before
    // them; a plain "OpenGL" prefix is refused.
    for (const char* bad : {"", "4", "OpenGL ES", "OpenGL ES x.1 Mesa", "OpenGL 3.3", "4.x", "-1.5"}) {
        EXPECT_FALSE(parse_gl_version(bad).has_value()) << bad;
    }
}

// OpenGL ES and WebGL 2 put their name before the numbers, which are not desktop OpenGL's.
TEST(Driver, EsVersionsAreReadAndKeptApart)
{
    struct Case {
        const char* text;
        std::uint32_t major;
        std::uint32_t minor;
        const char* vendor_info;
    };
    // The second row has the form of a shading language string, whose longer "OpenGL ES GLSL ES"
    // prefix must be skipped too.
    const Case cases[] = {
        {"OpenGL ES 3.0 (WebGL 2.0)", 3, 0, "(WebGL 2.0)"},
        {"OpenGL ES GLSL ES 3.00 (WebGL GLSL ES 3.00)", 3, 0, "(WebGL GLSL ES 3.00)"},
        {"OpenGL ES 3.2 Mesa 22.3.6", 3, 2, "Mesa 22.3.6"},
    };
    for (const auto& c : cases) {
        const auto version = parse_gl_version(c.text);
        ASSERT_TRUE(version.has_value()) << c.text;
        EXPECT_TRUE(version->es) << c.text;
        EXPECT_EQ(version->major, c.major) << c.text;
        EXPECT_EQ(version->minor, c.minor) << c.text;
        EXPECT_EQ(version->vendor_info, c.vendor_info) << c.text;
        DriverInfo driver;
        driver.version = *version;
        // version_at_least answers for desktop OpenGL only, so even ES 3.2 does not count as 3.0.
        // Code that asks it about a desktop feature therefore gets no for an ES context.
        EXPECT_FALSE(driver.version_at_least(3, 0)) << c.text;
    }
}

// Drivers as they describe themselves: what the renderer uses of each, or why it cannot start.
TEST(Driver, CapabilitiesComeFromTheVersionAndExtensionStrings)
{
    struct Case {
        const char* version;
        std::vector<std::string> extensions;
        bool starts;
        bool divisor_from_extension;
        const char* driver_line = "";  // how a refusal names the driver
        // The default suits the desktop refusals; the ES 2.0 row replaces it, since there the
        // remedy is a newer ES version and not an extension.
        const char* missing = "instanced vertex attributes (OpenGL 3.3 or GL_ARB_instanced_arrays)";
    };
    // Desktop 3.3 has the divisor built in, and anything older needs the extension. The 3.2 row
    // lists a name one letter short, so extension names must match whole. An ES 3.0 context that
    // does list the extension still uses the built-in divisor.
    const Case cases[] = {
        {"4.5 (Core Profile) Mesa 22.3.6", {}, true, false},
        {"3.3.0 NVIDIA 390.157", {}, true, false},
        {"3.1 Mesa 10.1", {"GL_ARB_instanced_arrays"}, true, true},
        {"3.1 Mesa 10.1", {"GL_ARB_sync", "GL_ARB_buffer_storage"}, false, false,
         "; driver: Vendor Chip, OpenGL 3.1 Mesa 10.1"},
        {"3.2", {"GL_ARB_instanced_array"}, false, false, "; driver: Vendor Chip, OpenGL 3.2"},
        // WebGL 2 has instancing, whatever it lists.
        {"OpenGL ES 3.0 (WebGL 2.0)", {}, true, false},
        {"OpenGL ES 3.0 (WebGL 2.0)", {"GL_ARB_instanced_arrays"}, true, false},
        {"OpenGL ES 2.0 (WebGL 1.0)", {}, false, false, "; driver: Vendor Chip, OpenGL ES 2.0 (WebGL 1.0)",
         "needs OpenGL ES 3.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " with " << c.extensions.size() << " extensions");
        DriverInfo driver;
        driver.vendor = "Vendor";
        driver.renderer = "Chip";
        driver.version = *parse_gl_version(c.version);
        driver.extensions.insert(c.extensions.begin(), c.extensions.end());
        const auto decided = decide_capabilities(driver);
        ASSERT_EQ(decided.has_value(), c.starts);
        if (decided) {
            EXPECT_EQ(decided->divisor_from_extension, c.divisor_from_extension);
        } else {
            // Names the missing feature, how to get it, and the driver as a player would report it.
            EXPECT_NE(decided.error().find(c.missing), std::string::npos) << decided.error();
            EXPECT_TRUE(decided.error().ends_with(c.driver_line)) << decided.error();
        }
    }
}

TEST(Driver, OnlySoftwareRasterisersAndTheBrowserHideWhatOpaquePartsCover)
{
    struct Case {
        const char* renderer;
        const char* version;
        bool hides;
    };
    // Every version here is new enough to start, so only hide_covered varies. The llvmpipe and
    // Intel rows both carry Mesa 22.3.6, so Mesa in the version must not be enough to turn hiding
    // on. The vendor is left empty and plays no part.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "4.5 (Core Profile) Mesa 22.3.6", true},
        {"softpipe", "3.3 (Core Profile) Mesa 22.3.6", true},
        {"SwiftShader Device (LLVM 10.0.0)", "4.5.0", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "4.6 (Core Profile) Mesa 22.3.6", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", "4.6.0 NVIDIA 525.147.05", false},
        {"WebKit WebGL", "OpenGL ES 3.0 (WebGL 2.0)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderer);
        DriverInfo driver;
        driver.renderer = c.renderer;
        driver.version = *parse_gl_version(c.version);
        const auto decided = decide_capabilities(driver);
        ASSERT_TRUE(decided.has_value());
        EXPECT_EQ(decided->hide_covered, c.hides);
    }
}

TEST(Driver, InstanceBufferFailureIsSaidInPlainWords)
{
    // 25,165,824 bytes are exactly 24 x 1024 x 1024. The second size is 76 bytes more and reads as
    // 25 MB, so a part of a megabyte is rounded up. Running out of memory gets a plain explanation
    // before the GL name; the other error shows its name alone.
    EXPECT_EQ(instance_buffer_failure(25'165'824, GL_OUT_OF_MEMORY),
              "the graphics driver refused the game's 24 MB buffer of sprites: out of video memory "
              "(GL_OUT_OF_MEMORY)");
    EXPECT_EQ(instance_buffer_failure(25'165'900, GL_INVALID_VALUE),
              "the graphics driver refused the game's 25 MB buffer of sprites (GL_INVALID_VALUE)");
}

TEST(Shaders, EsTextsDifferOnlyInTheirHeader)
{
    for (const auto text : {vertex_shader_source, solid_fragment_shader_source, textured_fragment_shader_source,
                            mark_fragment_shader_source}) {
        // Everything after the version line, newline included, must reach both variants unchanged.
        const std::string_view body = text.substr(std::string_view("#version 140\n").size());
        const std::string desktop = shader_text(text, false);
        const std::string es = shader_text(text, true);
        EXPECT_EQ(desktop, "#version 140\n#define AFFINE noperspective\n" + std::string(body));
        // The version directive has to come first, so the other header lines follow it. GLSL ES
        // 3.00 has no noperspective qualifier, so AFFINE becomes empty there, and its fragment
        // shaders have no default float precision, so one is declared.
        EXPECT_EQ(es, "#version 300 es\nprecision highp float;\nprecision highp sampler2D;\n#define AFFINE\n" +
                          std::string(body));
    }
}

TEST(Png, DecodesEveryLayoutToRgba)
{
    // The sheet's path is relative, so it resolves only while this object keeps the scratch
    // directory as the working directory.
    test::ScratchDir dir;
    dir.write_sheet(test::encode_png(2, 1, {10, 20, 30, 40, 50, 60, 70, 80}));
    const auto image = png::load(test::sheet_file);
    ASSERT_TRUE(image.has_value()) << image.error().text;
    EXPECT_EQ(image->width, 2u);
    EXPECT_EQ(image->height, 1u);
    EXPECT_EQ(image->rgba, (test::Bytes{10, 20, 30, 40, 50, 60, 70, 80}));
}

// Bytes in memory never end the process: each error comes back with the stage it belongs to.
TEST(Png, DecodingBytesReturnsEveryErrorWithItsStage)
{
    test::Bytes huge = test::solid_png(1, 1, {1, 2, 3, 4});
    // Width and height in the header become 100000 each.
    for (std::size_t at : {16u, 20u}) {
        // 100000 as four big-endian bytes, the order PNG uses. Offsets 16 and 20 follow the 8-byte
        // signature and the chunk's 4-byte length and 4-byte type.
        const std::uint8_t size[] = {0x00, 0x01, 0x86, 0xa0};
        std::copy(std::begin(size), std::end(size), huge.begin() + long(at));
    }
    struct Case {
        const char* what;
        test::Bytes bytes;
        bool in_pixels;
        const char* text;
    };
    // Only damage past a good header sets in_pixels and says "decode"; anything refused earlier
    // says "read". The texts are compared by their beginning, and they carry no path because
    // decode is given bytes alone.
    const Case cases[] = {
        {"truncated pixels", test::png_with_truncated_pixels(), true, "Failed to decode PNG: "},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a'}, false, "Failed to read PNG: "},
        {"no bytes", {}, false, "Failed to read PNG: "},
        {"100000 x 100000", huge, false, "Failed to read PNG: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto image = png::decode(c.bytes);
        ASSERT_FALSE(image.has_value());
        EXPECT_EQ(image.error().in_pixels, c.in_pixels);
        EXPECT_TRUE(image.error().text.starts_with(c.text)) << image.error().text;
    }
    const auto good = png::decode(test::solid_png(3, 2, {9, 8, 7, 6}));
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(good->rgba.size(), 3u * 2u * 4u);
}

}  // namespace
}  // namespace ostrel::renderer
