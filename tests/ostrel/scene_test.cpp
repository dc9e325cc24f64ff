// Think, delivery and draw orders of scenes and entities, entity joining and removal, and the
// re-entrancy guards, observed through thinkers that record every call.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ostrel/src/entity.hpp"
#include "ostrel/src/gameloop.hpp"
#include "ostrel/src/guard.hpp"
#include "ostrel/src/renderer/batch.hpp"
#include "ostrel/src/scene.hpp"
#include "tests/ostrel/panic_child.hpp"

namespace {

using ostrel::entity::Entity;
using ostrel::entity::EntityThinker;
using ostrel::entity::Message;
using ostrel::gameloop::LoopContext;
using ostrel::math::Mat3;
using ostrel::renderer::RendererState;
using ostrel::scene::Scene;
using ostrel::scene::SceneThinker;

using Log = std::vector<std::string>;

// The payload that `note()` puts into a message. Its one-letter tag ends up in the log as "S1 got
// A", so the order of messages can be read straight off the expected lists.
struct Note {
    char tag;
};

Message note(char tag)
{
    // The Note converts to a Message on return. Both probe types read messages back with
    // `as<Note>()` without checking what is inside, so messages sent to them in these tests are
    // made here.
    return Note{tag};
}

// Reads only the x scale, which is enough because the one hook that changes a transform scales
// both axes alike. Default stream formatting prints 1.0f as "1" and 2.0f as "2", which is where
// "draw 1" in the expected logs comes from.
std::string scale_of(const Mat3& transform)
{
    std::ostringstream out;
    out << transform[0][0];
    return out.str();
}

// Draw calls never reach the sink: the thinkers here only record.
class NullSink final : public ostrel::renderer::InstanceSink {
public:
    ostrel::renderer::SpriteInstance* begin_batch() override { return nullptr; }
    void submit(std::uint32_t, bool, float, const ostrel::renderer::PictureFits*) override {}
};

// Logs a line for each callback and then runs the matching hook if the test has set one. The line
// comes first, so whatever a hook sets off appears after the callback that caused it. Hooks start
// out empty, and calling an empty std::function throws, hence the check before each call.
class SceneProbe final : public SceneThinker {
public:
    SceneProbe(std::string name, Log& log) : name(std::move(name)), log(&log) {}
    // This writes to the log during destruction, so the Probes that owns the log has to outlive
    // the scene or entity that owns this thinker. The tests keep Probes in the fixture, or declare
    // it ahead of the scene.
    ~SceneProbe() override { log->push_back(name + " gone"); }

    void think(Scene& scene, LoopContext& context) override
    {
        log->push_back(name + " think");
        if (on_think) on_think(scene, context);
    }
    void draw(Scene& scene, RendererState& state, Mat3& transform) override
    {
        // The scale is recorded before the hook runs, so a hook that changes the transform shows
        // up only in the lines of later draws, not in its own.
        log->push_back(name + " draw " + scale_of(transform));
        if (on_draw) on_draw(scene, state, transform);
    }
    void post_draw(Scene& scene, RendererState& state, Mat3& transform) override
    {
        log->push_back(name + " post_draw " + scale_of(transform));
        if (on_post_draw) on_post_draw(scene, state, transform);
    }
    void handle_message(const Message& message, Scene& scene, LoopContext& context) override
    {
        // The tag is a char, so it is appended as a letter and not as a number.
        log->push_back(name + " got " + message.as<Note>().tag);
        if (on_message) on_message(message, scene, context);
    }

    std::string name;
    Log* log;
    std::function<void(Scene&, LoopContext&)> on_think;
    std::function<void(Scene&, RendererState&, Mat3&)> on_draw;
    std::function<void(Scene&, RendererState&, Mat3&)> on_post_draw;
    std::function<void(const Message&, Scene&, LoopContext&)> on_message;
};

// The counterpart of SceneProbe for thinkers owned by an entity, with the same rule of logging
// before the hook. Its hooks also receive the entity, so a test can change position or set
// `destroyed` from inside a callback. There is no post_draw here, which is why only scene probes
// log one.
class EntityProbe final : public EntityThinker {
public:
    EntityProbe(std::string name, Log& log) : name(std::move(name)), log(&log) {}
    ~EntityProbe() override { log->push_back(name + " gone"); }

    void think(Entity& entity, Scene& scene, LoopContext& context) override
    {
        log->push_back(name + " think");
        if (on_think) on_think(entity, scene, context);
    }
    void draw(Entity& entity, RendererState& state, Mat3& transform) override
    {
        log->push_back(name + " draw " + scale_of(transform));
        if (on_draw) on_draw(entity, state, transform);
    }
    void handle_message(const Message& message, Entity& entity, Scene& scene, LoopContext& context) override
    {
        log->push_back(name + " got " + message.as<Note>().tag);
        if (on_message) on_message(message, entity, scene, context);
    }

    std::string name;
    Log* log;
    std::function<void(Entity&, Scene&, LoopContext&)> on_think;
    std::function<void(Entity&, RendererState&, Mat3&)> on_draw;
    std::function<void(const Message&, Entity&, Scene&, LoopContext&)> on_message;
};

// Hands out probes and keeps a pointer to each, so a test can set hooks after adding them.
struct Probes {
    // Probes hold the address of this vector, so a Probes object must stay where it is while
    // thinkers made from it are alive.
    Log log;

    SceneProbe& add_scene_probe(Scene& scene, const std::string& name)
    {
        auto probe = std::make_unique<SceneProbe>(name, log);
        // Taken before the move, because `probe` is null afterwards. Moving the unique_ptr hands
        // over ownership without moving the object, so the reference stays good for as long as the
        // thinker lives, and callers can chain `.on_think = ...` onto the result.
        SceneProbe& kept = *probe;
        scene.add_thinker(std::move(probe));
        return kept;
    }
    // Hooks may be set before the entity itself is moved into a scene, as several tests do: they
    // live in the heap-allocated probe, not in the Entity.
    EntityProbe& add_entity_probe(Entity& entity, const std::string& name)
    {
        auto probe = std::make_unique<EntityProbe>(name, log);
        EntityProbe& kept = *probe;
        entity.add_thinker(std::move(probe));
        return kept;
    }
    // An entity at x = `x` with one probe per name.
    Entity entity(double x, std::initializer_list<std::string> names)
    {
        Entity made;
        made.x = x;
        for (const auto& name : names) add_entity_probe(made, name);
        return made;
    }
    Log take()
    {
        Log taken;
        // Swapping empties the log but leaves the vector object in place, as the probes' pointers
        // to it require. Each check therefore sees only the lines written since the previous
        // take().
        taken.swap(log);
        return taken;
    }
};

class SceneTest : public testing::Test {
protected:
    void draw(Scene& scene, Mat3 transform = Mat3(1.0f)) { scene.draw(state, transform); }

    // Must stay above `state`: members are constructed in declaration order, and `state` is built
    // from the sink.
    NullSink sink;
    RendererState state{sink};
    LoopContext context;
    Probes probes;
};

TEST_F(SceneTest, EmptySceneThinksAndDrawsWithoutEffect)
{
    Scene scene;
    scene.think(context);
    draw(scene);
    // Thinking again after a think and a draw also shows that both calls released their guards.
    // Had either left the scene marked as busy, this call would end in the recursion panic that
    // the conflict table below provokes.
    scene.think(context);
    EXPECT_EQ(scene.entity_count(), 0u);
    EXPECT_EQ(scene.waiting_entity_count(), 0u);
    EXPECT_EQ(scene.queued_message_count(), 0u);
    EXPECT_FALSE(context.switch_requested());
}

// Messages sent by scene thinkers are handed out before the entities think, and messages sent by
// entities after they have thought, all within one step.
TEST_F(SceneTest, MessagesReachSceneThinkersThenEntitiesMessageByMessage)
{
    Scene scene;
    int step = 0;
    probes.add_scene_probe(scene, "S1").on_think = [&](Scene& s, LoopContext&) {
        // The hook captures `step` by reference, so the test switches the broadcasts on for one
        // step only. That keeps step 2 silent, and a message delivered twice would stand out
        // there.
        if (step == 1) {
            s.broadcast_message(note('A'));
            s.broadcast_message(note('B'));
        }
    };
    probes.add_scene_probe(scene, "S2");
    scene.add_entity(probes.entity(0, {"E1a", "E1b"}));
    Entity second = probes.entity(0, {});
    probes.add_entity_probe(second, "E2").on_think = [&](Entity&, Scene& s, LoopContext&) {
        if (step == 1) s.broadcast_message(note('C'));
    };
    scene.add_entity(std::move(second));

    step = 1;
    scene.think(context);
    // A and B both pass through S1 and S2 before any entity sees A. Within each group A reaches
    // everyone before B does. C is sent while E2 thinks, so it gets a delivery round of its own
    // after the last think, again with scene thinkers first.
    EXPECT_EQ(probes.take(), (Log{"S1 think", "S2 think",
                                  "S1 got A", "S2 got A", "S1 got B", "S2 got B",
                                  "E1a got A", "E1b got A", "E2 got A", "E1a got B", "E1b got B", "E2 got B",
                                  "E1a think", "E1b think", "E2 think",
                                  "S1 got C", "S2 got C", "E1a got C", "E1b got C", "E2 got C"}));
    EXPECT_EQ(scene.queued_message_count(), 0u);

    // Every message was delivered exactly once.
    step = 2;
    scene.think(context);
    EXPECT_EQ(probes.take(), (Log{"S1 think", "S2 think", "E1a think", "E1b think", "E2 think"}));
}

// Four entities are added from four different places in one step: a scene think, a message
// handler, an entity think and a draw. Their x values 1 to 4 follow the order of adding.
TEST_F(SceneTest, EntitiesAddedDuringAStepJoinAtTheNextInTheOrderAdded)
{
    Scene scene;
    int step = 0;
    SceneProbe& adder = probes.add_scene_probe(scene, "S");
    adder.on_think = [&](Scene& s, LoopContext&) {
        if (step == 1) {
            // L1 is added before A is sent, yet A does not reach it: it is still waiting when this
            // step's messages go out.
            s.add_entity(probes.entity(1, {"L1"}));
            s.broadcast_message(note('A'));
        }
        if (step == 2) s.broadcast_message(note('B'));
    };
    adder.on_message = [&](const Message& message, Scene& s, LoopContext&) {
        // Without the tag check, the B of step 2 would add a second L2 and spoil the counts.
        if (message.as<Note>().tag == 'A') s.add_entity(probes.entity(2, {"L2"}));
    };
    Entity early = probes.entity(0, {});
    probes.add_entity_probe(early, "E").on_think = [&](Entity&, Scene& s, LoopContext&) {
        if (step == 1) s.add_entity(probes.entity(3, {"L3"}));
    };
    scene.add_entity(std::move(early));
    // Adding from draw is allowed too; it joins like any other.
    adder.on_draw = [&](Scene& s, RendererState&, Mat3&) {
        if (step == 1) s.add_entity(probes.entity(4, {"L4"}));
    };

    step = 1;
    scene.think(context);
    draw(scene);
    EXPECT_EQ(probes.take(), (Log{"S think", "S got A", "E got A", "E think", "S draw 1", "E draw 1", "S post_draw 1"}));
    // Only E has joined so far, and the four newcomers are counted separately as waiting. None of
    // them has a line in the log above, not even a draw.
    EXPECT_EQ(scene.entity_count(), 1u);
    EXPECT_EQ(scene.waiting_entity_count(), 4u);

    step = 2;
    scene.think(context);
    draw(scene);
    // The newcomers already receive B, which S sends at the start of this same step, so joining
    // happens before the first delivery to entities.
    EXPECT_EQ(probes.take(), (Log{"S think", "S got B", "E got B", "L1 got B", "L2 got B", "L3 got B", "L4 got B",
                                  "E think", "L1 think", "L2 think", "L3 think", "L4 think",
                                  "S draw 1", "E draw 1", "L1 draw 1", "L2 draw 1", "L3 draw 1", "L4 draw 1",
                                  "S post_draw 1"}));
    ASSERT_EQ(scene.entity_count(), 5u);
    // E was given x = 0 and the newcomers 1 to 4, so an entity's x equals its index exactly when
    // the order of adding was kept.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(scene.entity(i).x, static_cast<double>(i));
    EXPECT_EQ(scene.waiting_entity_count(), 0u);
}

// Setting `destroyed` only marks an entity. D marks itself, K2 thinks after it and sends A, and D
// still receives A before it is dropped.
TEST_F(SceneTest, DestroyedEntityGetsTheStepsLastMessagesThenGoesKeepingTheOrder)
{
    Scene scene;
    int step = 0;
    scene.add_entity(probes.entity(1, {"K1"}));
    Entity doomed = probes.entity(2, {});
    probes.add_entity_probe(doomed, "D").on_think = [&](Entity& self, Scene&, LoopContext&) {
        if (step == 1) self.destroyed = true;
    };
    scene.add_entity(std::move(doomed));
    Entity sender = probes.entity(3, {});
    probes.add_entity_probe(sender, "K2").on_think = [&](Entity&, Scene& s, LoopContext&) {
        if (step == 1) s.broadcast_message(note('A'));
    };
    scene.add_entity(std::move(sender));

    step = 1;
    scene.think(context);
    // "D gone" comes last and before any draw, so the removal happens inside the same think()
    // call, after the final delivery.
    EXPECT_EQ(probes.take(), (Log{"K1 think", "D think", "K2 think", "K1 got A", "D got A", "K2 got A", "D gone"}));
    ASSERT_EQ(scene.entity_count(), 2u);
    EXPECT_EQ(scene.entity(0).x, 1.0);
    EXPECT_EQ(scene.entity(1).x, 3.0);

    draw(scene);
    EXPECT_EQ(probes.take(), (Log{"K1 draw 1", "K2 draw 1"}));
}

// A thinker can change the transform for everything drawn after it in the frame, including the
// post_draw calls, but the change does not carry over to the next frame.
TEST_F(SceneTest, OneTransformIsSharedByAllDrawsOfAFrame)
{
    Scene scene;
    int frame = 0;
    probes.add_scene_probe(scene, "S1").on_draw = [&](Scene&, RendererState&, Mat3& transform) {
        if (frame == 1) transform = ostrel::math::scale(transform, ostrel::math::Vec2(2.0f, 2.0f));
    };
    probes.add_scene_probe(scene, "S2");
    scene.add_entity(probes.entity(0, {"E1a", "E1b"}));
    scene.add_entity(probes.entity(0, {"E2"}));
    // Entities join only when the scene thinks, so without this step the draws below would have
    // none to show. The lines it logs are then thrown away.
    scene.think(context);
    probes.take();

    frame = 1;
    draw(scene);
    // S1 logs 1 because it records the scale before its hook doubles it. S2, the entities and both
    // post_draws then see 2.
    EXPECT_EQ(probes.take(), (Log{"S1 draw 1", "S2 draw 2", "E1a draw 2", "E1b draw 2", "E2 draw 2",
                                  "S1 post_draw 2", "S2 post_draw 2"}));
    frame = 2;
    draw(scene);
    // The hook does nothing in this frame, and the scale is back at 1 since draw() starts from a
    // new identity matrix.
    EXPECT_EQ(probes.take(), (Log{"S1 draw 1", "S2 draw 1", "E1a draw 1", "E1b draw 1", "E2 draw 1",
                                  "S1 post_draw 1", "S2 post_draw 1"}));
}

// Thinkers may hold on to a pointer to their entity between steps, so joining and removal must not
// relocate it.
TEST_F(SceneTest, EntityKeepsItsAddressWhileOthersJoinAndLeave)
{
    Scene scene;
    std::vector<const Entity*> seen;
    Entity watched = probes.entity(0, {});
    probes.add_entity_probe(watched, "W").on_think = [&](Entity& self, Scene&, LoopContext&) { seen.push_back(&self); };
    // An entity without thinkers takes index 0, so the watched one sits at index 1, not at the
    // front.
    scene.add_entity(probes.entity(0, {}));
    scene.add_entity(std::move(watched));
    scene.think(context);
    for (int i = 0; i < 200; ++i) {
        Entity filler;
        // Even numbers are marked as destroyed, so 100 of the 200 fillers go again and 100 stay.
        // That mixes growth and removal behind the watched entity.
        filler.destroyed = i % 2 == 0;
        scene.add_entity(std::move(filler));
    }
    scene.think(context);
    scene.think(context);
    // One address for each of the three steps: before the fillers, while they join, and after.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[1], seen[2]);
    EXPECT_EQ(&scene.entity(1), seen[0]);
}

// The second thinker reads x = 5 because the first has already added 5 to the same Entity object,
// not to a copy. The scene is passed along as an argument and never owns this entity.
TEST_F(SceneTest, ThinkersOfOneEntityShareItInOrder)
{
    // An entity held by value, outside any scene, as a group keeps its members.
    Scene scene;
    Entity entity;
    probes.add_entity_probe(entity, "first").on_think = [](Entity& self, Scene&, LoopContext&) { self.x += 5.0; };
    double seen_x = 0.0;
    probes.add_entity_probe(entity, "second").on_think = [&](Entity& self, Scene&, LoopContext&) { seen_x = self.x; };
    entity.think(scene, context);
    Mat3 transform(1.0f);
    entity.draw(state, transform);
    EXPECT_EQ(seen_x, 5.0);
    EXPECT_EQ(probes.take(), (Log{"first think", "second think", "first draw 1", "second draw 1"}));
}

// Broadcasting while no think is running only queues the message. The next think() delivers it
// first, ahead of "S think".
TEST_F(SceneTest, MessageQueuedOutsideThinkIsDeliveredBeforeTheNextThink)
{
    Scene scene;
    probes.add_scene_probe(scene, "S").on_draw = [](Scene& s, RendererState&, Mat3&) { s.broadcast_message(note('D')); };
    // E has not joined when B is sent just below, but it still receives B: the first think() lets
    // it join before handing out what is queued.
    scene.add_entity(probes.entity(0, {"E"}));
    // Sent while the scene is being built.
    scene.broadcast_message(note('B'));

    scene.think(context);
    EXPECT_EQ(probes.take(), (Log{"S got B", "E got B", "S think", "E think"}));
    draw(scene);
    probes.take();
    scene.think(context);
    EXPECT_EQ(probes.take(), (Log{"S got D", "E got D", "S think", "E think"}));
}

// The inner block ends the scene's life while the fixture's probes live on, so the destructor
// lines can be read afterwards.
TEST_F(SceneTest, DestroyingASceneDropsThinkersInOrderThenEntities)
{
    {
        Scene scene;
        probes.add_scene_probe(scene, "S1");
        probes.add_scene_probe(scene, "S2");
        scene.add_entity(probes.entity(0, {"E1a", "E1b"}));
        scene.think(context);
        // Added after the only think(), so W is still waiting when the scene goes. It is dropped
        // after the entities that have joined.
        scene.add_entity(probes.entity(0, {"W"}));
        probes.take();
    }
    EXPECT_EQ(probes.take(), (Log{"S1 gone", "S2 gone", "E1a gone", "E1b gone", "W gone"}));
}

// Every re-entrant use ends the program through the panic hook with the conflict's own text,
// reported at the place in the engine that found it.
struct Conflict {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores, and no two rows may share it.
    const char* name;
    // Sets up one hook that calls back into an object already in use, then triggers it. It is
    // expected not to return.
    std::function<void(Probes&, Scene&, LoopContext&, RendererState&)> run;
    std::string reason;
    std::string file;
};

// GoogleTest finds this by argument-dependent lookup and shows a row by its name; otherwise it
// would print the struct as raw bytes.
void PrintTo(const Conflict& conflict, std::ostream* out)
{
    *out << conflict.name;
}

// Has to be defined before the table: objects in one source file are initialised from top to
// bottom, and the rows copy this string.
const std::string generic{ostrel::reentrancy_failure};

// The rows with their own text are nested think, draw and delivery calls. Those that expect
// `generic` add a thinker while the thinkers are being run, or broadcast while a message is being
// handled.
const Conflict conflicts[] = {
    {"SceneThinkInsideThink",
     [](Probes& p, Scene& scene, LoopContext& context, RendererState&) {
         p.add_scene_probe(scene, "S").on_think = [](Scene& s, LoopContext& c) { s.think(c); };
         scene.think(context);
     },
     "Scenes may not think() recursively!", "ostrel/src/scene.cpp"},
    {"SceneThinkInsideDraw",
     [](Probes& p, Scene& scene, LoopContext& context, RendererState& state) {
         // The text names the call that was refused, not the one in progress, so thinking from a
         // draw reports think(). The context is captured because draw hooks are not given one.
         p.add_scene_probe(scene, "S").on_draw = [&](Scene& s, RendererState&, Mat3&) { s.think(context); };
         scene.draw(state, Mat3(1.0f));
     },
     "Scenes may not think() recursively!", "ostrel/src/scene.cpp"},
    {"SceneDrawInsideDraw",
     [](Probes& p, Scene& scene, LoopContext&, RendererState& state) {
         // Nested from post_draw on purpose: the draw still counts as running until the last
         // post_draw has returned.
         p.add_scene_probe(scene, "S").on_post_draw = [](Scene& s, RendererState& st, Mat3& t) { s.draw(st, t); };
         scene.draw(state, Mat3(1.0f));
     },
     "Scenes may not draw() recursively!", "ostrel/src/scene.cpp"},
    {"EntityThinkInsideThink",
     [](Probes& p, Scene& scene, LoopContext& context, RendererState&) {
         Entity entity;
         p.add_entity_probe(entity, "E").on_think = [](Entity& e, Scene& s, LoopContext& c) { e.think(s, c); };
         scene.add_entity(std::move(entity));
         scene.think(context);
     },
     "Entities may not think() recursively!", "ostrel/src/entity.cpp"},
    {"EntityDrawInsideDraw",
     [](Probes& p, Scene& scene, LoopContext& context, RendererState& state) {
         Entity entity;
         p.add_entity_probe(entity, "E").on_draw = [](Entity& e, RendererState& st, Mat3& t) { e.draw(st, t); };
         scene.add_entity(std::move(entity));
         // The entity has to join first. Without this think() the draw would skip it, its hook
         // would not run, and no panic would follow.
         scene.think(context);
         scene.draw(state, Mat3(1.0f));
     },
     "Entities may not draw() recursively!", "ostrel/src/entity.cpp"},
    {"EntityDeliveryInsideDelivery",
     [](Probes& p, Scene& scene, LoopContext& context, RendererState&) {
         Entity entity;
         p.add_entity_probe(entity, "E").on_message = [](const Message& m, Entity& e, Scene& s, LoopContext& c) {
             e.deliver_message(m, s, c);
         };
         scene.add_entity(std::move(entity));
         // The entity's message hook needs something to react to, so a scene thinker supplies the
         // message.
         p.add_scene_probe(scene, "S").on_think = [](Scene& s, LoopContext&) { s.broadcast_message(note('A')); };
         scene.think(context);
     },
     "Entities may not perform recursive processing!", "ostrel/src/entity.cpp"},
    {"EntityThinkInsideDelivery",
     [](Probes& p, Scene& scene, LoopContext& context, RendererState&) {
         Entity entity;
         p.add_entity_probe(entity, "E").on_message = [](const Message&, Entity& e, Scene& s, LoopContext& c) {
             // Delivery and thinking exclude each other on one entity, and as with scenes the text
             // names the refused call.
             e.think(s, c);
         };
         scene.add_entity(std::move(entity));
         p.add_scene_probe(scene, "S").on_think = [](Scene& s, LoopContext&) { s.broadcast_message(note('A')); };
         scene.think(context);
     },
     "Entities may not think() recursively!", "ostrel/src/entity.cpp"},
    {"AddSceneThinkerWhileThinking",
     [](Probes& p, Scene& scene, LoopContext& context, RendererState&) {
         // Adding an entity at this point is allowed, since it waits for the next step. Adding a
         // scene thinker is refused.
         p.add_scene_probe(scene, "S").on_think = [&p](Scene& s, LoopContext&) { p.add_scene_probe(s, "late"); };
         scene.think(context);
     },
     generic, "ostrel/src/scene.cpp"},
    {"AddSceneThinkerWhileDrawing",
     [](Probes& p, Scene& scene, LoopContext&, RendererState& state) {
         p.add_scene_probe(scene, "S").on_post_draw = [&p](Scene& s, RendererState&, Mat3&) { p.add_scene_probe(s, "late"); };
         scene.draw(state, Mat3(1.0f));
     },
     generic, "ostrel/src/scene.cpp"},
    {"BroadcastFromHandleMessage",
     [](Probes& p, Scene& scene, LoopContext& context, RendererState&) {
         SceneProbe& probe = p.add_scene_probe(scene, "S");
         probe.on_think = [](Scene& s, LoopContext&) { s.broadcast_message(note('A')); };
         // A broadcast is accepted from think and from draw, but not while a message is being
         // handled.
         probe.on_message = [](const Message&, Scene& s, LoopContext&) { s.broadcast_message(note('B')); };
         scene.think(context);
     },
     generic, "ostrel/src/scene.cpp"},
    {"AddEntityThinkerWhileThinking",
     [](Probes& p, Scene& scene, LoopContext& context, RendererState&) {
         Entity entity;
         p.add_entity_probe(entity, "E").on_think = [&p](Entity& e, Scene&, LoopContext&) { p.add_entity_probe(e, "late"); };
         scene.add_entity(std::move(entity));
         scene.think(context);
     },
     generic, "ostrel/src/entity.cpp"},
};

// Does not derive from SceneTest: the objects a conflict needs are created inside the exit test's
// own block.
class GuardConflictTest : public testing::TestWithParam<Conflict> {};

TEST_P(GuardConflictTest, EndsWithItsPanicReport)
{
    // A conflict that goes unnoticed lets `run` return, and the block then exits with 0 instead of
    // the expected 1, so the test fails. `std::_Exit` ends the process without running destructors
    // or exit handlers. The probes are declared before the scene here too, because thinkers log as
    // they are destroyed.
    const Conflict& conflict = GetParam();
    EXPECT_EXIT_WITHOUT_BOX(
        {
            ostrel::failure::install_panic_hook();
            Probes probes;
            NullSink sink;
            RendererState state{sink};
            LoopContext context;
            Scene scene;
            conflict.run(probes, scene, context, state);
            std::_Exit(0);
        },
        testing::ExitedWithCode(1), ostrel::test::panic_report(conflict.file, conflict.reason));
}

INSTANTIATE_TEST_SUITE_P(Guards, GuardConflictTest, testing::ValuesIn(conflicts),
                         [](const testing::TestParamInfo<Conflict>& info) { return std::string(info.param.name); });

}  // namespace
