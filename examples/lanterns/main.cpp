// Lanterns: a small program on Ostrel alone, to show what a program of its own needs. A row of
// three lanterns hangs in a night; each press of "light" (space or return) lights the next one,
// and a press when all burn puts them out again. It brings its own sprite sheet (sheet.png: a
// disc and a soft glow, both white, tinted as they are drawn) and its own base size, and runs
// from its folder: cd examples/lanterns && <build>/examples/lanterns/lanterns

#include <array>
#include <memory>
#include <string>

#include "ostrel/src/failure.hpp"
#include "ostrel/src/gameloop.hpp"
#include "ostrel/src/renderer/batch.hpp"
#include "ostrel/src/scene.hpp"

namespace {

using ostrel::math::Mat3;
using ostrel::renderer::RendererState;
using ostrel::math::Vec2;

// The game area, in game units; the window opens at this size and keeps its shape when resized.
constexpr float width = 640.0f;
constexpr float height = 360.0f;

// The two pictures on the sheet, as x, y, width and height of the whole sheet.
constexpr std::array<float, 4> disc{0.0f, 0.0f, 0.5f, 1.0f};
constexpr std::array<float, 4> glow{0.5f, 0.0f, 0.5f, 1.0f};

// Colours in linear light.
constexpr std::array<float, 4> night{0.005f, 0.006f, 0.03f, 1.0f};
constexpr std::array<float, 3> unlit{0.05f, 0.05f, 0.06f};
constexpr std::array<float, 3> flame{1.0f, 0.55f, 0.15f};

constexpr int lantern_count = 3;

// The whole program's logic: how many lanterns burn, and a gentle flicker for those that do.
class LanternThinker final : public ostrel::scene::SceneThinker {
public:
    void think(ostrel::scene::Scene&, ostrel::gameloop::LoopContext& context) override
    {
        ++ticks_;
        if (context.input.pressed("light")) lit_ = lit_ == lantern_count ? 0 : lit_ + 1;
    }

    void draw(ostrel::scene::Scene&, RendererState& state, Mat3& transform) override
    {
        state.draw_background_color(night);
        for (int i = 0; i < lantern_count; ++i) {
            const Vec2 place(width * static_cast<float>(i + 1) / (lantern_count + 1), height / 2.0f);
            const Mat3 at = ostrel::math::translate(transform, place);
            const Mat3 lantern = ostrel::math::scale(at, Vec2(56.0f, 56.0f));
            if (i < lit_) {
                // The glow breathes a little; the flame itself stays steady.
                const float breath = 0.45f + 0.05f * static_cast<float>((ticks_ / 8 + i * 3) % 3);
                state.draw_picture(ostrel::math::scale(at, Vec2(160.0f, 160.0f)), glow, breath, flame);
                state.draw_picture(lantern, disc, 1.0f, flame);
            } else {
                state.draw_picture(lantern, disc, 1.0f, unlit);
            }
        }
    }

private:
    int lit_ = 0;
    unsigned ticks_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    auto scene = std::make_unique<ostrel::scene::Scene>();
    scene->add_thinker(std::make_unique<LanternThinker>());

    auto created = ostrel::gameloop::Gameloop::create(std::move(scene), argc, argv,
                                                      {
                                                          .title = "Lanterns, an Ostrel example",
                                                          .name = "Lanterns",
                                                          .file_prefix = "lanterns",
                                                          .width = static_cast<std::uint32_t>(width),
                                                          .height = static_cast<std::uint32_t>(height),
                                                          .sheet_path = "sheet.png",
                                                          .pictures = {disc, glow},
                                                      });
    if (!created) ostrel::failure::fatal(created.error());
    ostrel::gameloop::Gameloop& loop = **created;

    loop.input().add_action("light");
    loop.input().add_bind("light", "space");
    loop.input().add_bind("light", "return");
    loop.run();
    return 0;
}
