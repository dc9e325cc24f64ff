// The game's frames measured side by side in one run, printed as a Markdown table:
//  - every scene moment (fixed seed, scripted keys): think time per step, sprites per frame, the
//    engine's CPU per frame into a sink that only takes the records, and the real frame time;
//  - the same frame replayed from its unculled records through a minimal raw instanced path;
//  - the canonical workload (20 000 rotated, textured sprites of 10 to 40 px at alpha 0.8) through
//    RendererState and through SDL_Renderer's SDL_RenderGeometry on a context of its own, alternately.
// Needs no display (SDL's offscreen driver). Run from the repository root:
//   build/<dir>/bench/scene_bench [repetitions [moment-name-part]]
//   build/<dir>/bench/scene_bench profile <moment> [frames]   (no GL: the draw path alone)
//   build/<dir>/bench/scene_bench records <file>   (every moment's records, to compare byte for byte)
//   build/<dir>/bench/scene_bench pictures [dir]   (the canonical workload's pictures against a
//                                                   supersampled one; the first frame's into dir)

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/moments.hpp"
#include "tests/support/picture.hpp"
#include "quillow/sheet/regions.hpp"
#include "quillow/src/draw.hpp"
#include "ostrel/src/renderer/batch.hpp"
#include "ostrel/src/renderer/gl.hpp"
#include "ostrel/src/renderer/pipeline.hpp"
#include "ostrel/src/renderer/renderer.hpp"
#include "ostrel/src/renderer/shader.hpp"
#include "ostrel/src/renderer/sheet.hpp"

namespace {

using namespace ostrel;
using namespace ostrel::renderer;
using namespace ostrel::math;

// Reads the steady clock, which doesn't jump when the system time is set. Its zero point is
// unspecified, so a result means something only as the difference between two calls.
double wall_ms()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Counts CPU time of the calling thread alone, so work that a GL driver does on threads of its own
// shows up in the wall time but not here. 2 s and 500000 ns give 2000.5 ms.
double cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Wall and main-thread CPU time of `f`, the best of `reps` runs: on a shared machine the
// fastest run is the one least disturbed by others.
struct Cost {
    double wall = 0.0;
    double cpu = 0.0;
};
// Ways of doing the same thing, run alternately so that load from other processes falls on all
// alike.
std::vector<Cost> measure_alternately(int reps, const std::vector<std::function<void()>>& ways)
{
    // One list per way, filled once per repetition. The minimum of an empty list is undefined, so
    // `reps` must be at least 1; main clamps it before it gets here.
    std::vector<std::vector<double>> walls(ways.size());
    std::vector<std::vector<double>> cpus(ways.size());
    for (int i = 0; i < reps; ++i) {
        for (std::size_t k = 0; k < ways.size(); ++k) {
            // The wall clock is read first and last, so its span encloses the CPU clock's, and the
            // two CPU readings sit directly around the call.
            const double w = wall_ms();
            const double c = cpu_ms();
            ways[k]();
            cpus[k].push_back(cpu_ms() - c);
            walls[k].push_back(wall_ms() - w);
        }
    }
    std::vector<Cost> out(ways.size());
    // The two minima are taken separately, so the wall and CPU figures of one result may come from
    // different runs.
    for (std::size_t k = 0; k < ways.size(); ++k) out[k] = {std::ranges::min(walls[k]), std::ranges::min(cpus[k])};
    return out;
}

// Repeats one way on its own, with the same need for `reps` of at least 1. Whatever `f` captures
// by reference carries over from run to run, such as the frame counter in canonical_sdl.
template <class F>
Cost measure(int reps, F&& f)
{
    std::vector<double> walls;
    std::vector<double> cpus;
    for (int i = 0; i < reps; ++i) {
        const double w = wall_ms();
        const double c = cpu_ms();
        f();
        cpus.push_back(cpu_ms() - c);
        walls.push_back(wall_ms() - w);
    }
    return {std::ranges::min(walls), std::ranges::min(cpus)};
}

// Takes the records and keeps nothing: what building them costs.
class NullSink final : public InstanceSink {
public:
    // Hands out the same memory for each batch, so the records of one batch are overwritten by the
    // next.
    SpriteInstance* begin_batch() override { return region_.get(); }
    void submit(std::uint32_t count, bool, float, const PictureFits*) override
    {
        // Adds up over the sink's whole life and isn't reset between frames.
        records += count;
        // The volatile read gives the last record a visible use, which keeps the compiler from
        // treating the writes as dead. It needs `count` to be at least 1, since 0 - 1 wraps around
        // in an unsigned 32-bit number.
        volatile float sink = region_[count - 1].alpha;
        (void)sink;
    }
    std::uint64_t records = 0;

private:
    // The memory starts uninitialised, which saves clearing it; its contents mean nothing until a
    // batch has been written into it.
    std::unique_ptr<SpriteInstance[]> region_ =
        std::make_unique_for_overwrite<SpriteInstance[]>(RendererState::max_instances);
};

// The game's sheet's fits, as the renderer finds them while drawing.
PictureFits& sheet_fits()
{
    // Built on the first call and then shared by reference, so the sheet is decoded once per run
    // and shapes found for one moment are there for the next. A sheet that can't be loaded ends
    // the program.
    static PictureFits fits = [] {
        auto image = ostrel::png::load(quillow::sheet::file);
        if (!image) {
            std::fprintf(stderr, "%s\n", image.error().text.c_str());
            std::exit(1);
        }
        return PictureFits(*image);
    }();
    return fits;
}

std::uint64_t textured_records(const RecordingSink& sink)
{
    std::uint64_t n = 0;
    // Solid batches add nothing: textured batches of 300 and 50 records with a solid one of 2
    // between them give 350.
    for (const auto& b : sink.batches) n += b.textured ? b.records.size() : 0;
    return n;
}

// The frame's batches as the scene sends them, culled or not.
RecordingSink record(scene::Scene& scene, const Letterbox& box, bool cull)
{
    // The state writes into this local sink, so the last, partly filled batch has to be flushed
    // before the sink is returned or its records would be missing. No fits are passed here, unlike
    // in the engine measurement in main.
    RecordingSink sink;
    RendererState state(sink, cull);
    const Mat3 view = view_transform(box);
    state.set_base_transform(view);
    scene.draw(state, view);
    state.flush_buffers();
    return sink;
}

// How sprites were textured before minified ones were filtered: one bilinear sample of the
// sheet's full-size level, whatever the sprite's size.
constexpr std::string_view unfiltered_fragment_shader_source =
    "#version 140\n"
    "\n"
    "uniform sampler2D t_Texture;\n"
    "AFFINE in vec2 v_Uv;\n"
    "flat in vec3 v_Color;\n"
    "flat in float v_Alpha;\n"
    "\n"
    "out vec4 TargetScreen;\n"
    "\n"
    "void main()\n"
    "{\n"
    "    TargetScreen = texture(t_Texture, v_Uv) * vec4(v_Color, v_Alpha);\n"
    "}\n";

// The floor: the same records, each batch uploaded with glBufferData and drawn instanced with
// the same shaders and blending, nothing else. `Unfiltered` draws them as sprites were textured
// before minified ones were filtered, to show what the filtering costs.
class RawPath {
public:
    enum class Texturing { filtered, unfiltered };

    explicit RawPath(Texturing texturing)
    {
        auto image = ostrel::png::load(quillow::sheet::file);
        if (!image) {
            std::fprintf(stderr, "%s\n", image.error().text.c_str());
            std::exit(1);
        }
        auto sheet = create_sheet(*image);
        if (!sheet) {
            std::fprintf(stderr, "%s\n", sheet.error().c_str());
            std::exit(1);
        }
        sheet_ = std::move(*sheet);
        const bool filtered = texturing == Texturing::filtered;
        if (!filtered) {
            gl::api.BindTexture(GL_TEXTURE_2D, sheet_.texture.get());
            gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        }
        programs_[0] = link(solid_fragment_shader_source);
        programs_[1] = link(filtered ? textured_fragment_shader_source : unfiltered_fragment_shader_source);
        vao_ = gl::make_vertex_array();
        gl::api.BindVertexArray(vao_.get());
        quad_ = gl::make_buffer();
        const float quad[] = {0, 0, 1, 0, 1, 1, 0, 1};
        const std::uint16_t corners[] = {0, 1, 2, 2, 3, 0};
        gl::api.BindBuffer(GL_ARRAY_BUFFER, quad_.get());
        gl::api.BufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        indices_ = gl::make_buffer();
        gl::api.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_.get());
        gl::api.BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        gl::api.EnableVertexAttribArray(0);
        gl::api.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
        records_ = gl::make_buffer();
        gl::api.BindBuffer(GL_ARRAY_BUFFER, records_.get());
        const GLint sizes[] = {2, 2, 2, 2, 4, 3, 1};
        std::size_t offset = 0;
        for (GLuint i = 0; i < 7; ++i) {
            gl::api.EnableVertexAttribArray(i + 1);
            gl::api.VertexAttribPointer(i + 1, sizes[i], GL_FLOAT, GL_FALSE, sizeof(SpriteInstance),
                                        reinterpret_cast<const void*>(offset));
            gl::api.VertexAttribDivisor(i + 1, 1);
            offset += static_cast<std::size_t>(sizes[i]) * sizeof(float);
        }
        gl::api.BindVertexArray(0);
    }

    void draw(const RecordingSink& frame, const PixelRect& target, SDL_Window* window)
    {
        gl::api.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl::api.Viewport(0, 0, target.width, target.height);
        gl::api.Disable(GL_SCISSOR_TEST);
        gl::api.ClearColor(0, 0, 0, 1);
        gl::api.Clear(GL_COLOR_BUFFER_BIT);
        gl::api.Enable(GL_BLEND);
        gl::api.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
        gl::api.BindVertexArray(vao_.get());
        gl::api.ActiveTexture(GL_TEXTURE0);
        gl::api.BindTexture(GL_TEXTURE_2D, sheet_.texture.get());
        gl::api.BindBuffer(GL_ARRAY_BUFFER, records_.get());
        for (const auto& batch : frame.batches) {
            gl::api.UseProgram(programs_[batch.textured ? 1 : 0].get());
            gl::api.Uniform2f(gl::api.GetUniformLocation(programs_[batch.textured ? 1 : 0].get(), "u_TargetSize"),
                              float(target.width), float(target.height));
            gl::api.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.records.size() * sizeof(SpriteInstance)),
                               batch.records.data(), GL_STREAM_DRAW);
            gl::api.DrawElementsInstanced(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr,
                                          static_cast<GLsizei>(batch.records.size()));
        }
        gl::api.BindVertexArray(0);
        SDL_GL_SwapWindow(window);
    }

private:
    static gl::Program link(std::string_view fragment)
    {
        const AttributeLocation locations[] = {
            {0, "a_Position"},        {1, "a_TransformCol1"}, {2, "a_TransformCol2"}, {3, "a_TransformCol3"},
            {4, "a_TransformOffset"}, {5, "a_TexCoords"},     {6, "a_Color"},         {7, "a_Alpha"}};
        auto program = build_program(vertex_shader_source, fragment, false, locations);
        if (!program) {
            std::fprintf(stderr, "the raw replay's shaders: %s\n", program.error().c_str());
            std::exit(1);
        }
        const GLint sampler = gl::api.GetUniformLocation(program->get(), "t_Texture");
        gl::api.UseProgram(program->get());
        if (sampler >= 0) gl::api.Uniform1i(sampler, 0);
        gl::api.UseProgram(0);
        return std::move(*program);
    }

    Sheet sheet_;
    gl::Program programs_[2];
    gl::VertexArray vao_;
    gl::Buffer quad_;
    gl::Buffer indices_;
    gl::Buffer records_;
};

// Waits until the frame is really drawn: reading a pixel back needs every draw before it.
void finish_gl()
{
    std::uint8_t p[4];
    gl::api.ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
}

// ---- the canonical workload ----

constexpr int canonical_count = 20000;
// The sheet's top-left corner, a sixteenth of its width and height: the corner of the head's
// picture, where its petals end. Not a whole picture, but what every run has drawn, so runs compare.
constexpr std::array<float, 4> canonical_region{0.0f, 0.0f, 0.0625f, 0.0625f};

// Position and size are in pixels, the angle is in radians and `spin` is in radians per frame.
struct CanonicalSprite {
    float x, y, size, angle, spin;
};

std::vector<CanonicalSprite> canonical_sprites(int count = canonical_count)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<CanonicalSprite> sprites(static_cast<std::size_t>(count));
    for (auto& s : sprites) {
        s = {u(gen) * 1280.0f, u(gen) * 720.0f, 10.0f + u(gen) * 30.0f, u(gen) * 6.2831853f, (u(gen) - 0.5f) * 0.1f};
    }
    return sprites;
}

class CanonicalThinker final : public scene::SceneThinker {
public:
    // Keeps a pointer to the caller's list and no copy, so the list must outlive the thinker.
    explicit CanonicalThinker(const std::vector<CanonicalSprite>& sprites) : sprites_(&sprites) {}
    void think(scene::Scene&, gameloop::LoopContext&) override {}
    void draw(scene::Scene&, RendererState& state, Mat3& transform) override
    {
        // Counted up before use, so the first frame turns the sprites by one step, as the counter
        // in canonical_sdl does.
        ++frame;
        for (const auto& s : *sprites_) {
            SpriteDrawInfo d;
            // The scale is applied last in this chain so that it acts on the unit square first,
            // followed by the turn and the move. With a spin of 0.02, frame 5 adds 0.1 radians to
            // the starting angle.
            d.transform = scale(rotate(translate(transform, Vec2(s.x, s.y)), s.angle + s.spin * frame), Vec2(s.size, s.size));
            d.tex_coords = canonical_region;
            d.alpha = 0.8f;
            state.draw_sprite(d);
        }
    }
    int frame = 0;

private:
    const std::vector<CanonicalSprite>* sprites_;
};

// SDL_Renderer on its own window and context: the same sprites as textured triangles. It makes its
// context current itself before it draws.
class CanonicalSdl {
public:
    explicit CanonicalSdl(const std::vector<CanonicalSprite>& sprites) : sprites_(&sprites)
    {
        window_ = SDL_CreateWindow("sdl bench", 0, 0, 1280, 720, SDL_WINDOW_OPENGL);
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (renderer_ == nullptr) {
            std::fprintf(stderr, "SDL_CreateRenderer: %s\n", SDL_GetError());
            std::exit(1);
        }
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        driver = info.name;
        auto image = ostrel::png::load(quillow::sheet::file);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                     static_cast<int>(image->width), static_cast<int>(image->height));
        SDL_UpdateTexture(texture_, nullptr, image->rgba.data(), static_cast<int>(image->width * 4));
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
        vertices_.resize(sprites.size() * 4);
        indices_.resize(sprites.size() * 6);
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            const int b = static_cast<int>(i * 4);
            const int idx[6] = {b, b + 1, b + 2, b + 2, b + 3, b};
            std::copy_n(idx, 6, indices_.begin() + static_cast<std::ptrdiff_t>(i * 6));
        }
    }
    CanonicalSdl(const CanonicalSdl&) = delete;
    CanonicalSdl& operator=(const CanonicalSdl&) = delete;
    ~CanonicalSdl()
    {
        SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
    }

    // One frame, until its pixels can be read back.
    void draw()
    {
        ++frame_;
        draw_frame();
        SDL_RenderPresent(renderer_);
        std::uint8_t p[4];
        const SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(renderer_, &one, SDL_PIXELFORMAT_ABGR8888, p, 4);
    }

    // The picture of frame `frame`, as shown.
    quillow::pictures::Picture picture(int frame)
    {
        frame_ = frame;
        draw_frame();
        quillow::pictures::Picture shown{1280, 720, std::vector<std::uint8_t>(std::size_t{1280} * 720 * 3)};
        std::vector<std::uint8_t> rgba(std::size_t{1280} * 720 * 4);
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ABGR8888, rgba.data(), 1280 * 4);
        SDL_RenderPresent(renderer_);
        for (std::size_t i = 0; i < std::size_t{1280} * 720; ++i) std::copy_n(&rgba[i * 4], 3, &shown.rgb[i * 3]);
        return shown;
    }

    std::string driver;

private:
    void draw_frame()
    {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        const auto [u, v, w, h] = canonical_region;
        for (std::size_t i = 0; i < sprites_->size(); ++i) {
            const auto& s = (*sprites_)[i];
            const float a = s.angle + s.spin * static_cast<float>(frame_);
            const float c = std::cos(a) * s.size;
            const float sn = std::sin(a) * s.size;
            const float cx[4] = {-0.5f, 0.5f, 0.5f, -0.5f};
            const float cy[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
            for (int k = 0; k < 4; ++k) {
                SDL_Vertex& vert = vertices_[i * 4 + static_cast<std::size_t>(k)];
                vert.position = {s.x + cx[k] * c - cy[k] * sn, s.y + cx[k] * sn + cy[k] * c};
                vert.color = {255, 255, 255, 204};
                vert.tex_coord = {u + (cx[k] + 0.5f) * w, v + (cy[k] + 0.5f) * h};
            }
        }
        SDL_RenderGeometry(renderer_, texture_, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                           static_cast<int>(indices_.size()));
    }

    const std::vector<CanonicalSprite>* sprites_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    int frame_ = 0;
};

// The engine's part of `frames` frames into the null sink; a place for profilers to look:
//   valgrind --tool=callgrind --toggle-collect='*draw_frames*' scene_bench profile intro@3600
[[gnu::noinline]] void draw_frames(scene::Scene& scene, int frames)
{
    NullSink null;
    RendererState state(null, true, &sheet_fits());
    const Mat3 view = view_transform(*compute_letterbox(1280, 720, Vec2(quillow::draw::screen_width, quillow::draw::screen_height)));
    for (int i = 0; i < frames; ++i) {
        state.set_base_transform(view);
        scene.draw(state, view);
        state.flush_buffers();
    }
}

// The name must match in full, unlike the name part that main's table accepts. A frame count of 0
// or less builds the scene but draws nothing.
int profile(const std::string& name, int frames)
{
    for (const auto& moment : quillow::moments::all()) {
        if (moment.name != name) continue;
        auto player = moment.reach();
        draw_frames(*player->scene, frames);
        return 0;
    }
    std::fprintf(stderr, "no moment %s\n", name.c_str());
    return 1;
}

// Every moment's unculled records, byte for byte, to check that a change keeps them.
int dump_records(const std::string& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const Letterbox box = *compute_letterbox(1280, 720, Vec2(quillow::draw::screen_width, quillow::draw::screen_height));
    for (const auto& moment : quillow::moments::all()) {
        auto player = moment.reach();
        // Recording comes before the tick, so the three frames are the moment itself and the two
        // steps after it.
        for (int frame = 0; frame < 3; ++frame) {
            const RecordingSink sink = record(*player->scene, box, false);
            for (const auto& batch : sink.batches) {
                // Records follow one another without batch bounds or the textured flag, so a
                // comparison covers their contents and order but not how they were split into
                // batches.
                out.write(reinterpret_cast<const char*>(batch.records.data()),
                          static_cast<std::streamsize>(batch.records.size() * sizeof(SpriteInstance)));
            }
            player->tick(false);
        }
    }
    return 0;
}

// A captured frame as a picture: rows from the top, alpha dropped.
quillow::pictures::Picture as_picture(const FramePixels& frame)
{
    quillow::pictures::Picture picture{frame.width, frame.height,
                                       std::vector<std::uint8_t>(std::size_t{frame.width} * frame.height * 3)};
    for (std::size_t y = 0; y < frame.height; ++y) {
        const std::uint8_t* row = frame.rgba.get() + (frame.height - 1 - y) * frame.width * 4;
        for (std::size_t x = 0; x < frame.width; ++x) {
            std::copy_n(row + x * 4, 3, &picture.rgb[(y * frame.width + x) * 3]);
        }
    }
    return picture;
}

// A picture's mean in linear light, over every channel of every pixel.
double light(const quillow::pictures::Picture& picture)
{
    double sum = 0.0;
    for (const std::uint8_t level : picture.rgb) sum += quillow::pictures::to_linear(level);
    return sum / static_cast<double>(picture.rgb.size());
}

// How far a picture's channels are from the reference's where the reference is lit (a channel
// above 30 of 255), 0-255.
double lit_difference(const quillow::pictures::Picture& picture, const quillow::pictures::Picture& reference)
{
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t at = 0; at < reference.rgb.size(); at += 3) {
        if (std::max({reference.rgb[at], reference.rgb[at + 1], reference.rgb[at + 2]}) <= 30) continue;
        for (std::size_t c = 0; c < 3; ++c) sum += std::abs(int(picture.rgb[at + c]) - int(reference.rgb[at + c]));
        count += 3;
    }
    return count == 0 ? 0.0 : sum / static_cast<double>(count);
}

// A frame's content drawn under another view: one tile of a larger picture.
struct Tile {
    scene::Scene* scene;
    Mat3 to_tile;  // clip space of the whole picture to the tile's
    void draw(RendererState& state, const Mat3& view) { scene->draw(state, to_tile * view); }
};

// The canonical workload's picture from the engine and from SDL_Renderer, each held against the
// engine's drawn six times larger (in tiles of the window's size) and filtered down, over a few
// frames of the sprites' spin. Only the first of its sprites are drawn, so that edges show.
int compare_pictures(Renderer& renderer, SDL_GLContext our_context, CanonicalSdl& sdl,
                     const std::vector<CanonicalSprite>& sprites, const std::string& out)
{
    constexpr std::uint32_t factor = 6;
    constexpr std::uint32_t width = 1280;
    constexpr std::uint32_t height = 720;
    auto canonical = std::make_unique<scene::Scene>();
    auto thinker = std::make_unique<CanonicalThinker>(sprites);
    CanonicalThinker& spin = *thinker;
    canonical->add_thinker(std::move(thinker));
    const auto ours = [&](int frame, const Mat3& to_tile) {
        SDL_GL_MakeCurrent(renderer.window(), our_context);
        spin.frame = frame - 1;
        Tile tile{canonical.get(), to_tile};
        return as_picture(*renderer.draw(tile, true));
    };
    std::printf("| frame | picture | mean on the reference's edges | 95th percentile | mean over lit pixels | light |\n"
                "|---|---|---|---|---|---|\n");
    for (int frame = 1; frame <= 4; ++frame) {
        quillow::pictures::Picture large{width * factor, height * factor,
                                         std::vector<std::uint8_t>(std::size_t{width} * height * factor * factor * 3)};
        for (std::uint32_t row = 0; row < factor; ++row) {
            for (std::uint32_t column = 0; column < factor; ++column) {
                // The tile's part of the clip square, stretched over the whole of it.
                const float step = 2.0f / float(factor);
                const Vec2 corner(-1.0f + float(column) * step, 1.0f - float(row + 1) * step);
                const Mat3 to_tile =
                    translate(scale(translate(Mat3(1.0f), Vec2(-1.0f, -1.0f)), Vec2(float(factor))), -corner);
                const auto tile = ours(frame, to_tile);
                for (std::uint32_t y = 0; y < height; ++y) {
                    std::copy_n(&tile.rgb[std::size_t{y} * width * 3], width * 3,
                                &large.rgb[((std::size_t{row} * height + y) * width * factor + column * width) * 3]);
                }
            }
        }
        const auto reference = quillow::pictures::box_filtered(large, factor);
        const auto drawn = ours(frame, Mat3(1.0f));
        const auto sdl_drawn = sdl.picture(frame);
        if (frame == 1 && !out.empty()) {
            for (const auto& [name, picture] : {std::pair{"ours", &drawn}, std::pair{"sdl", &sdl_drawn},
                                                std::pair{"reference", &reference}}) {
                const auto bytes = ostrel::png::encode_srgb(picture->width, picture->height, picture->rgb);
                const std::string path = out + "/" + name + ".png";
                std::ofstream file(path, std::ios::binary);
                file.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
                if (!file.flush()) {
                    std::fprintf(stderr, "could not write %s\n", path.c_str());
                    return 1;
                }
            }
        }
        std::printf("| %d | reference | | | | %.4f |\n", frame, light(reference));
        for (const auto& [name, picture] :
             {std::pair{"RendererState", &drawn}, std::pair{"SDL_RenderGeometry", &sdl_drawn}}) {
            const auto edges = quillow::pictures::on_edges(*picture, reference);
            std::printf("| %d | %s | %.2f | %.0f | %.2f | %.4f |\n", frame, name, edges.mean, edges.p95,
                        lit_difference(*picture, reference), light(*picture));
        }
    }
    return 0;
}

std::string machine()
{
    std::ifstream cpu("/proc/cpuinfo");
    std::string line;
    std::string model = "unknown CPU";
    while (std::getline(cpu, line)) {
        if (line.starts_with("model name")) {
            // Skips the colon and the space after it. Without the file or such a line, the model
            // stays "unknown CPU".
            model = line.substr(line.find(':') + 2);
            break;
        }
    }
    // sysconf returns -1 on failure, which the lower bound turns into 1.
    return model + ", " + std::to_string(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN))) + " cores";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::string(argv[1]) == "records") {
        return dump_records(argv[2]);
    }
    if (argc > 2 && std::string(argv[1]) == "profile") {
        return profile(argv[2], argc > 3 ? std::atoi(argv[3]) : 10);
    }
    const bool pictures = argc > 1 && std::string(argv[1]) == "pictures";
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string only = argc > 2 ? argv[2] : "";  // measure only moments whose name contains this
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto core = sdl::Core::init();
    if (!core) {
        std::fprintf(stderr, "%s\n", core.error().c_str());
        return 1;
    }

    // SDL_Renderer first, on a context of its own that lives beside ours.
    // The pictures are compared where sprites seldom overlap, so that their edges show.
    const auto sprites = canonical_sprites(pictures ? 800 : canonical_count);
    CanonicalSdl sdl_canonical(sprites);
    const std::string& sdl_driver = sdl_canonical.driver;

    auto video = sdl::Subsystem::init(*core, SDL_INIT_VIDEO);
    auto created = Renderer::create(std::move(*video), WindowRequest{.title = "bench", .width = 1280, .height = 720},
                                    Vec2(quillow::draw::screen_width, quillow::draw::screen_height), quillow::sheet::file,
                                    quillow::sheet::pictures);
    if (!created) {
        std::fprintf(stderr, "%s\n", created.error().c_str());
        return 1;
    }
    Renderer& renderer = **created;
    SDL_GLContext our_context = SDL_GL_GetCurrentContext();
    if (pictures) return compare_pictures(renderer, our_context, sdl_canonical, sprites, argc > 2 ? argv[2] : "");
    RawPath raw(RawPath::Texturing::filtered);
    RawPath unfiltered(RawPath::Texturing::unfiltered);

    const auto& version = renderer.driver().version;
    std::printf("\nMachine: %s; GL: %s, %u.%u %s; SDL_Renderer driver: %s; best of %d frames.\n\n",
                machine().c_str(), renderer.driver().renderer.c_str(), version.major, version.minor,
                version.vendor_info.c_str(), sdl_driver.c_str(), reps);

    std::printf("| moment | think ms/step | sprites | queued | engine CPU ms | ns/sprite | frame ms | frame CPU ms | raw ms | "
                "ours/raw | unfiltered raw ms | filtering |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const auto& moment : quillow::moments::all()) {
        if (!only.empty() && moment.name.find(only) == std::string::npos) continue;
        auto player = moment.reach();
        scene::Scene& scene = *player->scene;
        // Think: the next steps from the moment on a second copy, so the drawn frame stays the moment's.
        double think_ms = 0.0;
        {
            auto later = moment.reach();
            constexpr int steps = 30;
            const double t = cpu_ms();
            for (int i = 0; i < steps; ++i) later->tick(false);
            think_ms = (cpu_ms() - t) / steps;
        }
        const RecordingSink all = record(scene, renderer.letterbox(), false);
        const RecordingSink culled = record(scene, renderer.letterbox(), true);
        const auto sprites_all = textured_records(all);
        const auto sprites_queued = textured_records(culled);

        NullSink null;
        RendererState state(null, true, &sheet_fits());  // culling and shapes, as the renderer does
        const Mat3 view = view_transform(renderer.letterbox());
        const Cost engine = measure(std::max(reps, 20), [&] {
            state.set_base_transform(view);
            scene.draw(state, view);
            state.flush_buffers();
        });
        const auto costs = measure_alternately(reps, {[&] {
                                                          renderer.draw(scene);
                                                          finish_gl();
                                                      },
                                                      [&] {
                                                          raw.draw(all, renderer.target(), renderer.window());
                                                          finish_gl();
                                                      },
                                                      [&] {
                                                          unfiltered.draw(all, renderer.target(), renderer.window());
                                                          finish_gl();
                                                      }});
        const Cost& frame = costs[0];
        const Cost& replay = costs[1];
        const Cost& plain = costs[2];
        std::printf("| %s | %.3f | %llu | %llu | %.3f | %.1f | %.1f | %.2f | %.1f | %.2f | %.1f | %.2f |\n",
                    moment.name.c_str(), think_ms, static_cast<unsigned long long>(sprites_all),
                    static_cast<unsigned long long>(sprites_queued), engine.cpu,
                    engine.cpu * 1e6 / static_cast<double>(std::max<std::uint64_t>(sprites_all, 1)), frame.wall,
                    frame.cpu, replay.wall, frame.wall / replay.wall, plain.wall, replay.wall / plain.wall);
        std::fflush(stdout);
    }

    auto canonical = std::make_unique<scene::Scene>();
    canonical->add_thinker(std::make_unique<CanonicalThinker>(sprites));
    // Alternately, each on its own context, so that outside load falls on both alike.
    const auto canonical_costs = measure_alternately(reps, {[&] {
                                                                SDL_GL_MakeCurrent(renderer.window(), our_context);
                                                                renderer.draw(*canonical);
                                                                finish_gl();
                                                            },
                                                            [&] { sdl_canonical.draw(); }});
    const Cost& ours = canonical_costs[0];
    const Cost& sdl_cost = canonical_costs[1];
    std::printf("\n| canonical 20 000 sprites | frame ms | main-thread CPU ms |\n|---|---|---|\n");
    std::printf("| RendererState | %.1f | %.2f |\n", ours.wall, ours.cpu);
    std::printf("| SDL_RenderGeometry (%s) | %.1f | %.2f |\n", sdl_driver.c_str(), sdl_cost.wall, sdl_cost.cpu);
    std::printf("| ours / SDL | %.2f | %.2f |\n", ours.wall / sdl_cost.wall, ours.cpu / sdl_cost.cpu);
    return 0;
}
