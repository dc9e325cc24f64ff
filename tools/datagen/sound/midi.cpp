/*
 * Turns a score into the bytes of a MIDI file, built in memory and then written to disk in one go.
 * Events are gathered with absolute ticks in whatever order is handy, and one track builder sorts
 * them, turns the ticks into gaps between neighbours and wraps the result as a chunk. Tempo,
 * markers and chord names go into a first track of their own, and the parts follow in score order.
 */
#include "tools/datagen/sound/midi.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace datagen::sound {
namespace {

constexpr int kTicks = 480;

void put_be(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Splits the value into 7-bit groups, lowest first, then emits them in reverse with the high bit
// set on all but the last. 480 is 3 * 128 + 96, so it becomes 0x83 0x60; zero still yields one
// byte.
void put_varlen(std::string& out, std::uint32_t value)
{
    char bytes[5];
    int n = 0;
    do {
        bytes[n++] = static_cast<char>(value & 0x7f);
        value >>= 7;
    } while (value != 0);
    while (n-- > 0) out.push_back(static_cast<char>(bytes[n] | (n > 0 ? 0x80 : 0)));
}

struct Event {
    std::uint32_t tick;
    int order;  // at one tick: names and settings, then note-offs, then note-ons
    std::string bytes;
};

std::string meta(int type, const std::string& body)
{
    std::string out{'\xff', static_cast<char>(type)};
    put_varlen(out, static_cast<std::uint32_t>(body.size()));
    return out + body;
}

std::string chunk(const char* id, const std::string& body)
{
    std::string out(id, 4);
    put_be(out, static_cast<std::uint32_t>(body.size()), 4);
    return out + body;
}

std::string track(std::vector<Event> events)
{
    // The gaps below are unsigned, so ticks must ascend. Stability keeps events of equal tick and
    // order as they were pushed.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
    std::string body;
    std::uint32_t now = 0;
    for (const Event& e : events) {
        put_varlen(body, e.tick - now);
        body += e.bytes;
        now = e.tick;
    }
    put_varlen(body, 0);
    body += meta(0x2f, "");
    return chunk("MTrk", body);
}

// Rounds an absolute position, so errors don't add up from note to note.
std::uint32_t ticks(double beats) { return static_cast<std::uint32_t>(std::llround(beats * kTicks)); }

}  // namespace

std::string midi_file(const Score& score)
{
    const auto part_count = static_cast<std::uint32_t>(score.parts.size());
    std::string file;
    std::string header;
    put_be(header, 1, 2);
    // The extra one counts the conductor track.
    put_be(header, part_count + 1, 2);
    put_be(header, kTicks, 2);
    file += chunk("MThd", header);

    // The conductor track: title, tempo, 4/4, and the sections as markers.
    std::vector<Event> conductor;
    conductor.push_back({0, 0, meta(0x03, score.title)});
    std::string tempo;
    // Microseconds per beat: 120 BPM gives 500000.
    put_be(tempo, static_cast<std::uint32_t>(std::llround(60'000'000.0 / score.bpm)), 3);
    conductor.push_back({0, 0, meta(0x51, tempo)});
    // The denominator is stored as a power of two, so 2 means quarter notes.
    conductor.push_back({0, 0, meta(0x58, std::string{4, 2, 24, 8})});
    for (const Section& s : score.form) conductor.push_back({ticks(s.first_bar * 4.0), 0, meta(0x06, s.name)});
    for (const ChordSpan& c : score.chords) conductor.push_back({ticks(c.beat), 1, meta(0x01, c.chord.symbol)});
    conductor.push_back({ticks(score.bars * 4.0), 2, meta(0x06, "loop")});
    file += track(std::move(conductor));

    int next_channel = 0;
    for (const Part& part : score.parts) {
        int channel = 9;
        if (!part.instrument.drums) {
            // General MIDI keeps channel 9 (counted from 0) for percussion, so the tenth pitched
            // part moves on to 10.
            if (next_channel == 9) ++next_channel;
            channel = next_channel++ % 16;
        }
        std::vector<Event> events;
        events.push_back({0, 0, meta(0x03, part.name)});
        events.push_back({0, 0, meta(0x04, part.instrument.name)});
        events.push_back({0, 0, std::string{static_cast<char>(0xc0 | channel), static_cast<char>(part.instrument.program)}});
        // Maps -1, 0 and 1 to 1, 64 and 127.
        const int pan = std::clamp(static_cast<int>(std::lround(64 + 63 * part.pan)), 0, 127);
        events.push_back({0, 0, std::string{static_cast<char>(0xb0 | channel), 10, static_cast<char>(pan)}});
        for (const Note& n : part.notes) {
            const auto on = ticks(n.beat);
            // Lasts at least one tick; otherwise the note-off would share the note-on's tick and
            // sort ahead of it.
            const auto off = std::max(on + 1, ticks(n.beat + n.length));
            events.push_back({on, 2, std::string{static_cast<char>(0x90 | channel), static_cast<char>(n.pitch),
                                                  static_cast<char>(n.velocity)}});
            events.push_back({off, 1, std::string{static_cast<char>(0x80 | channel), static_cast<char>(n.pitch), 0}});
        }
        file += track(std::move(events));
    }
    return file;
}

void write_midi(const std::filesystem::path& path, const Score& score)
{
    const std::string bytes = midi_file(score);
    // Binary mode stops newline translation from altering the bytes on Windows.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace datagen::sound
