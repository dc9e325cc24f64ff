/*
 * Lists each GL function once in a macro, which is expanded here to declare the table's pointers
 * and in `load` to fill them. The owning types free their objects through that same table, so
 * `load` comes first and the context has to outlive any owner that still holds a name. A handle of
 * zero means "owns nothing" throughout.
 */
#pragma once
// The OpenGL entry points, looked up through SDL into a table of our own (no loader library, no
// link against libGL), and one small owning type per GL object.

#include <GL/glcorearb.h>

#include <string>
#include <string_view>
#include <utility>

namespace ostrel::renderer::gl {

// Entry points every context we accept must have.
#define OSTREL_GL_REQUIRED(X)                                                       \
    X(PFNGLGETSTRINGPROC, GetString)                                                \
    X(PFNGLGETSTRINGIPROC, GetStringi)                                              \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                            \
    X(PFNGLGETERRORPROC, GetError)                                                  \
    X(PFNGLENABLEPROC, Enable)                                                      \
    X(PFNGLDISABLEPROC, Disable)                                                    \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                            \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                    \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                              \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                    \
    X(PFNGLCREATESHADERPROC, CreateShader)                                          \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                          \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                        \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                            \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                  \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                          \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                        \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                          \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                              \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                            \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                          \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                        \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                              \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                              \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                                \
    X(PFNGLUNIFORM2FPROC, Uniform2f)                                                \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                              \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                        \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                              \
    X(PFNGLBUFFERDATAPROC, BufferData)                                              \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                        \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                            \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                    \
    X(PFNGLDRAWELEMENTSINSTANCEDPROC, DrawElementsInstanced)                        \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                            \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                      \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                            \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                        \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                        \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                              \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                        \
    X(PFNGLVIEWPORTPROC, Viewport)                                                  \
    X(PFNGLSCISSORPROC, Scissor)                                                    \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                              \
    X(PFNGLCLEARPROC, Clear)                                                        \
    X(PFNGLCOLORMASKPROC, ColorMask)                                                \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                                \
    X(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC, GetFramebufferAttachmentParameteriv) \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                                \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                    \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                    \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                              \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                          \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                      \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                  \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                            \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                  \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                            \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                    \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                              \
    X(PFNGLREADPIXELSPROC, ReadPixels)

// Entry points used only where the version or an extension provides them; may stay null.
#define OSTREL_GL_OPTIONAL(X) X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)

// Taking the members from the same lists that `load` walks keeps the two in step: a line added to
// a list gets both its pointer and its lookup. Calls then read as `api.BindBuffer(...)`, the GL
// name without its prefix.
struct Functions {
// For `Clear` this gives `PFNGLCLEARPROC Clear = nullptr;`. The pointers stay null until `load`
// runs, and `VertexAttribDivisor` may be null even after a successful load, so test it before
// calling.
#define OSTREL_GL_MEMBER(type, name) type name = nullptr;
    OSTREL_GL_REQUIRED(OSTREL_GL_MEMBER)
    OSTREL_GL_OPTIONAL(OSTREL_GL_MEMBER)
#undef OSTREL_GL_MEMBER
};

// The process has one GL context, so one table serves every call.
inline Functions api;

// Fills `api` from the current context. Returns the name of a missing required entry point,
// or an empty string when all are there.
std::string load();

// Owns one GL object name; `Deleter` releases it. Moved, never copied.
template <typename Handle, void (*Deleter)(Handle)>
class Owned {
public:
    // Holds no object, so destroying it makes no GL call.
    Owned() = default;
    // Takes over a name that nobody else will delete. Explicit, so that a bare number never turns
    // into an owner unasked.
    explicit Owned(Handle handle) : handle_(handle) {}
    // Two owners of one name would delete it twice, and by the second time GL may have given that
    // name to a new object.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    // The source drops to zero in the same step, so its destructor finds nothing to delete: moving
    // an owner of 7 leaves 7 here and 0 there.
    Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, Handle{})) {}
    Owned& operator=(Owned&& other) noexcept
    {
        // Without this test, assigning an owner to itself would delete the very object it is meant
        // to keep.
        if (this != &other) {
            // The object held so far has to go first or it would leak. With 3 here and 7 in
            // `other`, 3 is deleted, 7 moves in and `other` is left with 0.
            reset();
            handle_ = std::exchange(other.handle_, Handle{});
        }
        return *this;
    }
    // May call into GL, so an owner that lives longer than the context has to be reset before the
    // context is destroyed.
    ~Owned() { reset(); }

    // Deletes the object at once rather than at the end of the owner's life. Calling it again, or
    // destroying the owner afterwards, does nothing.
    void reset()
    {
        // Also keeps an empty owner from calling through `api`, whose pointers are null before
        // `load`.
        if (handle_ != Handle{}) {
            Deleter(std::exchange(handle_, Handle{}));
        }
    }
    // Lends the name for a GL call; the owner still deletes it. An empty owner gives 0, which GL
    // accepts in bind calls as "no object" or, for framebuffers, as the default one.
    [[nodiscard]] Handle get() const { return handle_; }
    // Tells only that a name is held, not that a shader compiled or a framebuffer is complete.
    explicit operator bool() const { return handle_ != Handle{}; }

private:
    Handle handle_{};
};

// `Owned` needs a deleter fixed at compile time, while the pointers in `api` are known only at run
// time, so these functions stand between them. A deleter of its own also makes each owner a
// distinct type: a `Texture` cannot be moved into a `Buffer`, though both hold a `GLuint`.
void delete_buffer(GLuint name);
void delete_vertex_array(GLuint name);
void delete_shader(GLuint name);
void delete_program(GLuint name);
void delete_texture(GLuint name);
void delete_framebuffer(GLuint name);
void delete_renderbuffer(GLuint name);

using Buffer = Owned<GLuint, delete_buffer>;
using VertexArray = Owned<GLuint, delete_vertex_array>;
using Shader = Owned<GLuint, delete_shader>;
using Program = Owned<GLuint, delete_program>;
using Texture = Owned<GLuint, delete_texture>;
using Framebuffer = Owned<GLuint, delete_framebuffer>;
using Renderbuffer = Owned<GLuint, delete_renderbuffer>;

// These cover the objects whose names come from a glGen* call. Shaders and programs come from
// glCreateShader and glCreateProgram, which return the name directly, so it can be passed straight
// to the owner's constructor.
Buffer make_buffer();
VertexArray make_vertex_array();
Texture make_texture();
Framebuffer make_framebuffer();
Renderbuffer make_renderbuffer();

// A short name for a GL error code ("GL_OUT_OF_MEMORY").
std::string error_name(GLenum error);

}  // namespace ostrel::renderer::gl
