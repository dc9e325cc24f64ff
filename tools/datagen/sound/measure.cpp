#include "tools/datagen/sound/measure.hpp"

#include <ebur128.h>
#include <kiss_fftr.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace datagen::sound {
namespace {

double db_power(double p) { return 10.0 * std::log10(std::max(p, 1e-30)); }

std::uint32_t little_endian(const char* p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

// Walks the RIFF chunks; only 16-bit PCM is read.
Decoded read_wav(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Decoded out;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return out;
    int bits = 0, format = 0, channels = 0, rate = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::size_t size = little_endian(bytes.data() + at + 4, 4);
        const char* body = bytes.data() + at + 8;
        const std::size_t available = std::min(size, bytes.size() - at - 8);
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && available >= 16) {
            format = static_cast<int>(little_endian(body, 2));
            channels = static_cast<int>(little_endian(body + 2, 2));
            rate = static_cast<int>(little_endian(body + 4, 4));
            bits = static_cast<int>(little_endian(body + 14, 2));
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0 && format == 1 && bits == 16 && channels > 0) {
            const std::size_t frames = available / (2 * static_cast<std::size_t>(channels));
            out.rate = rate;
            out.channels = channels;
            out.pcm = Stereo(frames);
            for (std::size_t i = 0; i < frames; ++i) {
                const char* frame = body + 2 * i * static_cast<std::size_t>(channels);
                out.pcm.l[i] = static_cast<std::int16_t>(little_endian(frame, 2)) / 32768.0f;
                out.pcm.r[i] = static_cast<std::int16_t>(little_endian(frame + (channels > 1 ? 2 : 0), 2)) / 32768.0f;
            }
        }
        at += 8 + size + (size & 1);
    }
    return out;
}

Decoded read_ogg(const std::filesystem::path& path)
{
    Decoded out;
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) return out;
    const vorbis_info* info = ov_info(&vf, -1);
    out.rate = static_cast<int>(info->rate);
    out.channels = info->channels;
    float** pcm = nullptr;
    int section = 0;
    for (long n; (n = ov_read_float(&vf, &pcm, 4096, &section)) > 0;) {
        for (long i = 0; i < n; ++i) {
            out.pcm.l.push_back(pcm[0][i]);
            out.pcm.r.push_back(pcm[out.channels > 1 ? 1 : 0][i]);
        }
    }
    ov_clear(&vf);
    return out;
}

struct Meter {
    ebur128_state* state;
    explicit Meter(int mode) : state(ebur128_init(2, kRate, mode))
    {
        if (!state) throw std::runtime_error("loudness meter set-up failed");
    }
    ~Meter() { ebur128_destroy(&state); }
    Meter(const Meter&) = delete;
    Meter& operator=(const Meter&) = delete;

    // Past the end comes silence, or with `wrap` the start again.
    void add(const Stereo& s, std::size_t from, std::size_t count, bool wrap = false)
    {
        std::vector<float> frames(2 * count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t k = wrap ? (from + i) % s.frames() : from + i;
            frames[2 * i] = k < s.frames() ? s.l[k] : 0.0f;
            frames[2 * i + 1] = k < s.frames() ? s.r[k] : 0.0f;
        }
        ebur128_add_frames_float(state, frames.data(), count);
    }
};

struct Fft {
    explicit Fft(int size) : n(size), cfg(kiss_fftr_alloc(size, 0, nullptr, nullptr)), in(size), out(size / 2 + 1)
    {
        if (!cfg) throw std::runtime_error("FFT set-up failed");
        for (int i = 0; i < n; ++i) window.push_back(static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n)));
    }
    ~Fft() { kiss_fftr_free(cfg); }
    Fft(const Fft&) = delete;
    Fft& operator=(const Fft&) = delete;

    // The spectrum of `n` windowed samples of `x` from `from`, wrapping round its end, into `out`.
    void run(const std::vector<float>& x, std::size_t from)
    {
        for (std::size_t i = 0; i < in.size(); ++i) in[i] = x[(from + i) % x.size()] * window[i];
        kiss_fftr(cfg, in.data(), out.data());
    }
    // Adds the power spectrum of `x` from `from` to `power`.
    void add_power(const std::vector<float>& x, std::size_t from, std::vector<double>& power)
    {
        run(x, from);
        for (std::size_t b = 0; b < out.size(); ++b)
            power[b] += double(out[b].r) * out[b].r + double(out[b].i) * out[b].i;
    }
    double hz(std::size_t bin) const { return static_cast<double>(bin) * kRate / n; }
    std::size_t bin(double hz) const { return static_cast<std::size_t>(std::ceil(hz * n / kRate)); }

    int n;
    kiss_fftr_cfg cfg;
    std::vector<float> in;
    std::vector<kiss_fft_cpx> out;
    std::vector<float> window;
};

std::vector<float> mono_of(const Stereo& s)
{
    std::vector<float> m(s.frames());
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = 0.5f * (s.l[i] + s.r[i]);
    return m;
}

// The value a share `p` of the way up the sorted values (moves them about).
double percentile(std::vector<double>& v, double p)
{
    const auto k = static_cast<std::ptrdiff_t>(p * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + k, v.end());
    return v[static_cast<std::size_t>(k)];
}

// K-weighted levels of `window`-second stretches every 10 ms, from the first whole one to the one
// that ends `tail` frames past the end (silence there, or with `wrap` the start again).
std::vector<double> window_levels(const Stereo& s, double window, std::size_t tail, bool wrap)
{
    Meter meter(EBUR128_MODE_M);
    const auto ms = static_cast<unsigned long>(std::lround(window * 1000));
    ebur128_set_max_window(meter.state, ms);
    constexpr std::size_t kHop = kRate / 100;
    std::vector<double> out;
    for (std::size_t at = 0; at < s.frames() + tail; at += kHop) {
        meter.add(s, at, kHop, wrap);
        double lufs = -HUGE_VAL;
        if (at + kHop >= ms * kRate / 1000 && ebur128_loudness_window(meter.state, ms, &lufs) == EBUR128_SUCCESS)
            out.push_back(lufs);
    }
    return out;
}

// The A-weighting curve (IEC 61672) as a power gain, up to a constant.
double a_weight(double f)
{
    const double f2 = f * f;
    const double ra = 12194.0 * 12194.0 * f2 * f2 /
        ((f2 + 20.6 * 20.6) * std::sqrt((f2 + 107.7 * 107.7) * (f2 + 737.9 * 737.9)) * (f2 + 12194.0 * 12194.0));
    return ra * ra;
}

// The tonal/noise split of the top end, frame by frame: 4096-point frames of the mono mix every
// 2048 samples. `visit(at, fft, heard, tonal)` gets each frame's start, its A-weighted power per bin
// and which bins from 4 to 20 kHz are tonal: within the main lobe of a local peak more than 9 dB
// over the 20th percentile of the bins within ±32.
constexpr int kSplitSize = 4096;
constexpr std::size_t kSplitHop = 2048;

template <class Visit>
void split_frames(const Stereo& s, Visit&& visit)
{
    Fft fft(kSplitSize);
    const std::vector<float> mono = mono_of(s);
    std::vector<double> weight(fft.out.size());
    for (std::size_t b = 1; b < weight.size(); ++b) weight[b] = a_weight(fft.hz(b));
    const std::size_t b4k = fft.bin(4000), b20k = fft.bin(20000);
    // A peak must clear the local floor by 9 dB; it and its neighbours (the core of the Hann window's
    // main lobe, nearly all of a steady tone's energy) are tonal.
    constexpr std::size_t kFloorReach = 32, kLobe = 1;
    const double kPeakOverFloor = std::pow(10.0, 0.9);
    std::vector<double> power(fft.out.size()), heard(fft.out.size()), near;
    std::vector<char> tonal(fft.out.size());
    for (std::size_t at = 0; at + kSplitSize <= s.frames(); at += kSplitHop) {
        std::fill(power.begin(), power.end(), 0.0);
        fft.add_power(mono, at, power);
        for (std::size_t b = 1; b < power.size(); ++b) heard[b] = power[b] * weight[b];
        std::fill(tonal.begin(), tonal.end(), 0);
        for (std::size_t b = b4k - kLobe; b < b20k + kLobe && b + 1 < power.size(); ++b) {
            if (power[b] < power[b - 1] || power[b] <= power[b + 1]) continue;
            near.assign(power.begin() + static_cast<std::ptrdiff_t>(b - kFloorReach),
                        power.begin() + static_cast<std::ptrdiff_t>(std::min(power.size(), b + kFloorReach + 1)));
            if (power[b] <= kPeakOverFloor * percentile(near, 0.2)) continue;
            for (std::size_t k = b - kLobe; k <= b + kLobe && k < tonal.size(); ++k) tonal[k] = 1;
        }
        visit(at, std::as_const(fft), std::as_const(heard), std::as_const(tonal));
    }
}

}  // namespace

Decoded read_sound(const std::filesystem::path& path)
{
    return path.extension() == ".wav" ? read_wav(path) : read_ogg(path);
}

double integrated_lufs(const Stereo& s)
{
    Meter meter(EBUR128_MODE_I);
    meter.add(s, 0, s.frames());
    double lufs = -HUGE_VAL;
    ebur128_loudness_global(meter.state, &lufs);
    return lufs;
}

double true_peak_db(const Stereo& s)
{
    Meter meter(EBUR128_MODE_TRUE_PEAK);
    meter.add(s, 0, s.frames());
    double peak = 0;
    for (unsigned c = 0; c < 2; ++c) {
        double p = 0;
        ebur128_true_peak(meter.state, c, &p);
        peak = std::max(peak, p);
    }
    return 20.0 * std::log10(std::max(peak, 1e-12));
}

double loudest_lufs(const Stereo& s, double window)
{
    const std::vector<double> levels =
        window_levels(s, window, static_cast<std::size_t>(window * kRate) + kRate / 100, false);
    return levels.empty() ? -HUGE_VAL : *std::max_element(levels.begin(), levels.end());
}

Levels short_levels(const Stereo& s)
{
    std::vector<double> levels = window_levels(s, 0.1, kRate / 10, true);
    if (levels.empty()) return {-HUGE_VAL, -HUGE_VAL};
    const double median = percentile(levels, 0.5);
    return {median, percentile(levels, 0.9)};
}

BandShares band_shares(const Stereo& s)
{
    double total = 0, presence = 0, air = 0;
    std::vector<double> noise;  // per frame
    split_frames(s, [&](std::size_t, const Fft& fft, const std::vector<double>& heard, const std::vector<char>& tonal) {
        const std::size_t b1k = fft.bin(1000), b4k = fft.bin(4000), b20k = fft.bin(20000);
        for (std::size_t b = 1; b < heard.size(); ++b) {
            total += heard[b];
            if (b >= b1k && b < b4k) presence += heard[b];
            if (b >= b4k) air += heard[b];
        }
        double frame_noise = 0;
        for (std::size_t b = b4k; b < b20k; ++b)
            if (!tonal[b]) frame_noise += heard[b];
        noise.push_back(frame_noise);
    });
    double bed = 0;
    const auto reach = static_cast<std::ptrdiff_t>(std::lround(2.0 * kRate / kSplitHop));
    const auto frames = static_cast<std::ptrdiff_t>(noise.size());
    std::vector<double> around;
    for (std::ptrdiff_t f = 0; f < frames; ++f) {
        around.clear();
        for (std::ptrdiff_t k = f - reach; k <= f + reach; ++k) around.push_back(noise[static_cast<std::size_t>(((k % frames) + frames) % frames)]);
        bed += percentile(around, 0.1);
    }
    return {db_power(presence / total), db_power(air / total), air > 0 ? bed / air : 0.0, db_power(bed / total),
            db_power((air - bed) / total)};
}

double beat_chroma_likeness(const Stereo& s, double beat_seconds, double first, double second, int beats)
{
    const auto beat = static_cast<std::size_t>(std::lround(beat_seconds * kRate));
    if (beats <= 0 || beat == 0) return 0.0;
    // A frame of at least a third of a second, so the pitch classes of low notes are told apart.
    std::size_t frame = 16384;
    while (frame < beat) frame *= 2;
    Fft fft(static_cast<int>(frame));
    const std::vector<float> mono = mono_of(s);
    const auto chroma = [&](double at) {
        // The beat carries its own window inside the longer, otherwise silent frame.
        const auto from = static_cast<std::size_t>(std::lround(at * kRate));
        for (std::size_t i = 0; i < fft.in.size(); ++i)
            fft.in[i] = i < beat ? mono[(from + i) % mono.size()] *
                                       static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / beat))
                                 : 0.0f;
        kiss_fftr(fft.cfg, fft.in.data(), fft.out.data());
        std::array<double, 12> c{};
        for (std::size_t b = fft.bin(60.0); b < fft.bin(4000.0); ++b) {
            const auto pc = static_cast<std::size_t>(((std::lround(12.0 * std::log2(fft.hz(b) / 261.6256)) % 12) + 12) % 12);
            c[pc] += double(fft.out[b].r) * fft.out[b].r + double(fft.out[b].i) * fft.out[b].i;
        }
        return c;
    };
    double sum = 0;
    for (int k = 0; k < beats; ++k) {
        const auto a = chroma(first + k * beat_seconds);
        const auto b = chroma(second + k * beat_seconds);
        double ab = 0, aa = 0, bb = 0;
        for (std::size_t i = 0; i < 12; ++i) {
            ab += a[i] * b[i];
            aa += a[i] * a[i];
            bb += b[i] * b[i];
        }
        sum += aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
    }
    return sum / beats;
}

double twin_share(const Stereo& s, double min_apart, double top_hz)
{
    constexpr std::size_t kMoment = kRate / 2;
    const std::size_t count = s.frames() / kMoment;
    if (count == 0) return 0.0;
    // Third-octave bands from the one centred at 50 Hz to the one centred at `top_hz`.
    constexpr std::size_t kMostBands = 32;
    const auto bands = std::min(kMostBands, static_cast<std::size_t>(std::lround(3.0 * std::log2(top_hz / 50.0))) + 1);
    Fft fft(static_cast<int>(kMoment));
    const std::vector<float> mono = mono_of(s);
    std::vector<std::array<double, kMostBands>> levels(count);
    double loudest = -HUGE_VAL;
    for (std::size_t m = 0; m < count; ++m) {
        std::vector<double> power(fft.out.size());
        fft.add_power(mono, m * kMoment, power);
        std::array<double, kMostBands> energy{};
        for (std::size_t b = 1; b < power.size(); ++b) {
            const double band = std::round(3.0 * std::log2(fft.hz(b) / 50.0));
            if (band >= 0 && band < static_cast<double>(bands)) energy[static_cast<std::size_t>(band)] += power[b];
        }
        for (std::size_t k = 0; k < bands; ++k) {
            levels[m][k] = db_power(energy[k]);
            loudest = std::max(loudest, levels[m][k]);
        }
    }
    // Bands far below the loudest in the track are inaudible detail; they count as equally quiet.
    for (auto& l : levels)
        for (auto& v : l) v = std::max(v, loudest - 60.0);
    constexpr double kNearDb = 2.0;  // mean level difference per band under which two moments sound alike
    const auto apart = static_cast<std::size_t>(std::ceil(min_apart * kRate / kMoment));
    std::size_t twins = 0;
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = 0; j < count; ++j) {
            const std::size_t d = i > j ? i - j : j - i;
            if (std::min(d, count - d) < apart) continue;
            double diff = 0;
            for (std::size_t k = 0; k < bands; ++k) diff += std::abs(levels[i][k] - levels[j][k]);
            if (diff / static_cast<double>(bands) < kNearDb) {
                ++twins;
                break;
            }
        }
    }
    return static_cast<double>(twins) / static_cast<double>(count);
}

MonoFold mono_fold(const Stereo& s)
{
    constexpr int kSize = 4096;
    Fft left(kSize), right(kSize);
    const std::size_t low = left.bin(20), high = left.bin(200);
    double cross = 0, power_l = 0, power_r = 0;
    for (std::size_t at = 0; at + kSize <= s.frames(); at += kSize / 2) {
        left.run(s.l, at);
        right.run(s.r, at);
        for (std::size_t b = low; b < high; ++b) {
            const auto& a = left.out[b];
            const auto& c = right.out[b];
            cross += double(a.r) * c.r + double(a.i) * c.i;
            power_l += double(a.r) * a.r + double(a.i) * a.i;
            power_r += double(c.r) * c.r + double(c.i) * c.i;
        }
    }
    Stereo mono(s.frames());
    mono.l = mono.r = mono_of(s);
    return {cross / std::sqrt(std::max(power_l * power_r, 1e-30)), integrated_lufs(s) - integrated_lufs(mono)};
}

double dc_offset(const Stereo& s)
{
    double l = 0, r = 0;
    for (std::size_t i = 0; i < s.frames(); ++i) {
        l += s.l[i];
        r += s.r[i];
    }
    const double n = std::max<double>(1.0, static_cast<double>(s.frames()));
    return std::max(std::abs(l / n), std::abs(r / n));
}

double onset_step(const Stereo& s, double seconds)
{
    float peak = 1e-9f;
    for (std::size_t i = 0; i < s.frames(); ++i) peak = std::max({peak, std::abs(s.l[i]), std::abs(s.r[i])});
    const std::size_t n = std::min(s.frames(), static_cast<std::size_t>(seconds * kRate));
    float step = 0, last_l = 0, last_r = 0;
    for (std::size_t i = 0; i < n; ++i) {
        step = std::max({step, std::abs(s.l[i] - last_l), std::abs(s.r[i] - last_r)});
        last_l = s.l[i];
        last_r = s.r[i];
    }
    return step / peak;
}


TopEnd top_end(const Stereo& s)
{
    // A line: one bin tonal in consecutive frames for this long; steady when its level, fitted by
    // least squares over the line, falls less than 3 dB/s. A partial struck again before it has
    // died into the music round it is one line: its pitch never leaves.
    constexpr double kLineSeconds = 2.0, kSteadyFall = -3.0;
    constexpr double kFrameSeconds = static_cast<double>(kSplitHop) / kRate;
    struct Run {
        std::size_t frames = 0;
        double energy = 0, t = 0, y = 0, ty = 0, tt = 0;
    };
    std::vector<Run> runs;
    double air = 0, tonal_air = 0, high = 0, tonal_high = 0, total = 0, lines = 0, steady = 0;
    const auto close = [&](Run& r) {
        if (static_cast<double>(r.frames) * kFrameSeconds >= kLineSeconds) {
            lines += r.energy;
            const double n = static_cast<double>(r.frames);
            const double slope = (n * r.ty - r.t * r.y) / (n * r.tt - r.t * r.t);
            if (slope > kSteadyFall) steady += r.energy;
        }
        r = Run{};
    };
    std::vector<double> second_air, second_total;
    std::size_t b4k = 0, b20k = 0;
    split_frames(s, [&](std::size_t at, const Fft& fft, const std::vector<double>& heard, const std::vector<char>& tonal) {
        b4k = fft.bin(4000);
        b20k = fft.bin(20000);
        const std::size_t b8k = fft.bin(8000);
        runs.resize(b20k);
        const std::size_t second = at / kRate;
        second_air.resize(second + 1);
        second_total.resize(second + 1);
        const double t = static_cast<double>(at) / kRate;
        for (std::size_t b = 1; b < heard.size(); ++b) {
            total += heard[b];
            second_total[second] += heard[b];
            if (b < b4k) continue;
            air += heard[b];
            second_air[second] += heard[b];
            if (b >= b8k && b < b20k) high += heard[b];
            if (b >= b20k) continue;
            Run& r = runs[b];
            if (!tonal[b]) {
                close(r);
                continue;
            }
            tonal_air += heard[b];
            if (b >= b8k) tonal_high += heard[b];
            const double y = db_power(heard[b]);
            ++r.frames;
            r.energy += heard[b];
            r.t += t;
            r.y += y;
            r.ty += t * y;
            r.tt += t * t;
        }
    });
    for (std::size_t b = b4k; b < runs.size(); ++b) close(runs[b]);
    std::vector<double> seconds;
    for (std::size_t k = 0; k < second_air.size(); ++k)
        if (second_total[k] > 0) seconds.push_back(db_power(second_air[k] / second_total[k]));
    const double median = seconds.empty() ? -HUGE_VAL : percentile(seconds, 0.5);
    const double loud = seconds.empty() ? -HUGE_VAL : percentile(seconds, 0.99);
    const auto share = [](double part, double whole) { return whole > 0 ? part / whole : 0.0; };
    return {share(tonal_air, air), share(tonal_high, high), share(lines, air), db_power(share(steady, total)), median,
            loud - median};
}

ToneBalance tone_balance(const Stereo& s)
{
    double total = 0, low = 0;
    std::vector<double> centroids;
    split_frames(s, [&](std::size_t, const Fft& fft, const std::vector<double>& heard, const std::vector<char>&) {
        const std::size_t b250 = fft.bin(250);
        double frame = 0, moment = 0;
        for (std::size_t b = 1; b < heard.size(); ++b) {
            frame += heard[b];
            moment += fft.hz(b) * heard[b];
            if (b < b250) low += heard[b];
        }
        total += frame;
        if (frame > 0) centroids.push_back(moment / frame);
    });
    return {centroids.empty() ? 0.0 : percentile(centroids, 0.5), db_power(total > 0 ? low / total : 0.0)};
}

Harshness harshness(const Stereo& s)
{
    constexpr int kSize = 8192;
    constexpr std::size_t kHop = kSize / 2, kHalfSecond = kRate / 2;
    Fft fft(kSize);
    const std::vector<float> mono = mono_of(s);
    const std::size_t b2k = fft.bin(2000), b5k = fft.bin(5000);
    std::vector<double> spectrum(fft.out.size()), power(fft.out.size());
    std::vector<double> half_band, half_total;
    for (std::size_t at = 0; at + kSize <= s.frames(); at += kHop) {
        std::fill(power.begin(), power.end(), 0.0);
        fft.add_power(mono, at, power);
        const std::size_t half = at / kHalfSecond;
        half_band.resize(half + 1);
        half_total.resize(half + 1);
        for (std::size_t b = 1; b < power.size(); ++b) {
            const double p = power[b] * a_weight(fft.hz(b));
            spectrum[b] += p;
            half_total[half] += p;
            if (b >= b2k && b < b5k) half_band[half] += p;
        }
    }
    // Means over a span of bins from running sums.
    std::vector<double> sums(spectrum.size() + 1);
    for (std::size_t b = 0; b < spectrum.size(); ++b) sums[b + 1] = sums[b] + spectrum[b];
    const auto mean_round = [&](double hz, double octaves) {
        const std::size_t from = fft.bin(hz * std::exp2(-octaves / 2));
        const std::size_t to = std::min(spectrum.size(), fft.bin(hz * std::exp2(octaves / 2)) + 1);
        return to > from ? (sums[to] - sums[from]) / static_cast<double>(to - from) : 0.0;
    };
    double peak = -HUGE_VAL;
    for (std::size_t b = b2k; b < b5k; ++b) {
        const double wide = mean_round(fft.hz(b), 1.0);
        if (wide > 0) peak = std::max(peak, db_power(mean_round(fft.hz(b), 1.0 / 12) / wide));
    }
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < half_total.size(); ++k)
        if (half_total[k] > 0) order.push_back(k);
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return half_band[a] * half_total[b] > half_band[b] * half_total[a]; });
    const std::size_t harshest = std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(0.05 * static_cast<double>(order.size()))));
    double band = 0, total = 0;
    for (std::size_t k = 0; k < std::min(harshest, order.size()); ++k) {
        band += half_band[order[k]];
        total += half_total[order[k]];
    }
    return {peak, db_power(total > 0 ? band / total : 0.0)};
}

double loudness_range(const Stereo& s)
{
    Meter meter(EBUR128_MODE_LRA);
    meter.add(s, 0, s.frames());
    double lra = 0;
    ebur128_loudness_range(meter.state, &lra);
    return lra;
}

namespace {

// Means centred on each sample over at most `half` on each side, narrowed at the ends so a straight
// line (a steady decay) stays exactly itself.
std::vector<double> centred_means(const std::vector<double>& x, std::size_t half)
{
    const std::size_t n = x.size();
    std::vector<double> sums(n + 1), out(n);
    for (std::size_t i = 0; i < n; ++i) sums[i + 1] = sums[i] + x[i];
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t h = std::min({half, i, n - 1 - i});
        out[i] = (sums[i + h + 1] - sums[i - h]) / static_cast<double>(2 * h + 1);
    }
    return out;
}

// The beating in a band's envelope (samples at `rate` a second) from `first` to `last`, with
// the moments on both sides telling what starts and stops there: its fluctuation between about 2
// and 20 Hz, as the depth m of 1 + m·cos, read only where notes hold. A level that doubles or
// halves within 20 ms in the band, or within 50 ms in the octave and more `above` it (where a bass
// note's harmonics and a kick's click mark their attacks), from or to at least half the loudest
// moment within a quarter of a second, is a note's attack or end or a drum. Two notes beating
// never change that fast below a depth of 1/3, and at 4 Hz only from about 0.8: deeper beats read
// as notes, which is why the scores' own test keeps seconds out of the low register. From 50 ms
// before such a change (the band's filter rings ahead of it) to 150 ms after it (a drum's thud),
// and every stretch of 0.1 s or more under a quarter of the loudest moment (a rest, a release's
// tail), are left out. The stretches left that last 0.3 s or more are read: the log envelope
// through a 33 ms mean and a 25 ms one (above 20 Hz is roughness, the fast flutter of a fifth or a
// fourth, not a wobble) less its 0.5 s mean (slower is a swell or a decay), whose RMS is m/√2.
double beating_depth(const std::vector<double>& envelope, const std::vector<double>& above, double rate, std::size_t first,
                     std::size_t last)
{
    const std::size_t n = envelope.size();
    if (first >= last || last > n) return 0.0;
    const double top = *std::max_element(envelope.begin() + static_cast<std::ptrdiff_t>(first), envelope.begin() + static_cast<std::ptrdiff_t>(last));
    if (!(top > 0)) return 0.0;
    const auto samples = [&](double seconds) { return static_cast<std::size_t>(std::lround(seconds * rate)); };
    const std::size_t jump = samples(0.020), lead = samples(0.05), settle = samples(0.15), rest = samples(0.1), shortest = samples(0.3);
    const std::size_t smooth = samples(0.033) / 2, slow = samples(0.5) / 2;
    std::vector<bool> held(n, true);
    for (std::size_t from = 0; from < n;) {
        std::size_t to = from;
        while (to < n && envelope[to] < 0.25 * top) ++to;
        if (to - from >= rest) std::fill(held.begin() + static_cast<std::ptrdiff_t>(from), held.begin() + static_cast<std::ptrdiff_t>(to), false);
        from = to + 1;
    }
    const std::size_t near = samples(0.25);
    // Above the band several partials together flutter fast; through the same means as the band's
    // wobble, what is left there are the attacks, over up to 50 ms. What happens there counts where
    // it could be heard against the band.
    const std::vector<double> attacks = centred_means(centred_means(above, samples(0.033) / 2), samples(0.025) / 2);
    for (const std::vector<double>* e : {&envelope, &attacks}) {
        const bool band = e == &envelope;
        const double floor = band ? 0.0 : 0.1 * top;
        const std::size_t span = band ? jump : samples(0.05);
        for (std::size_t i = span; i < n; ++i) {
            const double before = (*e)[i - span], now = (*e)[i];
            if ((now < 2 * before && before < 2 * now) || std::max(before, now) < floor) continue;
            const double local = *std::max_element(e->begin() + static_cast<std::ptrdiff_t>(i - std::min(i, near)),
                                                    e->begin() + static_cast<std::ptrdiff_t>(std::min(n, i + near)));
            if (std::max(before, now) < 0.5 * local) continue;
            const std::size_t from = i - span - std::min(i - span, lead);
            std::fill(held.begin() + static_cast<std::ptrdiff_t>(from), held.begin() + static_cast<std::ptrdiff_t>(std::min(n, i + settle)), false);
        }
    }
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t from = 0; from < n;) {
        if (!held[from]) {
            ++from;
            continue;
        }
        std::size_t to = from;
        while (to < n && held[to]) ++to;
        const std::size_t length = to - from;
        if (length >= shortest) {
            std::vector<double> level(length);
            for (std::size_t i = 0; i < length; ++i) level[i] = std::log(std::max(envelope[from + i], 0.01 * top));
            const std::vector<double> steady = centred_means(centred_means(level, smooth), smooth * 3 / 4);
            const std::vector<double> trend = centred_means(level, slow);
            for (std::size_t i = std::max(smooth, first - std::min(first, from)); i + smooth < length && from + i < last; ++i) {
                const double wobble = steady[i] - trend[i];
                sum += wobble * wobble;
                ++count;
            }
        }
        from = to;
    }
    return count > 0 ? std::sqrt(2 * sum / static_cast<double>(count)) : 0.0;
}

}  // namespace

std::vector<double> bass_beating(const Stereo& s, double bar_seconds)
{
    const auto bar = static_cast<std::size_t>(std::lround(bar_seconds * kRate));
    if (bar == 0 || s.frames() == 0) return {};
    const std::vector<float> mono = mono_of(s);
    double level = 0;
    for (const float x : mono) level += double(x) * x;
    level /= static_cast<double>(mono.size());
    // Each bar with a quarter of a second on both sides, so the band filter's ringing at the
    // frame's edges stays outside the bar.
    std::size_t size = 1;
    while (size < bar + kRate / 2) size *= 2;
    const std::size_t lead = (size - bar) / 2;
    Fft fft(static_cast<int>(size));
    std::fill(fft.window.begin(), fft.window.end(), 1.0f);
    const kiss_fft_cfg inverse = kiss_fft_alloc(static_cast<int>(size), 1, nullptr, nullptr);
    if (!inverse) throw std::runtime_error("FFT set-up failed");
    const std::unique_ptr<std::remove_pointer_t<kiss_fft_cfg>, void (*)(void*)> owner(inverse, kiss_fft_free);
    std::vector<kiss_fft_cpx> analytic(size), band(size);
    // The envelope is averaged over 100 samples: 441 a second, far above the beats it has to show.
    constexpr std::size_t kStep = 100;
    constexpr double kEnvelopeRate = static_cast<double>(kRate) / kStep;
    const std::size_t low = fft.bin(55), high = fft.bin(125);
    const std::size_t bars = static_cast<std::size_t>(static_cast<double>(s.frames()) / static_cast<double>(bar) + 0.01);
    // The envelope from a fifth of a second before the bar to as long after, so an attack on its
    // first beat is seen for what it is. Only the band's positive frequencies, doubled: the inverse
    // is the band's analytic signal, whose magnitude is its envelope.
    constexpr std::size_t kContext = kRate / 5 / kStep;
    const auto envelope_of = [&](std::size_t from_bin, std::size_t to_bin) {
        std::fill(analytic.begin(), analytic.end(), kiss_fft_cpx{0, 0});
        for (std::size_t b = from_bin; b < to_bin; ++b) analytic[b] = {2 * fft.out[b].r, 2 * fft.out[b].i};
        kiss_fft(inverse, analytic.data(), band.data());
        std::vector<double> envelope;
        for (std::size_t at = lead - kContext * kStep; at + kStep <= lead + bar + kContext * kStep; at += kStep) {
            double e = 0;
            for (std::size_t i = at; i < at + kStep; ++i) e += std::hypot(double(band[i].r), double(band[i].i)) / static_cast<double>(size);
            envelope.push_back(e / kStep);
        }
        return envelope;
    };
    std::vector<double> depths;
    for (std::size_t k = 0; k < bars; ++k) {
        fft.run(mono, (k * bar + mono.size() - lead % mono.size()) % mono.size());
        const std::vector<double> envelope = envelope_of(low, high), above = envelope_of(high, fft.bin(400));
        const std::size_t inside = envelope.size() - 2 * kContext;
        double power = 0, mean = 0;
        for (std::size_t i = kContext; i < kContext + inside; ++i) {
            power += envelope[i] * envelope[i] / 2;
            mean += envelope[i];
        }
        power /= static_cast<double>(inside);
        mean /= static_cast<double>(inside);
        if (power < 1e-4 * level || mean <= 0) {
            depths.push_back(0.0);
            continue;
        }
        depths.push_back(beating_depth(envelope, above, kEnvelopeRate, kContext, kContext + inside));
    }
    return depths;
}

std::vector<BandMargin> band_margins(const Stereo& effect, const Stereo& music, double effect_gain_db, double music_gain_db)
{
    constexpr std::size_t kFrame = kRate / 10, kHop = kRate / 100;
    constexpr int kLowest = -13, kHighest = 12;  // 50 Hz to 16 kHz
    constexpr std::size_t kBands = kHighest - kLowest + 1;
    Fft fft(static_cast<int>(kFrame));
    std::vector<double> power(fft.out.size());
    const auto levels = [&](const std::vector<float>& x, std::size_t at) {
        std::fill(power.begin(), power.end(), 0.0);
        fft.add_power(x, at, power);
        std::array<double, kBands> band{};
        for (std::size_t b = 1; b < power.size(); ++b) {
            const double k = std::round(3.0 * std::log2(fft.hz(b) / 1000.0));
            if (k >= kLowest && k <= kHighest) band[static_cast<std::size_t>(k - kLowest)] += power[b];
        }
        for (double& v : band) v = db_power(v);
        return band;
    };
    // The effect played once with silence on both sides.
    std::vector<float> shot(kFrame, 0.0f);
    const std::vector<float> effect_mono = mono_of(effect);
    shot.insert(shot.end(), effect_mono.begin(), effect_mono.end());
    shot.resize(shot.size() + kFrame, 0.0f);
    std::array<double, kBands> loudest;
    loudest.fill(-HUGE_VAL);
    for (std::size_t at = 0; at + kFrame <= shot.size(); at += kHop) {
        const auto l = levels(shot, at);
        for (std::size_t k = 0; k < kBands; ++k) loudest[k] = std::max(loudest[k], l[k]);
    }
    const std::vector<float> music_mono = mono_of(music);
    std::vector<std::vector<double>> music_levels(kBands);
    for (std::size_t at = 0; at < music_mono.size(); at += kHop) {
        const auto l = levels(music_mono, at);
        for (std::size_t k = 0; k < kBands; ++k) music_levels[k].push_back(l[k]);
    }
    std::vector<BandMargin> out;
    for (std::size_t k = 0; k < kBands; ++k) {
        const double loud = music_levels[k].empty() ? -HUGE_VAL : percentile(music_levels[k], 0.9);
        out.push_back({1000.0 * std::exp2((static_cast<double>(k) + kLowest) / 3.0),
                       loudest[k] + effect_gain_db - (loud + music_gain_db)});
    }
    return out;
}

}  // namespace datagen::sound
