#include "tools/datagen/sound/music.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/datagen/sound/sampler.hpp"

namespace datagen::sound {
namespace {

double db_gain(double db) { return std::pow(10.0, db / 20.0); }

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

// A second-order high-pass (Butterworth) run round the loop twice, so the seam stays continuous.
void low_cut(Stereo& s, double hz)
{
    const double w = 2 * std::numbers::pi * hz / kRate;
    const double alpha = std::sin(w) / std::sqrt(2.0);
    const double a0 = 1 + alpha;
    const double b0 = (1 + std::cos(w)) / 2 / a0, b1 = -(1 + std::cos(w)) / a0, b2 = b0;
    const double a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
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
        if (part.low_cut > 0) low_cut(stem, part.low_cut);
        // Narrowed, then panned as a balance, so the instrument keeps some of its own image and
        // still sums to mono without losing itself.
        const double gain = db_gain(part.gain_db);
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
    master_loop(out, kMusicLufs, kMusicCeilingDb);
    return out;
}

std::vector<Piece> pieces()
{
    return {piece_ost(), piece_bokeh(), piece_golden_glow(), piece_rainbow(), piece_overtuned()};
}

}  // namespace datagen::sound
