/*
 * Renders the tracks and effects, exports the scores, and measures the finished files.
 * `make_sounds` collects its work as a list of jobs, and two threads draw from that list through a
 * shared counter until it is empty or one of them fails. `write_scores` needs only the pieces, but
 * `print_measurements` reads the sound files back from disk, so they must have been written first.
 */
#include "tools/datagen/sound/sound.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/datagen/sound/effects.hpp"
#include "tools/datagen/sound/encode.hpp"
#include "tools/datagen/sound/measure.hpp"
#include "tools/datagen/sound/midi.hpp"
#include "tools/datagen/sound/music.hpp"
#include "tools/datagen/sound/sampler.hpp"

namespace datagen::sound {

// An `only` that matches nothing leaves the job list empty, and the call returns without writing
// or throwing.
void make_sounds(const std::filesystem::path& dir, std::string_view only)
{
    // Fixed quality: small files, and the same bytes on every run with the same libvorbis.
    constexpr float kMusicQuality = 0.3f;
    constexpr float kEffectQuality = 0.5f;
    std::vector<std::function<void(Sampler&)>> jobs;
    for (Piece& piece : pieces()) {
        if (!only.empty() && piece.file != only) continue;
        // The job takes its piece along because it runs after this loop has ended. `dir` is held
        // by reference, which works because both workers finish before the function returns.
        jobs.push_back([&dir, piece = std::move(piece)](Sampler& sampler) {
            write_ogg(dir / piece.file, perform(piece, sampler), kMusicQuality, piece.score.title);
        });
    }
    // The longest first, so the two workers finish together.
    if (jobs.size() == 5) std::swap(jobs[0], jobs[4]);
    if (only.empty() || only == "effects") jobs.push_back([&](Sampler& sampler) {
        // The effects form one job and so share one sampler. Since a synthesiser keeps traces of
        // what it played, reordering these calls could change the files.
        write_wav(dir / "flower_grow.wav", effect_grow(sampler));
        write_wav(dir / "flower_select.wav", effect_select(sampler));
        write_wav(dir / "flower_charge.wav", effect_charge(sampler));
        write_ogg(dir / "flower_grow_finish.ogg", effect_grow_finish(sampler), kEffectQuality, "Grow finish");
        write_ogg(dir / "flower_liftoff.ogg", effect_liftoff(sampler), kEffectQuality, "Lift-off");
    });
    // The atomic increment hands each index to one worker only, so no job runs twice.
    std::atomic<std::size_t> next{0};
    std::mutex failure_lock;
    std::exception_ptr failure;
    // Each job plays on a synthesiser of its own: one keeps traces of what it played before, so a
    // piece would come out differently after another than alone.
    auto worker = [&] {
        // An exception leaving the helper's thread function would end the program, so it is caught
        // here and kept for the calling thread.
        try {
            for (std::size_t i; (i = next++) < jobs.size();) {
                Sampler sampler;
                jobs[i](sampler);
            }
        } catch (...) {
            const std::lock_guard lock(failure_lock);
            if (!failure) failure = std::current_exception();
            // Moving the counter to the end stops the other worker from taking a new job; the one
            // it is on still runs to its end. Only the first failure is kept.
            next = jobs.size();
        }
    };
    std::thread helper(worker);
    // The calling thread is the second worker. `failure` can be read without the lock below
    // because the helper has been joined by then.
    worker();
    helper.join();
    if (failure) std::rethrow_exception(failure);
}

void write_scores(const std::filesystem::path& dir)
{
    for (const Piece& piece : pieces()) {
        auto name = std::filesystem::path(piece.file).replace_extension(".mid");
        write_midi(dir / name, piece.score);
    }
}

void print_measurements(const std::filesystem::path& dir)
{
    const char* tracks[] = {"OST.ogg", "Bokeh.ogg", "Golden_Glow.ogg", "Rainbow_Noise_Shortened.ogg", "Overtuned.ogg"};
    std::printf("%-28s %7s %7s %6s %6s %6s %6s %6s %6s %6s %6s %5s %5s\n", "track", "seconds", "LUFS", "dBTP",
                "1-4k", ">4k", "bed%", "bed dB", ">4k-b", "twins", "<4k tw", "bassr", "mono");
    for (const char* name : tracks) {
        // The figures describe the decoded file, so the losses of Vorbis encoding are included.
        const Stereo s = read_sound(dir / name).pcm;
        const BandShares bands = band_shares(s);
        const MonoFold fold = mono_fold(s);
        std::printf("%-28s %7.1f %7.2f %6.2f %6.1f %6.1f %5.1f%% %6.1f %6.1f %5.0f%% %5.0f%% %5.2f %5.2f\n", name,
                    static_cast<double>(s.frames()) / kRate, integrated_lufs(s), true_peak_db(s), bands.presence_db,
                    bands.air_db, 100 * bands.bed_share, bands.bed_db, bands.clean_air_db, 100 * twin_share(s),
                    100 * twin_share(s, 4.0, 4000.0), fold.bass_correlation, fold.loss_lu);
    }
    // The top end, balance, dynamics and bass of each track; bass wobble in its own bars of 4/4.
    std::printf("\n%-28s %6s %6s %6s %7s %7s %6s %6s %6s %7s %6s %5s %6s %5s\n", "track", "tonal", "8-20k", "lines",
                "steady", "med s", "p99-md", "2-5pk", "harsh", "centre", "<250", "LRA", "wobble", "bar");
    for (const Piece& piece : pieces()) {
        const Stereo s = read_sound(dir / piece.file).pcm;
        const TopEnd top = top_end(s);
        const ToneBalance balance = tone_balance(s);
        const Harshness harsh = harshness(s);
        // The window is one bar in seconds: at 120 beats a minute, 4 * 0.5 = 2.
        const std::vector<double> wobble = bass_beating(s, 4 * piece.score.beat_seconds());
        // With no bars at all this is the end iterator, which must not be dereferenced; the row
        // then shows a wobble of 0. Bars are printed counting from 1.
        const auto worst = std::max_element(wobble.begin(), wobble.end());
        std::printf("%-28s %5.0f%% %5.0f%% %5.0f%% %7.1f %7.1f %6.1f %6.1f %6.1f %7.0f %6.1f %5.1f %6.2f %5td\n", piece.file.c_str(),
                    100 * top.tonal_share, 100 * top.high_tonal_share, 100 * top.line_share, top.steady_line_db,
                    top.median_second_db, top.loud_second_db, harsh.peak_db, harsh.harsh_share_db,
                    balance.median_centroid_hz, balance.low_db, loudness_range(s), worst == wobble.end() ? 0.0 : *worst,
                    worst - wobble.begin() + 1);
    }
    // Each effect over the track of the scene that plays it, both at the game's mixer volumes.
    struct Shot {
        const char* name;
        int volume;
        const char* over;
    };
    const Shot shots[] = {
        {"flower_grow.wav", 80, "Golden_Glow.ogg"},
        {"flower_select.wav", 80, "Bokeh.ogg"},
        {"flower_grow_finish.ogg", 128, "Golden_Glow.ogg"},
        {"flower_charge.wav", 128, "Rainbow_Noise_Shortened.ogg"},
        {"flower_liftoff.ogg", 128, "Rainbow_Noise_Shortened.ogg"},
    };
    std::printf("\n%-24s %7s %7s %8s %8s %8s %8s %11s %11s\n", "effect", "seconds", "dBTP", "LU/int", "LU/med",
                "LU/p90", "DC", "first 3 ms", "last 10 ms");
    for (const Shot& shot : shots) {
        const Stereo s = read_sound(dir / shot.name).pcm;
        const Stereo music = read_sound(dir / shot.over).pcm;
        // The music is taken at volume 64 of 128, about -6.0 dB. Subtracting this below raises the
        // effect's margin by as much: an effect at volume 80 loses about 4.1 dB, so against music
        // of equal measured loudness it comes out at about +1.9 LU.
        const double at_volume = 20 * std::log10(64 / 128.0);
        const Levels levels = short_levels(music);
        const double effect = loudest_lufs(s) + 20 * std::log10(shot.volume / 128.0);
        // The tiny starting peak keeps the division below from being 0 / 0 for a silent file,
        // which then shows 0%.
        float end_peak = 0, peak = 1e-9f;
        for (std::size_t i = 0; i < s.frames(); ++i) {
            const float a = std::max(std::abs(s.l[i]), std::abs(s.r[i]));
            peak = std::max(peak, a);
            // True for the last hundredth of a second. Adding on the left avoids `frames() - kRate
            // / 100`, which would wrap round, being unsigned, for a shorter sound.
            if (i + kRate / 100 >= s.frames()) end_peak = std::max(end_peak, a);
        }
        std::printf("%-24s %7.2f %7.2f %+8.1f %+8.1f %+8.1f %8.4f %10.0f%% %10.0f%%\n", shot.name,
                    static_cast<double>(s.frames()) / kRate, true_peak_db(s),
                    effect - integrated_lufs(music) - at_volume, effect - levels.median - at_volume,
                    effect - levels.loud - at_volume, dc_offset(s), 100 * onset_step(s), 100 * end_peak / peak);
    }
    // The charge tick over Rainbow's loud passages, band by band: the bands where it stands out most.
    std::vector<BandMargin> margins = band_margins(read_sound(dir / "flower_charge.wav").pcm,
                                                   read_sound(dir / "Rainbow_Noise_Shortened.ogg").pcm, 0.0,
                                                   20 * std::log10(64 / 128.0));
    // The widest margins must come first, because the loop below prints from the front; the count
    // of bands at 6 dB or more does not depend on the order.
    std::sort(margins.begin(), margins.end(), [](const BandMargin& a, const BandMargin& b) { return a.margin_db > b.margin_db; });
    const auto clear = std::count_if(margins.begin(), margins.end(), [](const BandMargin& m) { return m.margin_db >= 6.0; });
    std::printf("\nflower_charge over Rainbow's 90th percentile in %td third-octave bands by 6 dB or more; the most:", clear);
    for (std::size_t k = 0; k < std::min<std::size_t>(6, margins.size()); ++k)
        std::printf(" %.0f Hz %+.1f dB%s", margins[k].centre_hz, margins[k].margin_db, k + 1 < 6 ? "," : "\n");
}

}  // namespace datagen::sound
