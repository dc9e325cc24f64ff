/*
 * Fills the entry-point table `api` through SDL and builds the owning GL objects on top of it.
 * `load` has to succeed with a context current before the make and delete functions are used,
 * since they call straight through the table. A name made here goes into an owner, whose
 * destructor comes back to the matching delete function.
 */
#include "ostrel/src/renderer/gl.hpp"

#include <SDL.h>

#include <cstdio>

namespace ostrel::renderer::gl {

std::string load()
{
    std::string missing;
// For `GetString` this looks up "glGetString". The first missing name is kept and the lookups
// carry on after it.
#define OSTREL_GL_LOAD_REQUIRED(type, name)                                           \
    api.name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));             \
    if (api.name == nullptr && missing.empty()) missing = "gl" #name;
#define OSTREL_GL_LOAD_OPTIONAL(type, name) \
    api.name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));
    OSTREL_GL_REQUIRED(OSTREL_GL_LOAD_REQUIRED)
    OSTREL_GL_OPTIONAL(OSTREL_GL_LOAD_OPTIONAL)
#undef OSTREL_GL_LOAD_REQUIRED
#undef OSTREL_GL_LOAD_OPTIONAL
    return missing;
}

void delete_buffer(GLuint name) { api.DeleteBuffers(1, &name); }
void delete_vertex_array(GLuint name) { api.DeleteVertexArrays(1, &name); }
// GL only flags a shader still attached to a program, and frees it once no program holds it.
void delete_shader(GLuint name) { api.DeleteShader(name); }
void delete_program(GLuint name) { api.DeleteProgram(name); }
void delete_texture(GLuint name) { api.DeleteTextures(1, &name); }
void delete_framebuffer(GLuint name) { api.DeleteFramebuffers(1, &name); }
void delete_renderbuffer(GLuint name) { api.DeleteRenderbuffers(1, &name); }

namespace {

// One new object name from a glGen* entry point, owned.
template <class Owner, class Generate>
Owner generate(Generate gen)
{
    // Zero is what an owner treats as empty.
    GLuint name = 0;
    gen(1, &name);
    return Owner(name);
}

}  // namespace

Buffer make_buffer() { return generate<Buffer>(api.GenBuffers); }
VertexArray make_vertex_array() { return generate<VertexArray>(api.GenVertexArrays); }
Texture make_texture() { return generate<Texture>(api.GenTextures); }
Framebuffer make_framebuffer() { return generate<Framebuffer>(api.GenFramebuffers); }
Renderbuffer make_renderbuffer() { return generate<Renderbuffer>(api.GenRenderbuffers); }

std::string error_name(GLenum error)
{
    switch (error) {
    case GL_NO_ERROR: return "GL_NO_ERROR";
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: {
        // Room for the longest case: 11 characters of prefix, 8 hex digits and the terminator.
        char text[32];
        std::snprintf(text, sizeof text, "GL error 0x%04X", error);
        return text;
    }
    }
}

}  // namespace ostrel::renderer::gl
