// Flowers: the growing flower's stem, bloom and single announcement; the lift-off flower's
// charge ticks, its launch and how both draw.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "quillow/sheet/regions.hpp"
#include "quillow/src/entities/flower.hpp"
#include "tests/quillow/scenes/message_log.hpp"
#include "tests/quillow/support/game_fixture.hpp"

namespace {

using quillow::audio::Slot;
using quillow::entities::flower::FlowerThinker;
using quillow::entities::flower::LiftoffFlowerThinker;
namespace msg = quillow::messages;
using quillow::messages::Message;
using quillow::testing::entity_thinker;

// Holds the scene by pointer so that a test can replace it between cases. Flowers are planted into
// it and read back as entity 0, while the log collects the messages sent there.
class FlowerTest : public quillow::testing::GameFixture {
protected:
    // Adds one entity with `thinker` (it joins on the next tick) and a message log.
    template <class T>
    void plant(std::unique_ptr<T> thinker, double x = 0.0, double y = 0.0)
    {
        ostrel::entity::Entity entity;
        entity.x = x;
        entity.y = y;
        entity.add_thinker(std::move(thinker));
        scene->add_entity(std::move(entity));
        // The log belongs to one scene, so it is attached here, with each planting, and a replaced
        // scene gets it again.
        quillow::testing::attach_log(*scene, log);
    }
    template <class T>
    [[nodiscard]] const T& flower() const
    {
        // Valid only after a tick, since the planted entity is not in the scene before that.
        return entity_thinker<T>(scene->entity(0));
    }
    [[nodiscard]] std::vector<ostrel::renderer::SpriteInstance> draw()
    {
        std::vector<ostrel::renderer::SpriteInstance> records;
        // Batches are joined in the order they were drawn, so front() is the first sprite and
        // back() the last, however the sprites were split into batches.
        for (const auto& batch : quillow::testing::draw_scene(*scene)) records.insert(records.end(), batch.records.begin(), batch.records.end());
        return records;
    }

    std::unique_ptr<ostrel::scene::Scene> scene = std::make_unique<ostrel::scene::Scene>();
    quillow::testing::MessageLog log;
};

// Sends `message` from a scene thinker on the next tick, as the lift-off scene does.
class Sender final : public ostrel::scene::SceneThinker {
public:
    explicit Sender(std::vector<Message>& outbox) : outbox_(&outbox) {}
    void think(ostrel::scene::Scene& scene, ostrel::gameloop::LoopContext&) override
    {
        for (const auto& message : *outbox_) scene.broadcast_message(message);
        // Each message goes out on one tick only; a test that wants a steady charge must refill
        // the outbox before every tick.
        outbox_->clear();
    }

private:
    // Borrowed from the test, which must keep the vector alive for as long as it ticks the scene.
    std::vector<Message>* outbox_;
};

TEST_F(FlowerTest, GrowingFlowerRaisesItsStemThenBloomsOnceAndSettles)
{
    auto thinker = std::make_unique<FlowerThinker>();
    // Growth is 140 / 128 = 1.09375 at tick 140 and about 1.1016 at tick 141, so the opening point
    // lies between the two. A power of two keeps the sums free of rounding, which could shift the
    // bloom by a tick.
    thinker->growth_speed = 1.0f / 128.0f;  // exact steps: the stem is full at tick 128, opens at 141
    thinker->stem_length = 130.0f;
    thinker->stem_size = {38.0f, 0.0f};
    thinker->head.spin = 0.005f;
    thinker->head.velocity = {0.5, -0.25};
    plant(std::move(thinker), 10.0, 20.0);

    ticks(*scene, 64);
    // The height follows a quarter sine: growth 0.5 gives sin(pi / 4) * 130, about 91.9, not half
    // the length.
    EXPECT_NEAR(flower<FlowerThinker>().stem_size[1], std::sin(0.5 * std::numbers::pi / 2) * 130.0, 1e-3);
    ticks(*scene, 140 - 64);
    // The sine is held at its peak once growth passes 1; with 1.09375 put straight into it the
    // stem would shrink to about 128.6.
    EXPECT_FLOAT_EQ(flower<FlowerThinker>().stem_size[1], 130.0f);
    EXPECT_EQ(flower<FlowerThinker>().bloom, 0.0f);
    EXPECT_EQ(log.count<msg::FlowerBloomed>(), 0u);
    tick(*scene);
    EXPECT_EQ(log.first<msg::FlowerBloomed>(), 141u);
    EXPECT_GT(flower<FlowerThinker>().bloom, 0.0f);
    float highest = 0.0f;
    // The peak is tracked on each tick because the overshoot is gone by the end. These ticks bring
    // the total to 140 + 1 + 400 = 541, the factor in the movement checks below, which also shows
    // that the flower moves and turns before it blooms.
    for (int k = 0; k < 400; ++k) {
        tick(*scene);
        highest = std::max(highest, flower<FlowerThinker>().bloom);
    }
    EXPECT_EQ(log.count<msg::FlowerBloomed>(), 1u);
    EXPECT_GT(highest, 1.0f) << "the spring overshoots";
    EXPECT_NEAR(flower<FlowerThinker>().bloom, 1.0f, 1e-3f);
    // The blossom moves the entity and turns like a free figure.
    EXPECT_NEAR(scene->entity(0).x, 10.0 + 0.5 * 541, 1e-9);
    EXPECT_NEAR(scene->entity(0).y, 20.0 - 0.25 * 541, 1e-9);
    EXPECT_NEAR(flower<FlowerThinker>().head.rotation, 0.005f * 541, 1e-3f);
}

TEST_F(FlowerTest, GrowthAtTheEdgesBloomsAtOnceOrNever)
{
    struct Case {
        float growth;
        float growth_speed;
        std::size_t blooms;
        float height;
    };
    // Growth 1.2 starts past the opening point and 0 never leaves the ground, as neither case
    // grows. The first stays past the point for all 101 ticks and must still announce itself only
    // once.
    for (const Case& c : {Case{1.2f, 0.0f, 1, 100.0f}, Case{0.0f, 0.0f, 0, 0.0f}}) {
        SCOPED_TRACE(c.growth);
        // Scene and log are replaced together: a flower left from the last case would still be
        // entity 0, and its announcement would still be counted.
        scene = std::make_unique<ostrel::scene::Scene>();
        log = {};
        auto thinker = std::make_unique<FlowerThinker>();
        thinker->growth = c.growth;
        thinker->growth_speed = c.growth_speed;
        thinker->stem_length = 100.0f;
        plant(std::move(thinker));
        tick(*scene);
        EXPECT_EQ(log.count<msg::FlowerBloomed>(), c.blooms);
        ticks(*scene, 100);
        EXPECT_EQ(log.count<msg::FlowerBloomed>(), c.blooms);
        EXPECT_FLOAT_EQ(flower<FlowerThinker>().stem_size[1], c.height);
    }
}

TEST_F(FlowerTest, GrowingFlowerDrawsStemThenBlossomOnItsTop)
{
    auto thinker = std::make_unique<FlowerThinker>();
    // Growth 2 gives the full stem on the first tick, and bloom starts at 1, where the spring
    // rests, so the single tick below leaves the sizes easy to work out.
    thinker->growth = 2.0f;
    thinker->stem_length = 100.0f;
    thinker->stem_size = {40.0f, 0.0f};
    thinker->bloom = 1.0f;
    thinker->stem_color = {0.75f, 0.5f, 0.75f};
    thinker->head.petal_count = 8;
    thinker->head.scale = {3.0f, 3.0f};
    plant(std::move(thinker), 100.0, 200.0);
    tick(*scene);
    const auto records = draw();
    ASSERT_EQ(records.size(), 1u + 8u + 1u);
    const auto& stem = records.front();
    EXPECT_EQ(stem.tex_coords, quillow::sheet::stem);
    EXPECT_EQ(stem.transform_offset, (std::array{-0.5f, -0.8889f}));
    EXPECT_EQ(stem.color, (std::array{0.75f, 0.5f, 0.75f}));
    EXPECT_EQ(stem.transform_col1, (std::array{40.0f, 0.0f}));
    EXPECT_FLOAT_EQ(stem.transform_col2[1], 100.0f);
    EXPECT_EQ(stem.transform_col3, (std::array{100.0f, 200.0f}));
    // The head, drawn last, sits at 0.86 of the stem's height, sized bloom * width / 2 * scale.
    const auto& head = records.back();
    EXPECT_EQ(head.tex_coords, quillow::sheet::head);
    EXPECT_FLOAT_EQ(head.transform_col3[0], 100.0f);
    EXPECT_FLOAT_EQ(head.transform_col3[1], 200.0f - 86.0f);
    // The head may be turned, so its size is the length of the whole column, here 1 * 40 / 2 * 3 =
    // 60.
    EXPECT_NEAR(std::hypot(head.transform_col1[0], head.transform_col1[1]), 20.0f * 3.0f, 1e-3f);
}

TEST_F(FlowerTest, LiftoffFlowerTicksWithTheChargeLaunchesAndIgnoresLaterCharges)
{
    std::vector<Message> outbox;
    scene->add_thinker(std::make_unique<Sender>(outbox));
    auto thinker = std::make_unique<LiftoffFlowerThinker>(audio);
    thinker->stem_size = {120.0f, 0.0f};
    thinker->stem_length = 600.0f;
    // These head values differ from the 8 petals and zero wave expected later, which shows that
    // the flower replaces them itself.
    thinker->head.petal_count = 12;
    thinker->head.wave = 0.03f;
    thinker->head.wave_count = 4;
    plant(std::move(thinker), 0.0, 600.0);

    // Counts over the whole test, so later checks add to the earlier 3 instead of starting again.
    const auto charges = [&] { return std::ranges::count(audio.sounds, Slot::sound_charge); };
    // charge 0.5: pi / 0.1 ticks between sounds, so 3 sounds in 100 ticks.
    for (int k = 0; k < 100; ++k) {
        outbox.push_back(Message{msg::LiftoffCharge{0.5}});
        tick(*scene);
    }
    // At 0.1 a tick the flower turns by 10 in 100 ticks, and 10 / pi is about 3.18, so three
    // sounds are due.
    EXPECT_EQ(charges(), 3);
    // A reference into the scene, so the checks after later ticks read the current state.
    const auto& charged = flower<LiftoffFlowerThinker>();
    EXPECT_EQ(charged.head.petal_count, 8);
    EXPECT_EQ(charged.head.wave_count, 0);
    EXPECT_EQ(charged.head.wave, 0.0f);
    EXPECT_EQ(charged.head.spin, 0.1f);
    EXPECT_FLOAT_EQ(charged.stem_size[1], 600.0f);

    // A charge above pi per tick still sounds at most once a tick.
    for (int k = 0; k < 10; ++k) {
        outbox.push_back(Message{msg::LiftoffCharge{20.0}});
        tick(*scene);
    }
    EXPECT_EQ(charges(), 3 + 10);

    // Both go out in the same tick in this order, so the flower is already launched when the 0.3
    // arrives.
    outbox.push_back(Message{msg::Liftoff{}});
    outbox.push_back(Message{msg::LiftoffCharge{0.3}});
    tick(*scene);
    EXPECT_TRUE(charged.launched);
    // Charge 0.5 gave a speed of 0.1, so the last accepted charge of 20 gives 4; the 0.3 would
    // have made it 0.06.
    EXPECT_EQ(charged.charge_speed, 4.0) << "charges after the launch change nothing";
    // With the launch tick this makes n = 100. That first tick adds no lift, hence n - 1 in the
    // formula: -0.17 * 4950 = -841.5.
    for (int k = 0; k < 99; ++k) {
        outbox.push_back(Message{msg::LiftoffCharge{1.0}});
        tick(*scene);
    }
    EXPECT_EQ(charges(), 3 + 10);
    // Constant upward acceleration: lift after n launched ticks is -0.17 n (n - 1) / 2.
    EXPECT_NEAR(charged.lift, -0.17f * 100 * 99 / 2, 0.05f);

    const auto records = draw();
    ASSERT_EQ(records.size(), 1u + 8u + 1u);
    EXPECT_EQ(records.front().tex_coords, quillow::sheet::liftoff_stem);
    // The lift is added when drawing, on top of the entity's y of 600: 600 - 516 - 841.5 puts the
    // head at about -757.5.
    EXPECT_NEAR(records.back().transform_col3[1], 600.0f - 600.0f * 0.86f + charged.lift, 1e-2f);
}

}  // namespace
