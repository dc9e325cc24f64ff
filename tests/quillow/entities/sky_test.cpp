// Stars, orbiters and groups.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "quillow/sheet/regions.hpp"
#include "quillow/src/entities/sky.hpp"
#include "quillow/src/messages.hpp"
#include "tests/quillow/support/game_fixture.hpp"

namespace {

using quillow::entities::sky::EarthThinker;
using quillow::entities::sky::OrbiterThinker;
using quillow::entities::sky::StarThinker;
namespace msg = quillow::messages;
using ostrel::math::Mat3;

class SkyTest : public quillow::testing::GameFixture {
protected:
    ostrel::scene::Scene scene;
};

// Draws one thinker alone and returns its first batch, or an empty list when nothing was drawn, so
// a test can check for absence without indexing a batch that does not exist.
std::vector<ostrel::renderer::SpriteInstance> draw_with(ostrel::entity::EntityThinker& thinker,
                                                        ostrel::entity::Entity& entity, const Mat3& transform)
{
    const auto batches = quillow::testing::draw_thinker(thinker, entity, transform);
    return batches.empty() ? std::vector<ostrel::renderer::SpriteInstance>{} : batches[0].records;
}

TEST_F(SkyTest, StarTwinklesAndVanishesAtTheBottomOfItsSine)
{
    StarThinker star;
    star.size = {20.0f, 20.0f};
    ostrel::entity::Entity entity;
    entity.x = 50.0;
    entity.y = -70.0;

    // think advances the phase before it takes the brightness (sin(phase) + 1) / 2. Starting one
    // step short of -pi/2, the first tick lands on the bottom of the sine, where brightness is 0
    // and no sprite is emitted; the second gives (1 - cos 0.25) / 2, about 0.016.
    star.phase = -std::numbers::pi_v<float> / 2 - 0.25f;
    star.phase_speed = 0.25f;
    star.think(entity, scene, context);
    EXPECT_EQ(star.brightness, 0.0f);
    EXPECT_TRUE(draw_with(star, entity, Mat3(1.0f)).empty());

    star.think(entity, scene, context);
    EXPECT_FLOAT_EQ(star.brightness, (std::sin(-std::numbers::pi_v<float> / 2 + 0.25f) + 1.0f) * 0.5f);
    const auto records = draw_with(star, entity, Mat3(1.0f));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].alpha, star.brightness);
    EXPECT_EQ(records[0].tex_coords, quillow::sheet::star);
    EXPECT_EQ(records[0].transform_col1, (std::array{20.0f, 0.0f}));
    EXPECT_EQ(records[0].transform_col3, (std::array{50.0f, -70.0f}));

    // Without a phase speed the brightness holds.
    star.phase_speed = 0.0f;
    const float held = star.brightness;
    for (int k = 0; k < 10; ++k) star.think(entity, scene, context);
    EXPECT_EQ(star.brightness, held);
}

TEST_F(SkyTest, OrbiterPlacesItsEntityOnTheCircle)
{
    struct Case {
        double speed;
        double expected_angle_after_100;
    };
    // The speed is a distance along the circle, so a tick turns the angle by speed / radius: 5 /
    // 250 = 0.02 radians, or 2 after 100 ticks, taking 1.0 to 3.0. The negative speed runs it back
    // to -1.0, and zero holds the starting angle.
    for (const Case& c : {Case{0.0, 1.0}, Case{5.0, 1.0 + 100 * 5.0 / 250.0}, Case{-5.0, 1.0 - 100 * 5.0 / 250.0}}) {
        SCOPED_TRACE(c.speed);
        OrbiterThinker orbiter;
        orbiter.angle = 1.0;
        orbiter.radius = 250.0;
        orbiter.orbit_speed = c.speed;
        ostrel::entity::Entity entity;
        entity.x = 9999.0;  // moves made before the orbiter are overwritten
        for (int k = 0; k < 100; ++k) orbiter.think(entity, scene, context);
        EXPECT_NEAR(orbiter.angle, c.expected_angle_after_100, 1e-9);
        EXPECT_NEAR(entity.x, 250.0 * std::cos(c.expected_angle_after_100), 1e-6);
        EXPECT_NEAR(entity.y, 250.0 * std::sin(c.expected_angle_after_100), 1e-6);
        // An orbiter only moves its entity; anything visible there has to come from another
        // thinker.
        EXPECT_TRUE(draw_with(orbiter, entity, Mat3(1.0f)).empty());
    }
}

// Records what an inner thinker sees: the transforms it draws with and the messages it gets.
struct Seen {
    std::vector<Mat3> transforms;
    std::vector<std::array<double, 2>> positions;
    int thinks = 0;
    int messages = 0;
};

class Witness final : public ostrel::entity::EntityThinker {
public:
    explicit Witness(Seen& seen) : seen_(&seen) {}
    void think(ostrel::entity::Entity&, ostrel::scene::Scene&, ostrel::gameloop::LoopContext&) override { ++seen_->thinks; }
    void draw(ostrel::entity::Entity& entity, ostrel::renderer::RendererState&, Mat3& transform) override
    {
        // Stored as a copy, because the transform arrives by mutable reference and may change
        // after this call.
        seen_->transforms.push_back(transform);
        seen_->positions.push_back({entity.x, entity.y});
    }
    void handle_message(const ostrel::entity::Message&, ostrel::entity::Entity&, ostrel::scene::Scene&,
                        ostrel::gameloop::LoopContext&) override
    {
        ++seen_->messages;
    }

private:
    // Not owned. The witness itself is moved into an entity, so its findings go to a Seen that the
    // test keeps and can still read; that Seen must live through the last tick and draw.
    Seen* seen_;
};

// Broadcasts a message of every kind on each tick.
class Chatter final : public ostrel::scene::SceneThinker {
public:
    void think(ostrel::scene::Scene& scene, ostrel::gameloop::LoopContext&) override
    {
        using quillow::messages::Message;
        // Nine messages a tick: the group test multiplies its ticks by this 9, so a kind added
        // here changes the count it must expect.
        const std::initializer_list<Message> every_kind = {
            msg::EndScene{}, msg::PetalWind{1}, msg::HeadShape{9, 0.1, 2, 0.1},
            msg::HeadCenterColor{1, 0, 0}, msg::HeadPetalColor{0, 1, 0}, msg::HeadResetSpin{},
            msg::LiftoffCharge{0.5}, msg::Liftoff{}, msg::FlowerBloomed{},
        };
        for (const Message& m : every_kind) {
            scene.broadcast_message(m);
        }
    }
};

TEST_F(SkyTest, GroupRunsItsInnerEntityInTheScaledLocalFrameAndPassesNoMessages)
{
    Seen inner_seen;
    Seen outer_seen;
    auto group = std::make_unique<EarthThinker>();
    group->frame_scale = 10.0f;
    auto orbiter = std::make_unique<OrbiterThinker>();
    orbiter->radius = 12.0;
    orbiter->orbit_speed = 0.05;
    // The orbiter moves the inner entity, and the witness beside it reports where that entity is
    // and in which frame it is drawn.
    group->inner.add_thinker(std::move(orbiter));
    group->inner.add_thinker(std::make_unique<Witness>(inner_seen));

    ostrel::entity::Entity planet;
    planet.x = 300.0;
    planet.y = -40.0;
    // This witness sits on the planet itself. Its 45 messages show that the zero inside the group
    // comes from the group holding them back, not from a silent scene.
    planet.add_thinker(std::make_unique<Witness>(outer_seen));
    planet.add_thinker(std::move(group));
    scene.add_thinker(std::make_unique<Chatter>());
    scene.add_entity(std::move(planet));
    ticks(scene, 5);

    EXPECT_EQ(inner_seen.thinks, 5);
    EXPECT_EQ(inner_seen.messages, 0);
    EXPECT_EQ(outer_seen.messages, 5 * 9) << "the group's own entity does get the messages";

    ostrel::renderer::RecordingSink sink;
    ostrel::renderer::RendererState state(sink);
    // A view other than the identity exposes the order of the transforms. view * T(300, -40) *
    // S(10) puts the group's origin at (150, -20) and makes a local unit 5 long; scaling before
    // translating would put the origin at (1500, -200).
    const Mat3 view = ostrel::math::scale(Mat3(1.0f), ostrel::math::Vec2(0.5f, 0.5f));
    scene.draw(state, view);
    ASSERT_EQ(inner_seen.transforms.size(), 1u);
    const Mat3 expected = ostrel::math::scale(ostrel::math::translate(view, ostrel::math::Vec2(300.0f, -40.0f)),
                                              ostrel::math::Vec2(10.0f, 10.0f));
    for (int col = 0; col < 3; ++col) {
        for (int row = 0; row < 3; ++row) EXPECT_FLOAT_EQ(inner_seen.transforms[0][col][row], expected[col][row]);
    }
    // The inner entity lives in local units: 12 from the group's origin, 120 in the scene.
    const auto [x, y] = inner_seen.positions[0];
    EXPECT_NEAR(std::hypot(x, y), 12.0, 1e-9);
    // Five ticks cover an arc of 0.25 on a radius of 12, about 0.0208 radians from a start at 0,
    // so the orbit's speed is in local units as well.
    EXPECT_NEAR(std::atan2(y, x), 5 * 0.05 / 12.0, 1e-9);
}

TEST_F(SkyTest, GroupWithUnitScaleDrawsInnerPositionsAsOffsets)
{
    auto group = std::make_unique<EarthThinker>();
    auto star = std::make_unique<StarThinker>();
    star->phase_speed = 1.0f;
    star->size = {4.0f, 4.0f};
    group->inner.add_thinker(std::move(star));
    group->inner.x = 7.0;
    group->inner.y = -3.0;
    ostrel::entity::Entity entity;
    entity.x = 100.0;
    entity.y = 50.0;
    // The tick reaches the star through the group and sets its brightness; a star left at 0 would
    // give no record to read.
    group->think(entity, scene, context);
    const auto records = draw_with(*group, entity, Mat3(1.0f));
    ASSERT_EQ(records.size(), 1u);
    // frame_scale is left at its default, which must act as 1: the inner (7, -3) is simply added
    // to (100, 50).
    EXPECT_EQ(records[0].transform_col3, (std::array{107.0f, 47.0f}));
}

}  // namespace
