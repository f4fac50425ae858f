/*
 * Keeps the GLSL sources of the mesh, quad and sky programs as string pieces and turns the pieces
 * of a chosen program into a linked GL object. BuildProgram picks the pieces, Compile joins them
 * behind one version line for each stage, and the two stages are then linked. Both functions need
 * a current GL context and return 0 on failure, with the driver's log in the message.
 */
#include "engine/render/GlShaders.h"

#include <vector>

namespace engine::gl {

namespace {

// Falls off with the square of the distance: at density 0.01, a point 100 units away keeps
// exp(-1), about 37%, of its own colour.
constexpr const char* kFog = R"(
uniform vec3 uFogColor;
uniform float uFogDensity;  // 0: no fog
float Visibility(float dist) {
  float f = uFogDensity * dist;
  return exp(-f * f);
}
)";

// Shapes arrive placed and lit (see ShapeBatcher); fog is per fragment, since its curve is not linear
// across big ground quads.
constexpr const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
out vec4 vColor;
out vec3 vFromCam;
void main() {
  vColor = aColor;
  vFromCam = aPos - uCamPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The offset from the camera is interpolated as a vector and measured here, because its length
// does not vary linearly across a triangle.
constexpr const char* kMeshFs = R"(
in vec4 vColor;
in vec3 vFromCam;
out vec4 outColor;
void main() {
  outColor = vec4(mix(uFogColor, vColor.rgb, Visibility(length(vFromCam))), vColor.a);
}
)";

// Corners at -0.5 and 0.5 span the whole texture: (-0.5, 0.5) maps to (0, 0), so v runs down while
// the corner's y runs up.
constexpr const char* kQuadVs = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec3 iCenter;
layout(location = 2) in vec3 iAxisX;
layout(location = 3) in vec3 iAxisY;
layout(location = 4) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
out vec2 vUv;
out vec4 vColor;
out float vDist;
void main() {
  vec3 world = iCenter + iAxisX * aCorner.x + iAxisY * aCorner.y;
  vUv = vec2(aCorner.x + 0.5, 0.5 - aCorner.y);
  vColor = iColor;
  vDist = length(world - uCamPos);
  gl_Position = uViewProj * vec4(world, 1.0);
}
)";

// The cut-off lies just above 1/255 (about 0.0039); a discarded fragment leaves both colour and
// depth untouched.
constexpr const char* kQuadFs = R"(
in vec2 vUv;
in vec4 vColor;
in float vDist;
uniform sampler2D uTex;
uniform bool uAdditive;
out vec4 outColor;
void main() {
  vec4 c = texture(uTex, vUv) * vColor;
  if (c.a < 0.004) discard;
  float v = Visibility(vDist);
  // Added light fades to nothing in fog; blended colour fades to the fog colour.
  c.rgb = uAdditive ? c.rgb * v : mix(uFogColor, c.rgb, v);
  outColor = c;
}
)";

// Drawn after the opaque shapes at the far plane, so only uncovered pixels pay for it. The view
// direction is linear across the screen before normalising, so the corners carry it.
constexpr const char* kSkyVs = R"(
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
out vec3 vDir;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
  vDir = far.xyz / far.w - uCamPos;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The square root makes colours leave the horizon fast: at y = 0.25 the blend is already halfway
// to uTop.
constexpr const char* kSkyFs = R"(
in vec3 vDir;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
out vec4 outColor;
void main() {
  float y = normalize(vDir).y;
  vec3 c = y >= 0.0 ? mix(uHorizon, uTop, sqrt(y)) : mix(uHorizon, uBottom, sqrt(-y));
  outColor = vec4(c, 1.0);
}
)";

GLuint Compile(GLenum type, const std::vector<const char*>& parts, std::string* error) {
  GLuint s = glCreateShader(type);
  // GLSL wants the version directive ahead of other code, so it is added here once and the pieces
  // carry none.
  std::vector<const char*> src{"#version 330 core\n"};
  src.insert(src.end(), parts.begin(), parts.end());
  glShaderSource(s, static_cast<GLsizei>(src.size()), src.data(), nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    if (error) *error = std::string("shader compile failed: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

GLuint BuildProgram(Program which, std::string* error) {
  std::vector<const char*> vs, fs;
  switch (which) {
    case Program::Mesh:
      vs = {kMeshVs};
      // kFog goes first, since the body uses its uFogColor and Visibility.
      fs = {kFog, kMeshFs};
      break;
    case Program::Quad:
      vs = {kQuadVs};
      fs = {kFog, kQuadFs};
      break;
    case Program::Sky:
      vs = {kSkyVs};
      fs = {kSkyFs};
      break;
  }
  GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // GL defers deleting an attached shader, so both stages last until the program itself is
  // deleted.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    if (error) *error = std::string("shader link failed: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace engine::gl
