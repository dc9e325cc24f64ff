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
    constexpr int kSize = 4096;
    constexpr std::size_t kHop = 2048;
    Fft fft(kSize);
    const std::vector<float> mono = mono_of(s);
    std::vector<double> weight(fft.out.size());
    for (std::size_t b = 1; b < weight.size(); ++b) weight[b] = a_weight(fft.hz(b));
    const std::size_t b1k = fft.bin(1000), b4k = fft.bin(4000), b20k = fft.bin(20000);
    // A peak must clear the local floor by 9 dB; it and its neighbours (the core of the Hann window's
    // main lobe, nearly all of a steady tone's energy) are tonal.
    constexpr std::size_t kFloorReach = 32, kLobe = 1;
    const double kPeakOverFloor = std::pow(10.0, 0.9);
    double total = 0, presence = 0, air = 0;
    std::vector<double> noise;  // per frame
    std::vector<double> power(fft.out.size()), near;
    std::vector<char> tonal(fft.out.size());
    for (std::size_t at = 0; at + kSize <= s.frames(); at += kHop) {
        std::fill(power.begin(), power.end(), 0.0);
        fft.add_power(mono, at, power);
        for (std::size_t b = 1; b < power.size(); ++b) {
            const double p = power[b] * weight[b];
            total += p;
            if (b >= b1k && b < b4k) presence += p;
            if (b >= b4k) air += p;
        }
        std::fill(tonal.begin(), tonal.end(), 0);
        for (std::size_t b = b4k - kLobe; b < b20k + kLobe && b + 1 < power.size(); ++b) {
            if (power[b] < power[b - 1] || power[b] <= power[b + 1]) continue;
            near.assign(power.begin() + static_cast<std::ptrdiff_t>(b - kFloorReach),
                        power.begin() + static_cast<std::ptrdiff_t>(std::min(power.size(), b + kFloorReach + 1)));
            if (power[b] <= kPeakOverFloor * percentile(near, 0.2)) continue;
            for (std::size_t k = b - kLobe; k <= b + kLobe && k < tonal.size(); ++k) tonal[k] = 1;
        }
        double frame_noise = 0;
        for (std::size_t b = b4k; b < b20k; ++b)
            if (!tonal[b]) frame_noise += power[b] * weight[b];
        noise.push_back(frame_noise);
    }
    double bed = 0;
    const auto reach = static_cast<std::ptrdiff_t>(std::lround(2.0 * kRate / kHop));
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

}  // namespace datagen::sound
