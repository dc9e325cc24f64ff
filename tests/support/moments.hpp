#pragma once
// The game's telling moments, reproducible: each scene built from a fixed seed and played by a
// scripted keyboard up to the tick where its picture is worth measuring or comparing. Shared by
// the benchmarks and the tests. No window and no sound device are needed to get there: input
// comes from a fake keyboard array and sound requests are logged instead of played.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/src/gameloop.hpp"
#include "ostrel/src/renderer/batch.hpp"
#include "ostrel/src/scene.hpp"
#include "quillow/src/audio.hpp"

namespace quillow::moments {

inline constexpr std::uint64_t seed = 20240611;

// The key a scripted player presses: the first key `controls::interact` is bound to, as SDL numbers it.
std::size_t interact_scancode();

// Every sound request in order, as text ("sound 2", "music data/OST.ogg", "fade 1667").
class AudioLog final : public audio::Audio {
public:
    void play_sound(audio::Slot slot) override;
    void play_music(std::string_view path) override;
    void fade_out_music(int milliseconds) override;

    std::vector<std::string> requests;
};

// A scene and the loop context its think steps run with.
class Player {
public:
    using Builder = std::function<std::unique_ptr<ostrel::scene::Scene>(audio::Audio&)>;

    // Builds the scene with the player's own audio log.
    explicit Player(const Builder& make);

    // One think step as the loop runs it. A requested switch is dropped: the moment stays in
    // its scene.
    void tick(bool interact = false);
    void ticks_until(std::uint64_t tick, bool interact = false);

    template <class T>
    [[nodiscard]] const T* thinker() const
    {
        for (std::size_t i = 0; i < scene->thinker_count(); ++i) {
            if (const auto* t = dynamic_cast<const T*>(&scene->thinker(i))) return t;
        }
        return nullptr;
    }
    // The scene has sent EndScene: its fade thinker is fading out.
    [[nodiscard]] bool ending() const;

    AudioLog audio;
    std::unique_ptr<ostrel::scene::Scene> scene;
    ostrel::gameloop::LoopContext context;
    std::array<std::uint8_t, 512> keyboard{};
    std::uint64_t ticks = 0;
};

struct Moment {
    std::string name;
    // Seeds the generator, builds the scene and plays it to the moment.
    std::function<std::unique_ptr<Player>()> reach;
};

std::vector<Moment> all();

// What `scene` draws through the identity view, batch by batch, as the renderer would get it.
std::vector<ostrel::renderer::RecordingSink::Batch> draw(ostrel::scene::Scene& scene);

// FNV-1a over every record the player's scene draws now, each batch's kind, and every sound
// request so far: equal digests mean the same picture and the same sound, bit for bit.
std::uint64_t digest(Player& player);

// The same, as text: a line for each record (its batch, kind and every field, rounded to no value
// but its own) and for each sound request, so two runs can be compared line by line.
std::vector<std::string> describe(Player& player);

}  // namespace quillow::moments
