#include "tools/datagen/sound/sound.hpp"

#include <atomic>
#include <cstdio>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/datagen/sound/effects.hpp"
#include "tools/datagen/sound/encode.hpp"
#include "tools/datagen/sound/music.hpp"

namespace datagen::sound {

void make_sounds(const std::filesystem::path& dir)
{
    // Fixed quality: small files, and the same bytes on every run with the same libvorbis.
    constexpr float kMusicQuality = 0.3f;
    constexpr float kEffectQuality = 0.5f;
    const std::vector<std::function<void()>> jobs = {
        // Longest first, so the two workers finish together.
        [&] { write_ogg(dir / "Rainbow_Noise_Shortened.ogg", track_rainbow(), kMusicQuality, "Rainbow Noise"); },
        [&] { write_ogg(dir / "Bokeh.ogg", track_bokeh(), kMusicQuality, "Bokeh"); },
        [&] { write_ogg(dir / "OST.ogg", track_ost(), kMusicQuality, "OST"); },
        [&] { write_ogg(dir / "Golden_Glow.ogg", track_golden_glow(), kMusicQuality, "Golden Glow"); },
        [&] { write_ogg(dir / "Overtuned.ogg", track_overtuned(), kMusicQuality, "Overtuned"); },
        [&] {
            write_wav(dir / "flower_grow.wav", effect_grow());
            write_wav(dir / "flower_select.wav", effect_select());
            write_wav(dir / "flower_charge.wav", effect_charge());
            write_ogg(dir / "flower_grow_finish.ogg", effect_grow_finish(), kEffectQuality, "Grow finish");
            write_ogg(dir / "flower_liftoff.ogg", effect_liftoff(), kEffectQuality, "Lift-off");
        },
    };
    std::atomic<std::size_t> next{0};
    std::mutex failure_lock;
    std::exception_ptr failure;
    auto worker = [&] {
        for (std::size_t i; (i = next++) < jobs.size();) {
            try {
                jobs[i]();
            } catch (...) {
                const std::lock_guard lock(failure_lock);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    std::thread helper(worker);
    worker();
    helper.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace datagen::sound
