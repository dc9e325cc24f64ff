#include "tools/datagen/sound/music.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/datagen/sound/measure.hpp"
#include "tools/datagen/sound/sampler.hpp"

namespace datagen::sound {
namespace {

double db_gain(double db) { return std::pow(10.0, db / 20.0); }

// Where a part at level 0 (the melody) sits before mastering.
constexpr double kMelodyLufs = -20.0;

// How loosely each kind of part is played: the melody breathes most, the kit least.
struct Feel {
    double ms;
    int velocity;
};
Feel feel(Role role)
{
    switch (role) {
    case Role::melody: return {12, 5};
    case Role::counter: return {10, 4};
    case Role::accompaniment: return {8, 4};
    case Role::bass: return {5, 3};
    case Role::percussion: return {4, 6};
    }
    return {0, 0};
}

// The part's level (linear) at `beat`, from its curve.
double curve_at(const Part& part, double beat)
{
    const auto& c = part.curve;
    if (c.empty()) return 1.0;
    if (beat <= c.front().first) return db_gain(c.front().second);
    for (std::size_t i = 1; i < c.size(); ++i) {
        if (beat <= c[i].first) {
            const double x = (beat - c[i - 1].first) / (c[i].first - c[i - 1].first);
            return db_gain(c[i - 1].second + x * (c[i].second - c[i - 1].second));
        }
    }
    return db_gain(c.back().second);
}

// A second-order filter run round the loop twice, so the seam stays continuous.
struct Biquad {
    double b0, b1, b2, a1, a2;

    void run(Stereo& s) const
    {
        for (auto* ch : {&s.l, &s.r}) {
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
            for (int pass = 0; pass < 2; ++pass) {
                for (float& v : *ch) {
                    const double x = v;
                    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                    x2 = x1, x1 = x, y2 = y1, y1 = y;
                    if (pass == 1) v = static_cast<float>(y);
                }
            }
        }
    }
};

// Butterworth high-pass (the cookbook's forms, normalised by a0).
Biquad high_pass(double hz)
{
    const double w = 2 * std::numbers::pi * hz / kRate, cw = std::cos(w), alpha = std::sin(w) / std::sqrt(2.0);
    const double a0 = 1 + alpha;
    return {(1 + cw) / 2 / a0, -(1 + cw) / a0, (1 + cw) / 2 / a0, -2 * cw / a0, (1 - alpha) / a0};
}

// A shelf of `db` below (`high` false) or above `hz`, with a gentle slope.
Biquad shelf(double hz, double db, bool high)
{
    const double a = std::pow(10.0, db / 40.0), w = 2 * std::numbers::pi * hz / kRate;
    const double cw = std::cos(w), alpha = std::sin(w) / std::sqrt(2.0), root = 2 * std::sqrt(a) * alpha;
    const double sign = high ? 1.0 : -1.0;
    const double a0 = (a + 1) - sign * (a - 1) * cw + root;
    return {a * ((a + 1) + sign * (a - 1) * cw + root) / a0, -2 * sign * a * ((a - 1) + sign * (a + 1) * cw) / a0,
            a * ((a + 1) + sign * (a - 1) * cw - root) / a0, 2 * sign * ((a - 1) - sign * (a + 1) * cw) / a0,
            ((a + 1) - sign * (a - 1) * cw - root) / a0};
}

// A bell-shaped boost or cut of `db` at `hz`, `q` wide.
Biquad peak(double hz, double db, double q)
{
    const double a = std::pow(10.0, db / 40.0), w = 2 * std::numbers::pi * hz / kRate;
    const double cw = std::cos(w), alpha = std::sin(w) / (2 * q), a0 = 1 + alpha / a;
    return {(1 + alpha * a) / a0, -2 * cw / a0, (1 - alpha * a) / a0, -2 * cw / a0, (1 - alpha / a) / a0};
}

}  // namespace

Stereo perform(const Piece& piece, Sampler& sampler)
{
    const Score& score = piece.score;
    const double beat = score.beat_seconds();
    const auto frames = static_cast<std::size_t>(std::llround(score.seconds() * kRate));
    Mixer mix(frames);
    Rng rng(piece.seed);
    for (const Part& part : score.parts) {
        const Feel loose = feel(part.role);
        std::vector<Hit> hits;
        for (const Note& n : part.notes) {
            // Never before the loop's start: an onset wrapped to the end would put an attack on the seam.
            const double start = std::max(0.0, n.beat * beat + rng.range(-loose.ms, loose.ms) / 1000.0);
            const int velocity = n.velocity + static_cast<int>(std::lround(rng.range(-loose.velocity, loose.velocity)));
            hits.push_back({start, n.length * beat, n.pitch, velocity});
        }
        Stereo stem = sampler.play(part.instrument, std::move(hits), frames, true);
        if (part.low_cut > 0) high_pass(part.low_cut).run(stem);
        if (part.dip.hz > 0) peak(part.dip.hz, part.dip.db, part.dip.q).run(stem);
        // Each part at its level against the melody's (the samples' own loudness differs by
        // tens of dB from one instrument to the next), narrowed, then panned as a balance, so the
        // instrument keeps some of its own image and still sums to mono without losing itself.
        const double loudness = integrated_lufs(stem);
        if (!(loudness > -70)) continue;
        const double gain = db_gain(kMelodyLufs + part.level - loudness);
        const double left = gain * std::min(1.0, 1.0 - part.pan), right = gain * std::min(1.0, 1.0 + part.pan);
        for (std::size_t i = 0; i < frames; ++i) {
            const double mid = (stem.l[i] + stem.r[i]) / 2, side = part.width * (stem.l[i] - stem.r[i]) / 2;
            stem.l[i] = static_cast<float>((mid + side) * left);
            stem.r[i] = static_cast<float>((mid - side) * right);
        }
        mix.add(stem, [&](std::size_t i) { return curve_at(part, static_cast<double>(i) / kRate / beat); }, part.verb,
                part.echo);
    }
    for (const Wind& w : piece.winds)
        mix.add(sweep(w.seconds, w.from_hz, w.to_hz, w.q, rng, w.peak_at), w.beat * beat, w.gain, w.pan, 0.4, 0.0);
    Stereo out = finish_loop(mix, piece.reverb, piece.verb_level, piece.delay, piece.echo_level);
    if (piece.warmth != 0) shelf(200, piece.warmth, false).run(out);
    if (piece.air != 0) shelf(5000, piece.air, true).run(out);
    master_loop(out, kMusicLufs, kMusicCeilingDb);
    return out;
}

std::vector<Piece> pieces()
{
    return {piece_ost(), piece_bokeh(), piece_golden_glow(), piece_rainbow(), piece_overtuned()};
}

}  // namespace datagen::sound
