/*
 * Runs the title card and the end card tick by tick and checks when they appear, when the title
 * ends the scene and what both draw. The title sits in a real scene next to a fade thinker, so its
 * ending shows in that thinker's fading_out flag and in the fades the fixture's audio records. The
 * end card is called directly with an otherwise unused scene. Both cards count their own ticks, so
 * each test has to run the exact number before a threshold and then step across it.
 */
#include "quillow/src/entities/cards.hpp"

#include <gtest/gtest.h>

#include "ostrel/src/renderer/batch.hpp"
#include "quillow/sheet/regions.hpp"
#include "quillow/src/scenes/fadethinker.hpp"
#include "tests/quillow/support/game_fixture.hpp"

namespace {

using quillow::entities::end::End;
using quillow::entities::title::Title;
using quillow::scenes::fadethinker::FadeThinker;
using quillow::testing::entity_thinker;
using quillow::testing::scene_thinker;

// The intro's ending in miniature: the title card and the intro's fade thinker.
class TitleCard : public quillow::testing::GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        scene.add_thinker(std::make_unique<FadeThinker>(1, true, audio));
        ostrel::entity::Entity card;
        card.add_thinker(std::make_unique<Title>());
        scene.add_entity(std::move(card));
    }
    const Title& title() const { return entity_thinker<Title>(scene.entity(0)); }
    // Both accessors go by index, so SetUp must keep the card as the first entity and the fade
    // thinker as the first scene thinker. The entity joins on the first tick, so title() needs at
    // least one tick before it.
    bool ending() const { return scene_thinker<FadeThinker>(scene, 0).fading_out; }

    ostrel::scene::Scene scene;
};

TEST_F(TitleCard, IgnoresPressesBeforeTick600AndEndsOnAPressAt600)
{
    ticks(scene, 597);
    press(scene);  // ticks 598 (down) and 599
    EXPECT_EQ(title().ticks, 599u);
    EXPECT_FALSE(ending());
    EXPECT_EQ(title().alpha, 0.0f);

    // The key is set by hand because press() runs two ticks, and alpha has to be read after
    // exactly one step of 0.002.
    keyboard[interact_key] = 1;
    tick(scene);  // tick 600
    EXPECT_FLOAT_EQ(title().alpha, 0.002f);
    EXPECT_TRUE(ending());
    EXPECT_EQ(audio.fades, std::vector<int>{1667});
}

TEST_F(TitleCard, AKeyHeldFromTheStartDoesNotEndIt)
{
    // Only a fresh press counts: the key is already down when tick 600 comes, so it has to be
    // released for a tick before press() can end the card. Alpha still rises meanwhile, 101 steps
    // of 0.002 giving 0.202.
    keyboard[interact_key] = 1;
    ticks(scene, 700);
    EXPECT_FALSE(ending());
    EXPECT_NEAR(title().alpha, 0.202f, 1e-4f);  // ticks 600 to 700
    keyboard[interact_key] = 0;
    tick(scene);
    press(scene);
    EXPECT_TRUE(ending());
}

// From tick 7200 the card ends the scene on every tick; the music fade is asked for once.
TEST_F(TitleCard, EndsByItselfAtTick7200WithOneMusicFade)
{
    // By now 6600 steps of 0.002 would add up to 13.2, so an alpha of 1 also shows the cap.
    ticks(scene, 7199);
    EXPECT_FALSE(ending());
    EXPECT_FLOAT_EQ(title().alpha, 1.0f);
    tick(scene);
    EXPECT_TRUE(ending());
    ticks(scene, 150);  // past the fade-out, so the next scene is being built on every tick
    EXPECT_TRUE(context.switch_requested());
    EXPECT_EQ(audio.fades, std::vector<int>{1667});
}

TEST_F(TitleCard, DrawsFixedToTheScreenOnceVisible)
{
    ostrel::renderer::RecordingSink sink;
    ostrel::renderer::RendererState state(sink);
    state.set_base_transform(ostrel::math::scale(ostrel::math::Mat3(1.0f), {0.5f, 0.25f}));
    // A scene view that must not move the card.
    ostrel::math::Mat3 view = ostrel::math::translate(ostrel::math::Mat3(1.0f), {999.0f, 999.0f});
    ostrel::entity::Entity entity;
    // Neither this position nor the view may reach the record: x stays 640 * 0.5 = 320 and y 428 *
    // 0.25 = 107.
    entity.x = 500.0;
    Title card;
    card.draw(entity, state, view);
    state.flush_buffers();
    EXPECT_TRUE(sink.batches.empty());

    card.alpha = 0.25f;
    card.draw(entity, state, view);
    state.flush_buffers();
    ASSERT_EQ(sink.batches.size(), 1u);
    const auto& r = sink.batches[0].records.at(0);
    EXPECT_FLOAT_EQ(r.transform_col1[0], 400.0f);  // 800 wide at half scale
    EXPECT_FLOAT_EQ(r.transform_col2[1], 75.0f);   // 300 high at quarter scale
    EXPECT_FLOAT_EQ(r.transform_col3[0], 320.0f);  // anchor (640, 428)
    EXPECT_FLOAT_EQ(r.transform_col3[1], 107.0f);
    EXPECT_EQ(r.tex_coords, quillow::sheet::title);
    EXPECT_FLOAT_EQ(r.alpha, 0.25f);
}

TEST_F(TitleCard, EndCardFadesInFromTick7320AndStays)
{
    ostrel::scene::Scene space;
    ostrel::entity::Entity entity;
    End card;
    for (int i = 0; i < 7319; ++i) card.think(entity, space, context);
    EXPECT_EQ(card.alpha, 0.0f);
    card.think(entity, space, context);
    EXPECT_FLOAT_EQ(card.alpha, 0.001f);
    // Uncapped, 1101 steps of 0.001 would pass 1, so the exact 1.0 shows that alpha stops there.
    for (int i = 0; i < 1100; ++i) card.think(entity, space, context);
    EXPECT_EQ(card.alpha, 1.0f);
    EXPECT_EQ(space.queued_message_count(), 0u);

    const auto batches = quillow::testing::draw_thinker(card, entity);
    ASSERT_EQ(batches.size(), 1u);
    const auto& r = batches[0].records.at(0);
    EXPECT_FLOAT_EQ(r.transform_col1[0], 900.0f);
    EXPECT_FLOAT_EQ(r.transform_col3[1], 580.0f);
    EXPECT_EQ(r.tex_coords, quillow::sheet::end);
}

}  // namespace
