#include "tools/datagen/sound/sampler.hpp"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <string>

namespace datagen::sound {
namespace {

constexpr int kMelodic = 0;
constexpr int kDrums = 9;  // General MIDI's percussion channel

// FluidSynth's notices about the SoundFont's own quirks are not ours to print.
void quiet_fluidsynth()
{
    for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);
}

// SoundFonts close the filter by up to two octaves as the velocity falls, which leaves notes
// played softly muffled rather than soft; we keep a quarter of that.
void soften_velocity_filter(fluid_synth_t* synth)
{
    fluid_mod_t* mod = new_fluid_mod();
    fluid_mod_set_source1(mod, FLUID_MOD_VELOCITY, FLUID_MOD_GC | FLUID_MOD_LINEAR | FLUID_MOD_UNIPOLAR | FLUID_MOD_NEGATIVE);
    fluid_mod_set_source2(mod, FLUID_MOD_VELOCITY, FLUID_MOD_GC | FLUID_MOD_SWITCH | FLUID_MOD_UNIPOLAR | FLUID_MOD_POSITIVE);
    fluid_mod_set_dest(mod, GEN_FILTERFC);
    fluid_mod_set_amount(mod, -600);
    // OVERWRITE replaces a default modulator only if its sources, flags and destination all match;
    // with any of them changed, this one would be added beside it. The synth keeps a copy, so ours
    // can be freed.
    fluid_synth_add_default_mod(synth, mod, FLUID_SYNTH_OVERWRITE);
    delete_fluid_mod(mod);
}

}  // namespace

Sampler::Sampler(const std::filesystem::path& soundfont)
{
    // FluidSynth fills its process-wide tables as the first synthesiser is made, and a second one
    // made at the same moment does not wait for them: the piece it then played came out different
    // in half the runs. Synthesisers are made one at a time; each plays on its own thereafter.
    static std::mutex making;
    const std::lock_guard made(making);
    quiet_fluidsynth();
    if (!std::filesystem::is_regular_file(soundfont))
        throw std::runtime_error("no SoundFont at " + soundfont.string() +
                                 " (Debian's fluid-soundfont-gm; scripts/deps test installs it)");
    settings_ = new_fluid_settings();
    fluid_settings_setnum(settings_, "synth.sample-rate", kRate);
    fluid_settings_setint(settings_, "synth.reverb.active", 0);
    fluid_settings_setint(settings_, "synth.chorus.active", 0);
    fluid_settings_setint(settings_, "synth.cpu-cores", 1);
    fluid_settings_setint(settings_, "synth.polyphony", 512);
    fluid_settings_setnum(settings_, "synth.gain", 0.5);
    synth_ = new_fluid_synth(settings_);
    font_ = synth_ ? fluid_synth_sfload(synth_, soundfont.c_str(), 0) : FLUID_FAILED;
    if (synth_) soften_velocity_filter(synth_);
    if (font_ == FLUID_FAILED) {
        if (synth_) delete_fluid_synth(synth_);
        delete_fluid_settings(settings_);
        throw std::runtime_error("FluidSynth cannot load the SoundFont " + soundfont.string());
    }
}

Sampler::~Sampler()
{
    delete_fluid_synth(synth_);
    delete_fluid_settings(settings_);
}

Stereo Sampler::play(const Instrument& instrument, std::vector<Hit> hits, std::size_t frames, bool loop, double tail)
{
    // This must come before the program is selected, because a reset puts the channels back to
    // their default programs.
    fluid_synth_system_reset(synth_);
    const int channel = instrument.drums ? kDrums : kMelodic;
    if (fluid_synth_program_select(synth_, channel, font_, instrument.drums ? 128 : 0, instrument.program) != FLUID_OK)
        throw std::runtime_error(std::string("the SoundFont has no ") + instrument.name);

    struct Event {
        std::size_t frame;
        bool on;
        int pitch, velocity;
    };
    std::vector<Event> events;
    for (const Hit& h : hits) {
        const auto on = static_cast<std::size_t>(std::llround(std::max(0.0, h.start) * kRate));
        // The end is at least one frame after the start: at equal frames the sort puts note-offs
        // first, so a zero-length note would be released before it began and then ring on.
        const auto off = std::max(on + 1, static_cast<std::size_t>(std::llround((h.start + h.length) * kRate)));
        // A note-on with velocity 0 means note-off in MIDI, hence the floor of 1.
        events.push_back({on, true, h.pitch, std::clamp(h.velocity, 1, 127)});
        events.push_back({off, false, h.pitch, 0});
    }
    // At the same moment a note ends before the next begins, so a repeated pitch sounds again.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.frame != b.frame ? a.frame < b.frame : !a.on && b.on;
    });

    const std::size_t length = frames + (loop ? static_cast<std::size_t>(tail * kRate) : 0);
    Stereo out(length);
    std::size_t at = 0;
    // Renders from `at` up to `frame`, cut to the buffer; events at or past the end therefore add
    // no samples beyond it.
    auto render_to = [&](std::size_t frame) {
        frame = std::min(frame, length);
        if (frame <= at) return;
        fluid_synth_write_float(synth_, static_cast<int>(frame - at), out.l.data(), static_cast<int>(at), 1,
                                out.r.data(), static_cast<int>(at), 1);
        at = frame;
    };
    for (const Event& e : events) {
        render_to(e.frame);
        if (e.on)
            fluid_synth_noteon(synth_, channel, e.pitch, e.velocity);
        else
            fluid_synth_noteoff(synth_, channel, e.pitch);
    }
    render_to(length);
    if (loop) {
        // The modulo lets a tail longer than the loop wrap several times: with 100 frames and a
        // length of 250, sample 230 is added to sample 30.
        for (std::size_t i = frames; i < length; ++i) {
            out.l[i % frames] += out.l[i];
            out.r[i % frames] += out.r[i];
        }
        out.l.resize(frames);
        out.r.resize(frames);
    }
    return out;
}

}  // namespace datagen::sound
