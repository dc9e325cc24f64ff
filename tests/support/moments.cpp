/*
 * Plays single scenes by script and turns what they draw and ask to hear into data that two runs
 * can compare. `all` names the moments; each one seeds the generator, builds a Player and steps it
 * to a fixed tick or until a condition holds. `draw` captures the picture at that point, and
 * `digest` and `describe` both combine it with the sound requests logged since the scene was
 * built. Seeding has to come before building, and the key presses must fall on the same ticks, for
 * a moment to repeat.
 */
#include "tests/support/moments.hpp"

#include <SDL.h>

#include <cstddef>
#include <cstdio>

#include "quillow/src/controls.hpp"
#include "quillow/src/random.hpp"
#include "quillow/src/scenes/fadethinker.hpp"
#include "quillow/src/scenes/focus.hpp"
#include "quillow/src/scenes/growing.hpp"
#include "quillow/src/scenes/intro.hpp"
#include "quillow/src/scenes/liftoff.hpp"
#include "quillow/src/scenes/petalflight.hpp"
#include "quillow/src/scenes/space.hpp"
#include "quillow/src/scenes/story.hpp"

namespace quillow::moments {

// The slot is logged as its enum value, so renumbering the slots changes the digests.
void AudioLog::play_sound(audio::Slot slot) { requests.push_back("sound " + std::to_string(static_cast<int>(slot))); }

void AudioLog::play_music(std::string_view path) { requests.push_back("music " + std::string(path)); }

void AudioLog::fade_out_music(int milliseconds) { requests.push_back("fade " + std::to_string(milliseconds)); }

std::size_t interact_scancode()
{
    // Looked up on the first call and kept. SDL answers an unknown key name with scancode 0, which
    // is still a valid index into the keyboard array.
    static const auto scancode =
        static_cast<std::size_t>(SDL_GetScancodeFromName(std::string(controls::interact_keys[0]).c_str()));
    return scancode;
}

// `audio` is declared before `scene`, so it exists when `make` receives it and outlives the scene
// that may refer to it.
Player::Player(const Builder& make) : scene(make(audio))
{
    controls::bind(context.input);
}

void Player::tick(bool interact)
{
    // The key is set before the input samples the array, and the input is updated before the scene
    // thinks, so a press counts in this very tick.
    keyboard[interact_scancode()] = interact ? 1 : 0;
    context.input.update(keyboard);
    scene->think(context);
    // The next scene is not played: it goes as soon as it is asked for.
    context.take_pending();
    ++ticks;
}

// `tick` is an absolute count since the scene was built, not a number of steps; if it is already
// reached, nothing runs.
void Player::ticks_until(std::uint64_t tick, bool interact)
{
    while (ticks < tick) this->tick(interact);
}

bool Player::ending() const
{
    const auto* fade = thinker<scenes::fadethinker::FadeThinker>();
    return fade != nullptr && fade->fading_out;
}

namespace {

// The chapter as the story builds it, from the fixed seed.
std::unique_ptr<Player> start(scenes::story::Chapter chapter)
{
    // The Player's constructor runs make_scene, so the generator must be seeded before it.
    random::seed(seed);
    return std::make_unique<Player>([chapter](audio::Audio& audio) { return scenes::story::make_scene(chapter, audio); });
}

// The scene played to `tick` with the interact key held throughout or never pressed.
std::unique_ptr<Player> at(scenes::story::Chapter chapter, std::uint64_t tick, bool interact = false)
{
    auto p = start(chapter);
    p->ticks_until(tick, interact);
    return p;
}

// Plays the growing scene as a patient player: a press as soon as each ring may be planted.
std::unique_ptr<Player> growing_until_end()
{
    auto p = start(scenes::story::growing);
    // The limit of 20000 ticks ends the loop even if the scene never does; the player is then
    // returned as it stands.
    while (!p->ending() && p->ticks < 20000) {
        const auto* g = p->thinker<scenes::growing::GrowingThinker>();
        // Holding the key only on even counts lets it go in between: down at 250, up at 251, down
        // at 252, so each is a new press.
        p->tick(g != nullptr && g->ring_ticks >= 250 && g->ring_ticks % 2 == 0);
    }
    return p;
}

// The value carries over from call to call, so order counts, but boundaries between calls leave no
// trace: adding "ab" and then "c" equals adding "abc". The product wraps at 64 bits, as the hash
// intends.
class Fnv1a {
public:
    void add(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value = (value ^ bytes[i]) * 0x100000001b3ull;
        }
    }
    std::uint64_t value = 0xcbf29ce484222325ull;
};

}  // namespace

std::vector<Moment> all()
{
    return {
        {"intro@120", [] { return at(scenes::story::intro, 120); }},
        {"intro@3600", [] { return at(scenes::story::intro, 3600); }},
        // Four properties chosen, the fifth swinging.
        {"focus@600", [] {
             // The key is down for one tick at 60, 180, 300, 420 and 540, which makes five
             // separate taps.
             auto p = start(scenes::story::focus);
             while (p->ticks < 600) p->tick(p->ticks % 120 == 60);
             return p;
         }},
        {"growing@end", [] { return growing_until_end(); }},
        {"growing@end+600", [] {
             auto p = growing_until_end();
             // The ending's tick depends on the play, so the target is counted from wherever the
             // first part stopped.
             p->ticks_until(p->ticks + 600);
             return p;
         }},
        {"petalflight@800", [] { return at(scenes::story::petal_flight, 800, true); }},
        {"liftoff@launch", [] {
             auto p = start(scenes::story::liftoff);
             // The launch is checked before each step, so the loop stops on the very tick that set
             // it.
             while (p->ticks < 5000) {
                 const auto* l = p->thinker<scenes::liftoff::LiftoffThinker>();
                 if (l != nullptr && l->launched) break;
                 p->tick(true);
             }
             return p;
         }},
        {"space@600", [] { return at(scenes::story::space, 600); }},
        {"space@7400", [] { return at(scenes::story::space, 7400); }},
    };
}

std::vector<ostrel::renderer::RecordingSink::Batch> draw(ostrel::scene::Scene& scene)
{
    ostrel::renderer::RecordingSink sink;
    ostrel::renderer::RendererState state(sink);
    scene.draw(state, ostrel::math::Mat3(1.0f));
    // Sprites still held in the state's buffers reach the sink only here, so this must come before
    // the batches are taken.
    state.flush_buffers();
    return std::move(sink.batches);
}

std::uint64_t digest(Player& player)
{
    Fnv1a hash;
    for (const auto& batch : draw(*player.scene)) {
        const unsigned char textured = batch.textured ? 1 : 0;
        // Raw bytes are hashed, so even 0.0 and -0.0 give different digests.
        hash.add(&textured, 1);
        // As the scene wrote them: the shape number is the renderer's, and the whole quad here.
        for (const auto& r : batch.records) hash.add(&r, offsetof(ostrel::renderer::SpriteInstance, shape));
    }
    for (const std::string& request : player.audio.requests) {
        // The extra byte is the string's closing null, which marks where one request ends and the
        // next begins.
        hash.add(request.data(), request.size() + 1);
    }
    return hash.value;
}

std::vector<std::string> describe(Player& player)
{
    std::vector<std::string> lines;
    std::size_t number = 0;
    for (const auto& batch : draw(*player.scene)) {
        for (std::size_t i = 0; i < batch.records.size(); ++i) {
            const auto& r = batch.records[i];
            // Nine digits give every float back exactly.
            char text[512];
            // Sixteen floats of at most 15 characters, such as -1.23456789e-38, take 240, which
            // leaves room for the labels and counters in 512.
            std::snprintf(text, sizeof text,
                          "batch %zu (%s) record %zu: transform %.9g %.9g %.9g %.9g %.9g %.9g offset %.9g %.9g "
                          "sheet %.9g %.9g %.9g %.9g colour %.9g %.9g %.9g alpha %.9g",
                          number, batch.textured ? "textured" : "flat", i, r.transform_col1[0], r.transform_col1[1],
                          r.transform_col2[0], r.transform_col2[1], r.transform_col3[0], r.transform_col3[1],
                          r.transform_offset[0], r.transform_offset[1], r.tex_coords[0], r.tex_coords[1],
                          r.tex_coords[2], r.tex_coords[3], r.color[0], r.color[1], r.color[2], r.alpha);
            lines.emplace_back(text);
        }
        // Counted for empty batches too, so the numbers match positions in the drawn list.
        ++number;
    }
    for (const std::string& request : player.audio.requests) lines.push_back("sound request: " + request);
    return lines;
}

}  // namespace quillow::moments
