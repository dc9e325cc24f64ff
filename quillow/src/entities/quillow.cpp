#include "quillow/src/entities/quillow.hpp"

#include <array>
#include <cmath>
#include <numbers>
#include <cstddef>
#include <limits>
#include <type_traits>
#include <variant>
#include <vector>

#include "quillow/src/draw.hpp"
#include "quillow/src/entities/turning.hpp"
#include "quillow/src/messages.hpp"

namespace quillow::entities::quillow {

namespace {

using ostrel::math::Mat3;
using ostrel::math::Vec2;

// Truncates toward zero into 16 bits. Messages carry doubles; a value outside the 16-bit range
// saturates and a NaN counts as zero, instead of an undefined conversion.
std::int16_t truncate_to_i16(double value)
{
    if (std::isnan(value)) return 0;
    constexpr double low = std::numeric_limits<std::int16_t>::min();
    constexpr double high = std::numeric_limits<std::int16_t>::max();
    if (value <= low) return std::numeric_limits<std::int16_t>::min();
    if (value >= high) return std::numeric_limits<std::int16_t>::max();
    return static_cast<std::int16_t>(value);
}

template <class Rgb>
std::array<float, 3> to_color(const Rgb& c)
{
    return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b)};
}

// A petal's direction depends only on its index and the petal count, so its cosine and sine are
// worked out once per count (through rotate itself, so the values are the very same) instead of
// for every petal of every head in every frame. Null for counts too large to keep.
struct Turn {
    float c;
    float s;
};
const std::vector<Turn>* petal_turns(int count)
{
    constexpr int kept_counts = 256;
    static std::array<std::vector<Turn>, kept_counts + 1> table;
    if (count < 1 || count > kept_counts) return nullptr;
    auto& turns = table[static_cast<std::size_t>(count)];
    if (turns.empty()) {
        for (int i = 0; i < count; ++i) {
            const float angle = static_cast<float>(i) / (static_cast<float>(count) * 0.5f) * std::numbers::pi_v<float>;
            const Mat3 r = ostrel::math::rotate(Mat3(1.0f), angle);
            turns.push_back({r[0][0], r[0][1]});
        }
    }
    return &turns;
}

}  // namespace

void Quillow::think(ostrel::entity::Entity& entity, ostrel::scene::Scene& /*scene*/,
                    ostrel::gameloop::LoopContext& /*context*/)
{
    step(entity);
}

void Quillow::step(ostrel::entity::Entity& entity)
{
    rotation = advance_angle(rotation, spin);
    phase = advance_angle(phase, wave);
    entity.x += velocity[0];
    entity.y += velocity[1];
}

void Quillow::draw(ostrel::entity::Entity& entity, ostrel::renderer::RendererState& state,
                   ostrel::math::Mat3& transform)
{
    draw_head(state, ostrel::math::translate(
                         transform, Vec2(static_cast<float>(entity.x), static_cast<float>(entity.y))));
}

void Quillow::handle_message(const ostrel::entity::Message& envelope, ostrel::entity::Entity& /*entity*/,
                             ostrel::scene::Scene& /*scene*/, ostrel::gameloop::LoopContext& /*context*/)
{
    std::visit(
        [this](const auto& message) {
            using T = std::decay_t<decltype(message)>;
            if constexpr (std::is_same_v<T, messages::HeadShape>) {
                petal_count = truncate_to_i16(message.petals);
                wave = static_cast<float>(message.wave);
                wave_count = truncate_to_i16(message.waves);
                spin = static_cast<float>(message.spin);
            } else if constexpr (std::is_same_v<T, messages::HeadCenterColor>) {
                center_color = to_color(message);
            } else if constexpr (std::is_same_v<T, messages::HeadPetalColor>) {
                petal_color = to_color(message);
            } else if constexpr (std::is_same_v<T, messages::HeadResetSpin>) {
                rotation = 0.0f;
                spin = 0.0f;
            }
        },
        messages::read(envelope));
}

// The smallest a head is drawn across, in game units. Below a few pixels a disc covers one, two
// or four whole pixels depending on where it falls and pops as it drifts; at this size its
// picture, read from a small enough level, is a soft spot whose light sums the same anywhere. A
// head meant to be smaller is drawn this size with its light spread over it.
constexpr float smallest_head = 3.0f;

void Quillow::draw_head(ostrel::renderer::RendererState& state, const Mat3& m) const
{
    using ostrel::math::rotate;
    using ostrel::math::scale;
    const float wanted = this->scale[0] * draw::game_units(state, m);
    const draw::Footprint drawn = draw::at_least(wanted, smallest_head);
    const float grown = wanted > 0.0f ? drawn.size / wanted : 1.0f;
    const Mat3 head = scale(rotate(m, static_cast<float>(rotation)), Vec2(this->scale[0], this->scale[1]) * grown);

    // Petal i points at 2πi / petal_count; the ripple slides each petal along its own axis.
    const std::vector<Turn>* turns = petal_turns(petal_count);
    for (int i = 0; i < petal_count; ++i) {
        const float angle = static_cast<float>(i) / (static_cast<float>(petal_count) * 0.5f) * std::numbers::pi_v<float>;
        const float offset_y = std::sin(static_cast<float>(wave_count) * angle - static_cast<float>(phase)) * wave - 0.87f;
        Mat3 turned;
        if (turns != nullptr) {
            // rotate(head, angle), term by term.
            const auto [c, s] = (*turns)[static_cast<std::size_t>(i)];
            turned = Mat3(head[0] * c + head[1] * s, head[0] * -s + head[1] * c, head[2]);
        } else {
            turned = rotate(head, angle);
        }
        state.draw_sprite({
            .transform = scale(turned, Vec2(0.6f, 1.2f)),
            .transform_offset = {-0.5f, offset_y},
            .tex_coords = figure.petal,
            .color = petal_color,
            .alpha = drawn.light,
        });
    }
    // The head goes last so that it covers the inner ends of the petals.
    state.draw_sprite({
        .transform = head,
        .transform_offset = {-0.5f, -0.5f},
        .tex_coords = figure.head,
        .color = center_color,
        .alpha = drawn.light,
    });
}

void random_colors(Quillow& head, random::Random& rng)
{
    head.center_color = {rng.f32(0.3f, 0.7f), rng.f32(0.3f, 0.7f), rng.f32(0.3f, 0.7f)};
    head.petal_color = {rng.f32(0.1f, 0.5f), rng.f32(0.1f, 0.5f), rng.f32(0.1f, 0.5f)};
}

void random_shape(Quillow& head, random::Random& rng)
{
    head.spin = rng.f32(0.001f, 0.01f);
    head.petal_count = random_petal_count(rng);
    head.wave = rng.f32(0.0f, 0.05f);
    head.wave_count = random_wave_count(rng);
}

std::int16_t random_petal_count(random::Random& rng) { return static_cast<std::int16_t>(8 + (rng.bits() >> 29)); }

std::int16_t random_wave_count(random::Random& rng) { return (rng.bits() & 0x8000'0000u) != 0 ? 4 : 2; }

}  // namespace quillow::entities::quillow
