#pragma once
// The growing scene: a flower grows on a golden screen, and each press, at most one every four
// seconds, plants a wider square ring of flowers while the camera pulls back. Once the square is
// eleven flowers wide the scene plants rings by itself, plays a closing sound and ends.

#include <cstdint>
#include <memory>

#include "ostrel/src/scene.hpp"
#include "quillow/src/audio.hpp"

namespace quillow::scenes::growing {

class GrowingThinker final : public ostrel::scene::SceneThinker {
public:
    explicit GrowingThinker(audio::Audio& audio) : audio(&audio) {}

    void think(ostrel::scene::Scene& scene, ostrel::gameloop::LoopContext& context) override;
    void draw(ostrel::scene::Scene& scene, ostrel::renderer::RendererState& state,
              ostrel::math::Mat3& transform) override;
    // Sounds the first bloom of each ring while the player is still planting.
    void handle_message(const ostrel::entity::Message& message, ostrel::scene::Scene& scene,
                        ostrel::gameloop::LoopContext& context) override;

    // Plants one flower at (x, y), moved by up to `jitter` on each axis when `jitter` > 0.
    static void new_flower(ostrel::scene::Scene& scene, double x, double y, double jitter);
    // Plants the square ring of side `side` (spacing 240, centred on the origin): 4 (side - 1)
    // flowers, top and bottom rows first, then the left and right columns.
    static void plant_ring(ostrel::scene::Scene& scene, std::uint32_t side);

    std::uint64_t frames = 0;
    std::uint64_t ring_ticks = 0;    // since the last ring was planted
    std::uint64_t finish_ticks = 0;  // spent in the closing phase
    float zoom = 1.0f;               // the world is drawn at 1 / zoom
    float target_zoom = 1.0f;
    std::uint32_t size = 1;          // side of the next ring; 1: the first flower is still to come
    bool ring_bloomed = false;
    audio::Audio* audio;
};

std::unique_ptr<ostrel::scene::Scene> make_scene(audio::Audio& audio);

}  // namespace quillow::scenes::growing
