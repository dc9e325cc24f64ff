/*
 * Synthesises filtered noise sweeps, mixes notes and stems into a stereo bed, and turns that bed
 * into finished loops or one-shots. The Mixer overloads add each frame to a dry bus and, scaled,
 * to a reverb and an echo bus. Once everything has been added, a finishing call runs the two send
 * buses through the delay and the reverb and lays the result over the dry bus. Mastering comes
 * last and works in place on that stereo result. The effect classes keep their state between
 * samples, and the loop paths use this by running the same material twice so that the end rings
 * into the start.
 */
#include "tools/datagen/sound/dsp.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "tools/datagen/sound/measure.hpp"

namespace datagen::sound {
namespace {

constexpr double kPi = std::numbers::pi;

double seconds_to_frames(double s) { return s * kRate; }

// Raised-cosine ramp 0..1 over x in [0, 1].
double smooth(double x)
{
    // The clamp holds the ramp at 0 and 1 outside its range; master_shot relies on it, passing
    // values far above 1 once the attack is over.
    x = std::clamp(x, 0.0, 1.0);
    return 0.5 - 0.5 * std::cos(kPi * x);
}

// Zero-delay-feedback state-variable filter (low, band and high outputs from one state).
class Svf {
public:
    // Changes only the coefficients and leaves the integrator state alone, so a filter can be
    // retuned while it runs, as sweep does. The q must not be zero.
    void tune(double hz, double q)
    {
        // The tangent below grows without bound towards half the sample rate, so the cutoff stops
        // at 0.45 of it, where g is about 6.3.
        hz = std::clamp(hz, 10.0, kRate * 0.45);
        const double g = std::tan(kPi * hz / kRate);
        k_ = 1.0 / q;
        a1_ = 1.0 / (1.0 + g * (g + k_));
        a2_ = g * a1_;
        a3_ = g * a2_;
    }
    void run(double in)
    {
        const double v3 = in - ic2_;
        const double v1 = a1_ * ic1_ + a2_ * v3;
        const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
        // The integrator states move on only after both outputs are solved from the old ones;
        // updating either earlier would change the filter.
        ic1_ = 2 * v1 - ic1_;
        ic2_ = 2 * v2 - ic2_;
        low = v2;
        band = v1;
        high = in - k_ * v1 - v2;
    }
    double low = 0, band = 0, high = 0;

private:
    double k_ = 1, a1_ = 0, a2_ = 0, a3_ = 0, ic1_ = 0, ic2_ = 0;
};

// Feedback delay line with a one-pole low-pass in its loop, so high frequencies die away faster
// than low ones. The size must be at least 1, because run reads a slot before anything else.
class Comb {
public:
    explicit Comb(std::size_t size) : buf_(size, 0.0f) {}
    float run(float in, float feedback, float damp)
    {
        const float out = buf_[i_];
        store_ = out * (1.0f - damp) + store_ * damp;
        buf_[i_] = in + store_ * feedback;
        if (++i_ == buf_.size()) i_ = 0;
        return out;
    }

private:
    std::vector<float> buf_;
    std::size_t i_ = 0;
    float store_ = 0;
};

// Smears echoes in time: a single 1 comes out as -1 at once, then as 1, 0.5, 0.25 and so on, one
// buffer length apart.
class Allpass {
public:
    explicit Allpass(std::size_t size) : buf_(size, 0.0f) {}
    float run(float in)
    {
        const float held = buf_[i_];
        buf_[i_] = in + held * 0.5f;
        if (++i_ == buf_.size()) i_ = 0;
        return held - in;
    }

private:
    std::vector<float> buf_;
    std::size_t i_ = 0;
};

// Freeverb's tunings at 44.1 kHz; the right channel's lines are a little longer for width.
class FreeVerb {
public:
    explicit FreeVerb(const Reverb& p) : p_(p)
    {
        constexpr std::array<std::size_t, 8> combs{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
        constexpr std::array<std::size_t, 4> passes{556, 441, 341, 225};
        constexpr std::size_t spread = 23;
        for (auto n : combs) {
            left_combs_.emplace_back(n);
            right_combs_.emplace_back(n + spread);
        }
        for (auto n : passes) {
            left_passes_.emplace_back(n);
            right_passes_.emplace_back(n + spread);
        }
        // Room 0 gives a feedback of 0.7 and room 1 gives 0.98. It has to stay below 1 or the
        // combs would not decay.
        feedback_ = static_cast<float>(0.7 + 0.28 * p.room);
        damp_ = static_cast<float>(0.4 * p.damp);
    }
    void run(float in_l, float in_r, float& out_l, float& out_r)
    {
        // Both inputs are summed to mono, so the tail's stereo image comes only from the differing
        // line lengths. The small factor offsets the build-up in eight summed combs.
        const float in = (in_l + in_r) * 0.015f;
        float l = 0, r = 0;
        for (auto& c : left_combs_) l += c.run(in, feedback_, damp_);
        for (auto& c : right_combs_) r += c.run(in, feedback_, damp_);
        for (auto& a : left_passes_) l = a.run(l);
        for (auto& a : right_passes_) r = a.run(r);
        // Width 1 gives 3 and 0, keeping the sides apart; width 0 gives 1.5 and 1.5, which makes
        // both outputs equal.
        const auto wet1 = static_cast<float>(3.0 * (p_.width / 2 + 0.5));
        const auto wet2 = static_cast<float>(3.0 * ((1 - p_.width) / 2));
        out_l = l * wet1 + r * wet2;
        out_r = r * wet1 + l * wet2;
    }

private:
    Reverb p_;
    std::vector<Comb> left_combs_, right_combs_;
    std::vector<Allpass> left_passes_, right_passes_;
    float feedback_, damp_;
};

// Ping-pong delay: each echo crosses to the other side, a little darker each time.
class PingPong {
public:
    // The buffer length is the delay in whole frames, rounded down, and must come to at least 1.
    // The right line takes its size from the left one, so left_ must stay declared first.
    explicit PingPong(const Delay& p)
        : left_(static_cast<std::size_t>(seconds_to_frames(p.seconds)), 0.0f),
          right_(left_.size(), 0.0f), p_(p)
    {
    }
    void run(float in_l, float in_r, float& out_l, float& out_r)
    {
        out_l = left_[i_];
        out_r = right_[i_];
        const auto tone = static_cast<float>(p_.tone);
        const auto fb = static_cast<float>(p_.feedback);
        // The low-pass sits only in the feedback path, so the first echo is heard undarkened. Tone
        // 0 leaves the repeats as bright as the first; tone 1 would silence them.
        lp_l_ += (1.0f - tone) * (out_l - lp_l_);
        lp_r_ += (1.0f - tone) * (out_r - lp_r_);
        // Only the left line takes new input. A click therefore sounds left after one delay, right
        // after two at fb, and left after three at fb squared, before darkening.
        left_[i_] = (in_l + in_r) * 0.5f + fb * lp_r_;
        right_[i_] = fb * lp_l_;
        if (++i_ == left_.size()) i_ = 0;
    }

private:
    std::vector<float> left_, right_;
    Delay p_;
    std::size_t i_ = 0;
    float lp_l_ = 0, lp_r_ = 0;
};

// Runs the sends through the effects `passes` times without resetting them and keeps only the last
// pass. With two passes, the tail of the final frames is still ringing when frame 0 is computed
// again, so it lands at the loop's start. The dry signal is copied once, unfiltered.
Stereo run_effects(const Mixer& mix, const Reverb& reverb, double verb_level, const Delay& delay,
                   double echo_level, int passes)
{
    const std::size_t n = mix.frames();
    Stereo out = mix.dry;
    FreeVerb verb(reverb);
    PingPong echo(delay);
    const auto vl = static_cast<float>(verb_level);
    const auto el = static_cast<float>(echo_level);
    // The room hears no bass: a wide low tail would only blur the bass and cancel in mono.
    Svf cut_l, cut_r;
    cut_l.tune(220, 0.6);
    cut_r.tune(220, 0.6);
    for (int pass = 0; pass < passes; ++pass) {
        const bool keep = pass == passes - 1;
        for (std::size_t i = 0; i < n; ++i) {
            float el_out, er_out, vl_out, vr_out;
            echo.run(mix.echo.l[i], mix.echo.r[i], el_out, er_out);
            // Echoes go into the room too, so they sit in the same space as the notes.
            cut_l.run(mix.verb.l[i] + 0.3f * el_out);
            cut_r.run(mix.verb.r[i] + 0.3f * er_out);
            verb.run(static_cast<float>(cut_l.high), static_cast<float>(cut_r.high), vl_out, vr_out);
            if (keep) {
                out.l[i] += vl * vl_out + el * el_out;
                out.r[i] += vl * vr_out + el * er_out;
            }
        }
    }
    return out;
}

// Everything below `hz` to the middle: a Linkwitz-Riley split (two Butterworth stages each way,
// whose outputs add back to an all-pass), the sides keeping only what lies above. Twice round the
// loop, keeping the second pass, so the filters have settled at the seam.
void centre_lows(Stereo& s, double hz)
{
    const std::size_t n = s.frames();
    std::array<Svf, 8> f;  // left low, low, high, high; then the same for the right
    // A q of 0.7071 makes each stage Butterworth; two in series are what lets the low and high
    // parts add back evenly at the split.
    for (auto& stage : f) stage.tune(hz, std::numbers::sqrt2 / 2);
    // A separate buffer is needed because the second pass reads the original input again.
    Stereo out(n);
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < n; ++i) {
            double low[2], high[2];
            for (int c = 0; c < 2; ++c) {
                const double x = c == 0 ? s.l[i] : s.r[i];
                Svf* g = &f[static_cast<std::size_t>(4 * c)];
                g[0].run(x);
                g[1].run(g[0].low);
                g[2].run(x);
                g[3].run(g[2].high);
                low[c] = g[1].low;
                high[c] = g[3].high;
            }
            // Bass found on one side only comes out at half level on both; bass of opposite
            // polarity on the two sides cancels.
            const double middle = 0.5 * (low[0] + low[1]);
            out.l[i] = static_cast<float>(high[0] + middle);
            out.r[i] = static_cast<float>(high[1] + middle);
        }
    }
    s = std::move(out);
}

// Adds a stereo frame to the dry mix and its sends to the reverb and the delay.
void mix_frame(Mixer& mix, std::size_t i, float l, float r, float verb_send, float echo_send)
{
    mix.dry.l[i] += l;
    mix.dry.r[i] += r;
    mix.verb.l[i] += l * verb_send;
    mix.verb.r[i] += r * verb_send;
    mix.echo.l[i] += l * echo_send;
    mix.echo.r[i] += r * echo_send;
}

}  // namespace

std::uint64_t Rng::next()
{
    // SplitMix64: the state steps by an odd constant and wraps at 64 bits, and the shifts and
    // multiplies scramble a copy. Equal states give equal sequences.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, so the result lies in [0, 1) and
// cannot round up to 1.
double Rng::uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

Mono sweep(double seconds, double from_hz, double to_hz, double q, Rng& rng, double peak_at)
{
    const auto n = static_cast<std::size_t>(seconds_to_frames(seconds));
    Mono out(n);
    Svf filter;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = i / static_cast<double>(n);
        // The centre glides by equal ratios, not equal steps: from 200 to 800 Hz it stands at 400
        // halfway. Both ends must be positive. Index 0 passes the test, so the filter is tuned
        // before its first sample.
        if (i % 16 == 0) filter.tune(from_hz * std::pow(to_hz / from_hz, x), q);
        filter.run(rng.range(-1, 1));
        // A peak_at of 0 or 1 is fine: x starts at 0 and stays below 1, so the branch that would
        // divide by zero is not taken.
        const double env = x < peak_at ? smooth(x / peak_at) : 1.0 - smooth((x - peak_at) / (1.0 - peak_at));
        out[i] = static_cast<float>(env * filter.band);
    }
    return out;
}

void Mixer::add(const Mono& note, double start_seconds, double gain, double pan, double verb_send,
                double echo_send)
{
    const auto frames = static_cast<long long>(this->frames());
    long long start = std::llround(start_seconds * kRate) % frames;
    // The remainder keeps the sign of a negative start, so half a second before zero in a 4 second
    // mix becomes 3.5 seconds. The mixer must have at least one frame.
    if (start < 0) start += frames;
    // Equal-power panning: the angle runs from 0 (left) to a quarter turn (right), and the centre
    // gives each side 0.707 of the gain, so the summed power stays the same.
    const double angle = (std::clamp(pan, -1.0, 1.0) + 1.0) * std::numbers::pi / 4;
    const auto gl = static_cast<float>(gain * std::cos(angle));
    const auto gr = static_cast<float>(gain * std::sin(angle));
    const auto vs = static_cast<float>(verb_send), es = static_cast<float>(echo_send);
    auto i = static_cast<std::size_t>(start);
    for (float s : note) {
        mix_frame(*this, i, s * gl, s * gr, vs, es);
        if (++i == this->frames()) {
            // A loop carries the note's tail round to its start, several times if the note is
            // longer than the loop; otherwise the tail is cut at the end.
            if (!loop_) break;
            i = 0;
        }
    }
}

// The stem must have at least as many frames as the mixer. The gain is asked for at each frame and
// scales the sends along with the dry signal.
void Mixer::add(const Stereo& stem, const std::function<double(std::size_t)>& gain_at,
                double verb_send, double echo_send)
{
    const auto vs = static_cast<float>(verb_send), es = static_cast<float>(echo_send);
    for (std::size_t i = 0; i < frames(); ++i) {
        const auto g = static_cast<float>(gain_at(i));
        mix_frame(*this, i, stem.l[i] * g, stem.r[i] * g, vs, es);
    }
}

Stereo finish_loop(const Mixer& mix, const Reverb& reverb, double verb_level, const Delay& delay,
                   double echo_level)
{
    return run_effects(mix, reverb, verb_level, delay, echo_level, 2);
}

// Makes a single pass from silent effects, so whatever still rings after the last frame is lost;
// the mixer needs room at its end for the tail.
Stereo finish_shot(const Mixer& mix, const Reverb& reverb, double verb_level, const Delay& delay,
                   double echo_level)
{
    return run_effects(mix, reverb, verb_level, delay, echo_level, 1);
}

void master_loop(Stereo& s, double lufs, double ceiling_db)
{
    centre_lows(s, 150.0);
    const std::size_t n = s.frames();
    for (auto* ch : {&s.l, &s.r}) {
        std::vector<float> out(n);
        double x1 = 0, y1 = 0;
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t i = 0; i < n; ++i) {
                const double x = (*ch)[i];
                // Removes any constant offset: steady input gives no difference, and y1 then
                // decays to zero. Filter memory carries into the second pass, so the seam has no
                // start-up step.
                y1 = x - x1 + 0.9995 * y1;
                x1 = x;
                out[i] = static_cast<float>(y1);
            }
        }
        *ch = std::move(out);
    }
    const double ceiling = std::pow(10.0, ceiling_db / 20.0);
    const double knee = ceiling * 0.7;
    auto limited = [&](double gain) {
        Stereo out = s;
        for (auto* ch : {&out.l, &out.r}) {
            for (auto& v : *ch) {
                const double x = v * gain;
                const double a = std::abs(x);
                // Levels up to 0.7 of the ceiling pass unchanged; above that tanh bends them
                // towards it without a corner at the knee. With a ceiling of 1, an input of 1
                // gives 0.7 + 0.3 * tanh(1), about 0.93.
                const double y = a <= knee ? a : knee + (ceiling - knee) * std::tanh((a - knee) / (ceiling - knee));
                v = static_cast<float>(std::copysign(y, x));
            }
        }
        return out;
    };
    // The limiter takes a little loudness off the loudest passages; two corrections bring it back.
    double gain = 1.0;
    Stereo out = s;
    for (int round = 0; round < 3; ++round) {
        // Each round limits the untouched signal afresh, so limiting does not pile up. If the
        // target is -16 and the first round measures -20, the gain grows by 10^(4/20), about 1.58.
        out = limited(gain);
        gain *= std::pow(10.0, (lufs - integrated_lufs(out)) / 20.0);
    }
    s = std::move(out);
}

void master_shot(Stereo& s, double loudest, double attack, double fade)
{
    const double n = static_cast<double>(s.frames());
    const double rise = attack * kRate, fall = fade * kRate;
    for (std::size_t i = 0; i < s.frames(); ++i) {
        const double x = static_cast<double>(i);
        // The attack must be longer than zero, since frame 0 would otherwise divide zero by zero.
        // A fade of zero simply skips the next line.
        auto g = static_cast<float>(smooth(x / rise));
        if (x + fall > n) g *= static_cast<float>(smooth((n - x) / fall));
        s.l[i] *= g;
        s.r[i] *= g;
    }
    // Measured after the fades, so the level reflects what will be heard. This is one plain gain
    // with no limiter, so peaks scale with it.
    const auto gain = static_cast<float>(std::pow(10.0, (loudest - loudest_lufs(s)) / 20.0));
    for (std::size_t i = 0; i < s.frames(); ++i) {
        s.l[i] *= gain;
        s.r[i] *= gain;
    }
}

}  // namespace datagen::sound
