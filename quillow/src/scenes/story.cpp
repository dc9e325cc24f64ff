#include "quillow/src/scenes/story.hpp"

#include <array>

#include "quillow/sheet/regions.hpp"
#include "quillow/src/scenes/fadethinker.hpp"
#include "quillow/src/scenes/focus.hpp"
#include "quillow/src/scenes/growing.hpp"
#include "quillow/src/scenes/interlude.hpp"
#include "quillow/src/scenes/intro.hpp"
#include "quillow/src/scenes/liftoff.hpp"
#include "quillow/src/scenes/petalflight.hpp"
#include "quillow/src/scenes/space.hpp"

namespace quillow::scenes::story {

namespace {

struct Page {
    std::unique_ptr<ostrel::scene::Scene> (*build)(audio::Audio& audio);
    Chapter next;
    // The petal-flight music carries on through both interludes until the lift-off fades it.
    bool fade_music;
};

// In chapter order. Nothing in the space scene ends it: the game stays there.
constexpr std::array<Page, 8> pages{{
    {intro::make_scene, focus, true},
    {focus::make_scene, growing, true},
    {growing::make_scene, petal_flight, true},
    {petalflight::make_scene, first_interlude, false},
    {[](audio::Audio&) { return interlude::make_scene(sheet::interlude_rest); }, second_interlude, false},
    {[](audio::Audio&) { return interlude::make_scene(sheet::interlude_bud); }, liftoff, false},
    {liftoff::make_scene, space, true},
    {space::make_scene, intro, true},
}};

}  // namespace

std::unique_ptr<ostrel::scene::Scene> make_scene(std::uint8_t number, audio::Audio& audio)
{
    const Page& page = pages[number % pages.size()];
    auto scene = page.build(audio);
    scene->add_thinker(std::make_unique<fadethinker::FadeThinker>(page.next, page.fade_music, audio));
    return scene;
}

}  // namespace quillow::scenes::story
