// The loop's arithmetic with a fake clock and the end-of-frame scene switch.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <regex>
#include <utility>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/src/gameloop.hpp"
#include "tests/ostrel/panic_child.hpp"

namespace ostrel::gameloop {
namespace {

class FakeClock final : public Clock {
public:
    std::uint32_t ticks() override { return now; }
    void sleep(std::uint32_t milliseconds) override { now += milliseconds; }
    void wait_for_event(std::uint32_t milliseconds) override { now += milliseconds; }
    std::uint32_t now = 0;
};

constexpr double step_ms = 1000.0 / 60.0;

// Runs frames with a think step costing `think_ms` and a draw costing `draw_ms`, the clock moving
// one millisecond between frames, until the clock reaches `until`.
struct Harness {
    FakeClock clock;
    LoopTiming timing;
    std::ostringstream out;
    std::uint32_t think_ms = 0;
    std::uint32_t draw_ms = 0;
    std::uint32_t steps = 0;
    std::uint32_t draws = 0;
    bool shown = true;  // the window can be seen
    std::vector<std::uint32_t> step_times;
    FrameCalls calls{
        .think = [this] { step_times.push_back(clock.now), clock.now += think_ms, ++steps; },
        .draw = [this] { clock.now += draw_ms, ++draws; },
        .end_frame = [] { return false; },
        .shown = [this] { return shown; },
    };

    FrameResult frame()
    {
        const auto at = clock.now;
        const auto reports_before = count_reports();
        const auto result = run_frame(timing, clock, 60.0, calls, out);
        if (count_reports() > reports_before) report_times.push_back(at);
        clock.now += 1;
        return result;
    }
    std::size_t count_reports() const
    {
        const std::string text = out.str();
        std::size_t count = 0;
        for (auto at = text.find("Think FPS: "); at != std::string::npos; at = text.find("Think FPS: ", at + 1)) ++count;
        return count;
    }
    // The lines that say a backlog was dropped, and the time each names.
    std::vector<double> overloads() const
    {
        static const std::regex line(R"(Too much CPU work this frame, took (\d+\.\d) ms!)");
        std::vector<double> missed;
        for (const auto& l : lines()) {
            std::smatch m;
            if (l.starts_with("Too much")) {
                EXPECT_TRUE(std::regex_match(l, m, line)) << l;
                missed.push_back(std::stod(m[1]));
            }
        }
        return missed;
    }
    // Report times at least a second apart.
    void expect_reports_a_second_apart() const
    {
        for (std::size_t i = 1; i < report_times.size(); ++i) {
            EXPECT_GE(report_times[i] - report_times[i - 1], 1000u) << "report " << i;
        }
    }
    std::vector<std::uint32_t> report_times;  // the clock value of each frame that reported
    std::vector<std::string> lines() const
    {
        std::vector<std::string> all;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);) all.push_back(line);
        return all;
    }
    // Frames until the clock reaches `until`, resting between them as the game does.
    void run_until(std::uint32_t until)
    {
        while (clock.now < until) {
            frame();
            ++frames;
            if (shown) {
                clock.sleep(idle_time(timing, clock.now));
            } else {
                clock.wait_for_event(step_due_in(timing, clock.now));
            }
        }
    }
    int frames = 0;
};

// Slow frames, slow drawing on a software rasteriser among them, still run every step their time
// covers: the game keeps real time instead of turning to slow motion, and says nothing.
TEST(Loop, SlowFramesKeepSixtyStepsASecond)
{
    for (const std::uint32_t draw_ms : {100u, 250u, 300u, 400u}) {
        SCOPED_TRACE(draw_ms);
        Harness h;
        h.think_ms = 1;
        h.draw_ms = draw_ms;
        h.run_until(10'000);
        EXPECT_NEAR(h.steps, 600, 30);
        EXPECT_NEAR(h.draws, 10'000 / draw_ms, 10'000 / draw_ms / 5 + 1);
        EXPECT_TRUE(h.overloads().empty());
        // A report comes with the first frame a second after the last one.
        EXPECT_GE(h.report_times.size(), 10'000 / (1000 + draw_ms) - 1);
        h.expect_reports_a_second_apart();
        // The step times follow the clock: none lags real time by more than a frame.
        for (std::size_t i = 0; i < h.step_times.size(); i += 37) {
            EXPECT_NEAR(h.step_times[i], i * step_ms, draw_ms + 2 * step_ms) << "step " << i;
        }
    }
}

// Steps that cost more than their own time cannot keep up: the backlog grows to a stall and is
// dropped then, each time with a line naming at least half a second missed.
TEST(Loop, StepsSlowerThanRealTimeDropTheBacklogOncePastAStall)
{
    Harness h;
    h.think_ms = 20;
    h.run_until(10'000);
    EXPECT_NEAR(h.steps, 500, 10);  // as many as 20 ms steps allow
    const auto missed = h.overloads();
    ASSERT_FALSE(missed.empty());
    EXPECT_LT(missed.size(), 10u);
    for (const double ms : missed) {
        EXPECT_GE(ms, 500.0 - step_ms);
        EXPECT_LT(ms, 1000.0);
    }
    h.expect_reports_a_second_apart();
}

// After a stall (a suspended laptop, a debugger, a stopped process) the game drops the time it
// missed, says how much in one line, runs one step and draws at once, then goes on at its own
// pace; the rate reports start again a second later, without stale ones for the stalled seconds.
TEST(Loop, StallOfTenSecondsIsDroppedWithOneLineAndOneReport)
{
    for (const std::uint32_t think_ms : {0u, 1u}) {
        SCOPED_TRACE(think_ms);
        Harness h;
        h.think_ms = think_ms;
        h.run_until(1500);
        const auto reports_before = h.report_times.size();
        const auto steps_before = h.steps;
        h.clock.now += 10'000;
        const auto jump = h.clock.now;
        const auto result = h.frame();
        EXPECT_EQ(result.steps, 1u);
        EXPECT_TRUE(result.drawn);
        ASSERT_EQ(h.overloads().size(), 1u);
        EXPECT_NEAR(h.overloads()[0], 10'000.0, 2 * step_ms);

        h.run_until(jump + 1500);
        EXPECT_EQ(h.report_times.size(), reports_before + 1);
        EXPECT_GE(h.report_times.back(), jump + 1000);
        std::smatch m;
        const std::string last = h.lines().back();
        ASSERT_TRUE(std::regex_search(last, m, std::regex(R"(^Think FPS: (\d+) )"))) << last;
        EXPECT_NEAR(std::stoi(m[1]), 60, 2) << "the report counts the second after the stall only";

        h.run_until(jump + 3000);
        EXPECT_NEAR(h.steps - steps_before, 180, 2);
        EXPECT_EQ(h.overloads().size(), 1u);
        h.expect_reports_a_second_apart();
    }
}

// Minimised or hidden, the scene thinks exactly as before and nothing is drawn; the report says so.
// Shown again, the next step is drawn.
TEST(Loop, HiddenWindowThinksOnTimeWithoutDrawing)
{
    Harness shown;
    Harness hidden;
    shown.think_ms = hidden.think_ms = 1;
    shown.draw_ms = hidden.draw_ms = 5;
    shown.run_until(500);
    hidden.run_until(500);
    hidden.shown = false;
    const auto draws_before = hidden.draws;
    const int shown_frames = shown.frames;
    const int hidden_frames = hidden.frames;
    shown.run_until(3000);
    hidden.run_until(3000);
    EXPECT_EQ(hidden.draws, draws_before);
    // The steps keep their times, and the loop wakes about once per step.
    EXPECT_EQ(hidden.step_times, shown.step_times);
    EXPECT_LT((hidden.frames - hidden_frames) * 2, shown.frames - shown_frames);
    EXPECT_LE(hidden.frames - hidden_frames, 2 * 150);
    const std::regex hidden_report(R"(Think FPS: (\d+) \(avg \d+\.\d\d ms\)\t\tDraw FPS: 0 \(avg 0\.00 ms\))");
    std::smatch m;
    // The last report covers a second of the hidden window.
    const auto lines = hidden.lines();
    ASSERT_GE(lines.size(), 2u);
    ASSERT_TRUE(std::regex_match(lines.back(), m, hidden_report)) << lines.back();
    EXPECT_NEAR(std::stoi(m[1]), 60, 1);

    hidden.shown = true;
    while (hidden.frame().steps == 0) {
    }
    EXPECT_EQ(hidden.draws, draws_before + 1);
}

TEST(Loop, CheapSceneThinksAndDrawsSixtyTimesASecondAndReportsOnce)
{
    Harness h;
    std::uint32_t first_report_at = 0;
    while (h.clock.now < 2000) {
        const auto at = h.clock.now;
        const auto before = h.lines().size();
        h.frame();
        if (first_report_at == 0 && h.lines().size() > before) first_report_at = at;
    }
    // In the first frame from 1000 ms on that runs a step.
    EXPECT_GE(first_report_at, 1000u);
    EXPECT_LT(first_report_at, 1017u);
    const std::regex report(R"(Think FPS: (\d+) \(avg \d+\.\d\d ms\)\t\tDraw FPS: (\d+) \(avg \d+\.\d\d ms\))");
    int reports = 0;
    for (const auto& line : h.lines()) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, report)) << line;
        EXPECT_NEAR(std::stoi(m[1]), 60, 1);
        EXPECT_NEAR(std::stoi(m[2]), 60, 1);
        ++reports;
    }
    EXPECT_EQ(reports, 1);  // at 1000 ms; the next is due at 2000
    EXPECT_NEAR(h.steps, 120, 1);
}

TEST(Loop, IdleTimeWakesBeforeTheNextStepIsDueAndDueTimeOnIt)
{
    struct Case {
        double accumulator;
        std::uint32_t elapsed;
        std::uint32_t idle;
        std::uint32_t due;
    };
    // A step is due once the elapsed time exceeds -accumulator.
    for (const Case c : {Case{-10.3, 0, 9, 11}, Case{-16.6, 5, 10, 12}, Case{-2.5, 0, 1, 3}, Case{-1.5, 0, 0, 2},
                         Case{-5.0, 5, 0, 1}, Case{-5.0, 9, 0, 0}, Case{0.0, 0, 0, 1}, Case{3.0, 0, 0, 0}}) {
        LoopTiming timing;
        timing.last_time = 4'294'967'290u;  // the clock wraps
        timing.accumulator = c.accumulator;
        const std::uint32_t now = timing.last_time + c.elapsed;
        EXPECT_EQ(idle_time(timing, now), c.idle) << c.accumulator << " after " << c.elapsed << " ms";
        EXPECT_EQ(step_due_in(timing, now), c.due) << c.accumulator << " after " << c.elapsed << " ms";
    }
}

TEST(Loop, RestingBetweenStepsKeepsEveryStepOnTime)
{
    // The same loop spinning on the clock, and resting as the game does: the steps run at the same
    // clock values, with a small fraction of the frames.
    Harness spinning;
    Harness resting;
    spinning.think_ms = resting.think_ms = 1;
    spinning.draw_ms = resting.draw_ms = 3;
    int spinning_frames = 0;
    int resting_frames = 0;
    while (spinning.clock.now < 2000) {
        spinning.frame();
        ++spinning_frames;
    }
    while (resting.clock.now < 2000) {
        resting.frame();
        ++resting_frames;
        resting.clock.sleep(idle_time(resting.timing, resting.clock.now));
    }
    EXPECT_EQ(resting.step_times, spinning.step_times);
    EXPECT_EQ(resting.draws, spinning.draws);
    EXPECT_LT(resting_frames * 4, spinning_frames);
}

TEST(Loop, FrameWithoutStepDrawsNothingAndSwitchesNothing)
{
    Harness h;
    bool asked = false;
    h.calls.end_frame = [&] { return asked = true; };
    h.timing.accumulator = -5.0;
    h.timing.last_time = h.clock.now;
    const auto result = h.frame();
    EXPECT_EQ(result.steps, 0u);
    EXPECT_FALSE(result.drawn);
    EXPECT_FALSE(asked);
}

// A scene thinker that replaces the scene twice in one think step.
class SwitchTwiceThinker final : public scene::SceneThinker {
public:
    SwitchTwiceThinker(scene::Scene* first, scene::Scene* second) : first_(first), second_(second) {}
    void think(scene::Scene&, LoopContext& context) override
    {
        if (first_ == nullptr) return;
        context.switch_to(std::unique_ptr<scene::Scene>(std::exchange(first_, nullptr)));
        context.switch_to(std::unique_ptr<scene::Scene>(std::exchange(second_, nullptr)));
    }

private:
    scene::Scene* first_;
    scene::Scene* second_;
};

class Tracker final : public scene::SceneThinker {
public:
    explicit Tracker(bool& destroyed) : destroyed_(destroyed) {}
    ~Tracker() override { destroyed_ = true; }
    void think(scene::Scene&, LoopContext&) override {}

private:
    bool& destroyed_;
};

TEST(Loop, SceneSwitchesAtTheEndOfTheFrameToTheLastRequest)
{
    bool first_gone = false;
    bool old_gone = false;
    auto first = std::make_unique<scene::Scene>();
    first->add_thinker(std::make_unique<Tracker>(first_gone));
    auto second = std::make_unique<scene::Scene>();
    scene::Scene* second_raw = second.get();

    LoopContext context;
    auto current = std::make_unique<scene::Scene>();
    scene::Scene* old_raw = current.get();
    current->add_thinker(std::make_unique<SwitchTwiceThinker>(first.release(), second.release()));
    current->add_thinker(std::make_unique<Tracker>(old_gone));

    Harness h;
    h.clock.now = 100;  // a frame of several steps; the switch waits for its end
    scene::Scene* drawn = nullptr;
    h.calls.think = [&] { current->think(context); };
    h.calls.draw = [&] {
        drawn = current.get();
        h.clock.now += 7;
    };
    h.calls.end_frame = [&] { return switch_scenes(context, current); };
    h.frame();

    EXPECT_EQ(drawn, old_raw);  // the old scene's last frame is drawn before the switch
    EXPECT_EQ(current.get(), second_raw);
    EXPECT_FALSE(context.switch_requested());
    EXPECT_TRUE(first_gone);
    EXPECT_FALSE(old_gone);  // kept until the next request
    EXPECT_EQ(h.timing.last_time, 107u);  // time before the switch is not charged to the new scene
}

// The scene that was current lives on after the switch and goes with the next request; a
// request without a scene is a fatal error.
TEST(Loop, TheOldSceneGoesWithTheNextRequest)
{
    bool old_gone = false;
    LoopContext context;
    auto current = std::make_unique<scene::Scene>();
    current->add_thinker(std::make_unique<Tracker>(old_gone));
    context.switch_to(std::make_unique<scene::Scene>());
    ASSERT_TRUE(switch_scenes(context, current));
    EXPECT_FALSE(old_gone);
    EXPECT_FALSE(switch_scenes(context, current)) << "one request, one switch";
    context.switch_to(std::make_unique<scene::Scene>());
    EXPECT_TRUE(old_gone);

    const auto failed = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; };
    EXPECT_EXIT_WITHOUT_BOX(context.switch_to(nullptr), failed, "A scene switch needs a scene to switch to");
}

}  // namespace
}  // namespace ostrel::gameloop
