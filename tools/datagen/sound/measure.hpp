#pragma once
// Listening proxies: what a player hears of a sound, put in numbers. The generator masters with
// them and the data tests check the finished files with the same code.

#include <filesystem>

#include "tools/datagen/sound/dsp.hpp"

namespace datagen::sound {

// A decoded file: rate and channel count as stored; `pcm` holds the first two channels.
struct Decoded {
    int rate = 0;
    int channels = 0;
    Stereo pcm;
};

// Reads a 16-bit PCM WAV or an Ogg Vorbis file; an unreadable file gives rate 0 and no frames.
Decoded read_sound(const std::filesystem::path& path);

// EBU R128 integrated loudness, LUFS (gated, K-weighted, both channels).
double integrated_lufs(const Stereo& s);

// The largest inter-sample peak (4x oversampled, ITU-R BS.1770), dBTP.
double true_peak_db(const Stereo& s);

// The loudest stretch of `window` seconds, K-weighted and ungated, LUFS. The sound is followed by
// silence, so a sound shorter than the window counts as heard once.
double loudest_lufs(const Stereo& s, double window = 0.1);

// Shares of the A-weighted energy, in dB of the A-weighted total, from the mean spectrum.
struct BandShares {
    double presence_db;  // 1-4 kHz: melody fundamentals and the character of instruments
    double air_db;       // above 4 kHz: breath, shimmer, cymbals, the top of reverb tails
};
BandShares band_shares(const Stereo& s);

// The share (0..1) of half-second moments that have a near-identical twin (by the levels of their
// third-octave bands) at least `min_apart` seconds away, counting round the loop.
double twin_share(const Stereo& s, double min_apart = 4.0);

// The largest step between neighbouring samples over the first `seconds`, silence before the first
// sample included, as a share of the sound's peak: a click at the start shows as a large step.
double onset_step(const Stereo& s, double seconds = 0.003);

}  // namespace datagen::sound
