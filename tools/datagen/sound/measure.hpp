#pragma once
// Listening proxies: what a player hears of a sound, put in numbers. The generator masters with
// them and the data tests check the finished files with the same code.

#include <filesystem>
#include <vector>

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

// The 100 ms K-weighted levels (ungated, LUFS) of a loop, every 10 ms round it: the median and the
// 90th percentile, what a sound laid over it has to stand above.
struct Levels {
    double median;
    double loud;  // 90th percentile: the loud passages
};
Levels short_levels(const Stereo& s);

// Shares of the A-weighted energy, in dB of the A-weighted total, from 4096-point frames (hop 2048)
// of the mono mix; and the steady noise floor above 4 kHz. Each bin is tonal (within the main lobe
// of a local peak more than 9 dB over the 20th percentile of the bins within ±32) or noise-like;
// the bed is, frame by frame, the 10th percentile over 4 s (round the loop) of the A-weighted
// noise-like energy from 4 to 20 kHz: a hiss that never stops, not a hat that plays and rests.
struct BandShares {
    double presence_db;  // 1-4 kHz: melody fundamentals and the character of instruments
    double air_db;       // above 4 kHz: breath, shimmer, cymbals, the top of reverb tails
    double bed_share;    // 0..1: the bed's part of the energy above 4 kHz
    double bed_db;       // the bed against the whole A-weighted energy
    double clean_air_db; // above 4 kHz with the bed taken out: the brightness the instruments give
};
BandShares band_shares(const Stereo& s);

// The top end as the tonal/noise split above reads it, A-weighted, mono mix. Isolated sine
// partials ping like glass where instruments give partials in a bed of breath, bow and reverb; a
// partial held for seconds is a whistle; brightness that comes in a few moments leaves the rest dull.
struct TopEnd {
    double tonal_share;       // 0..1: tonal part of the energy above 4 kHz
    double high_tonal_share;  // 0..1: tonal part of the energy from 8 to 20 kHz
    double line_share;        // 0..1: part of the energy above 4 kHz in lines (a bin tonal for 2 s or longer)
    double steady_line_db;    // lines whose level falls less than 3 dB/s, against the whole energy
    double median_second_db;  // the >4 kHz share of each second: the median second
    double loud_second_db;    // the 99th percentile second, over the median
};
TopEnd top_end(const Stereo& s);

// Where the weight of the sound sits, A-weighted, mono mix, from the same 4096-point frames.
struct ToneBalance {
    double median_centroid_hz;  // the median over frames of the spectral centroid
    double low_db;              // below 250 Hz, against the whole energy
};
ToneBalance tone_balance(const Stereo& s);

// The 2-5 kHz region, where the ear is most sensitive and a resonance grates, A-weighted, mono mix.
struct Harshness {
    // The long-term spectrum (Welch, 8192 points) averaged over 1/12 octave against over an octave
    // round each frequency from 2 to 5 kHz: the highest, dB. A pure tone alone reads about 10.9 (an
    // octave is twelve twelfths wide), a smooth spectrum 0.
    double peak_db;
    // The 2-5 kHz share of the harshest 5 % of half-seconds taken together, dB.
    double harsh_share_db;
};
Harshness harshness(const Stereo& s);

// EBU R128 loudness range (LRA), LU: how far the music moves between its soft and loud passages.
double loudness_range(const Stereo& s);

// The audible wobble of the bass, bar by bar (bars of `bar_seconds` from the start, the last one
// wrapping round the loop): the amplitude-modulation depth of the 55-125 Hz band, that is the
// envelope's fluctuation between about 2 and 20 Hz (where two close low notes beat) as the depth m
// of an envelope 1 + m·cos, read while notes hold: a note's attack, its end, a drum and a rest are
// rhythm, not a wobble, and slower swells and faster roughness fall outside.
// A bar whose band is more than 40 dB under the track's level reads 0.
std::vector<double> bass_beating(const Stereo& s, double bar_seconds);

// An effect over a track, both at the game's gains (dB): per third-octave band (centres 1000·2^(k/3)
// from 50 Hz to 16 kHz), the effect's loudest 100 ms level over the track's 90th-percentile 100 ms
// level (every 10 ms round the loop), mono mix. Levels in one band compare alike whatever the
// weighting.
struct BandMargin {
    double centre_hz;
    double margin_db;
};
std::vector<BandMargin> band_margins(const Stereo& effect, const Stereo& music, double effect_gain_db, double music_gain_db);

// The share (0..1) of half-second moments that have a near-identical twin (by the levels of their
// third-octave bands centred from 50 Hz up to `top_hz`) at least `min_apart` seconds away, counting
// round the loop.
double twin_share(const Stereo& s, double min_apart = 4.0, double top_hz = 16000.0);

// How far a returning passage repeats the notes of the first: for `beats` beats of `beat_seconds`
// from `first` and from `second` (seconds), the mean cosine of each pair of beats' chroma (the
// energy from 60 Hz to 4 kHz folded into the twelve pitch classes). 1: the same notes in the same
// places, whatever the level or the air above them.
double beat_chroma_likeness(const Stereo& s, double beat_seconds, double first, double second, int beats);

// The low end as a mono speaker plays it: the correlation of left and right below 200 Hz (1: one
// centred source), and how much quieter (LU, integrated) the mono sum (L+R)/2 is than the stereo.
struct MonoFold {
    double bass_correlation;
    double loss_lu;
};
MonoFold mono_fold(const Stereo& s);

// The larger of the two channels' mean sample, as a share of full scale.
double dc_offset(const Stereo& s);

// The largest step between neighbouring samples over the first `seconds`, silence before the first
// sample included, as a share of the sound's peak: a click at the start shows as a large step.
double onset_step(const Stereo& s, double seconds = 0.003);

}  // namespace datagen::sound
