#pragma once
// GLSL programs of the OpenGL back end (internal to the back end).
#include <epoxy/gl.h>

#include <string>

namespace engine::gl {

enum class Program { Mesh, Quad, Sky };

// Compiles and links one program; 0 with a message in `error` on failure.
GLuint BuildProgram(Program which, std::string* error);

}  // namespace engine::gl
