#pragma once
// A scene thinker that only listens: it records the kind of every message delivered in its scene,
// with the number of the think step it arrived in.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ostrel/src/scene.hpp"
#include "quillow/src/messages.hpp"

namespace quillow::testing {

// The kind of a message, as the position of `T` among the message kinds.
template <class T>
inline constexpr std::size_t kind_of = messages::Message(T{}).index();

struct MessageLog {
    struct Entry {
        std::uint64_t tick;
        std::size_t kind;
    };
    std::vector<Entry> entries;
    std::uint64_t tick = 0;  // the step being run, counted from 1

    template <class T>
    [[nodiscard]] std::size_t count() const
    {
        std::size_t n = 0;
        for (const auto& entry : entries) n += entry.kind == kind_of<T> ? 1 : 0;
        return n;
    }
    // The step of the first message of kind `T`, or 0 when none came.
    template <class T>
    [[nodiscard]] std::uint64_t first() const
    {
        for (const auto& entry : entries) {
            if (entry.kind == kind_of<T>) return entry.tick;
        }
        return 0;
    }
};

class MessageLogThinker final : public ostrel::scene::SceneThinker {
public:
    explicit MessageLogThinker(MessageLog& log) : log_(&log) {}
    void think(ostrel::scene::Scene&, ostrel::gameloop::LoopContext&) override { ++log_->tick; }
    void handle_message(const ostrel::entity::Message& message, ostrel::scene::Scene&,
                        ostrel::gameloop::LoopContext&) override
    {
        log_->entries.push_back({log_->tick, messages::read(message).index()});
    }

private:
    MessageLog* log_;
};

// Adds a listening thinker after the scene's own ones. It thinks after them, so `log.tick` is
// already the current step when their messages of that step are delivered.
inline void attach_log(ostrel::scene::Scene& scene, MessageLog& log)
{
    scene.add_thinker(std::make_unique<MessageLogThinker>(log));
}

}  // namespace quillow::testing
