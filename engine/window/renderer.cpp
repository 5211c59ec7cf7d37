/*
 * Draws a world's frame with OpenGL into an offscreen target, which can then be copied to the
 * window or read back as pixels. Draw builds the frame's lists on the CPU, uploads the glyph atlas
 * if it changed, renders the blob shadows into a texture, then paints sky, meshes, world canvases,
 * screen UI and insets in that order and resolves the multisampled image. The passes share the GL
 * objects in Impl and the context's blend, depth and cull state, so their order matters. The
 * window's context must be current whenever GL is touched, destruction included.
 */
#include "engine/window/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

#include "engine/log.h"
#include "engine/render/render_world.h"
#include "engine/window/font_atlas.h"
#include "engine/window/frame_lists.h"
#include "engine/window/gl.h"
#include "engine/window/primitive_meshes.h"
#include "engine/window/shaders.h"
#include "engine/window/ui_batch.h"
#include "engine/world.h"

namespace kale {

namespace {

// Holds while Rock is the last enumerator: `meshes` is indexed by the enum's value, so a mesh
// added after Rock would index past its end.
constexpr int kMeshCount = int(PrimitiveMesh::Rock) + 1;
// Texels on a side. Stretched over the largest blob area, 120 m, a texel covers about 0.12 m of
// ground.
constexpr int kBlobMapSize = 1024;
// Light and colour of the look: a warm sun over a cool sky, cool-tinted soft shadows.
constexpr float kSunStrength = 0.55f;
constexpr Vec3 kSkyAmbient{0.56f, 0.58f, 0.66f};
constexpr Vec3 kGroundAmbient{0.4f, 0.39f, 0.45f};
constexpr Vec3 kShadowTint{0.42f, 0.48f, 0.68f};
constexpr float kHazeFrom = 30, kHazeTo = 120;
constexpr float kNoHaze = 1e6f;

// A linked program and the uniform locations asked for so far, so that the driver is asked once
// per name. A name the program does not use is remembered as -1, which glUniform calls ignore. The
// transparent comparison lets a lookup take the C string without building a std::string.
struct Program {
  GLuint id = 0;
  std::map<std::string, GLint, std::less<>> uniforms;
  GLint operator[](const char* name) {
    auto it = uniforms.find(name);
    if (it != uniforms.end()) return it->second;
    return uniforms[name] = glGetUniformLocation(id, name);
  }
};

struct GpuMesh {
  GLuint vao = 0, vertices = 0, indices = 0;
  GLsizei indexCount = 0;
};

// Returns 0 with the compiler's log in `error` on failure. The shader bodies carry no version of
// their own: `#version` has to come first in the source, and it differs between desktop GL and ES.
GLuint CompileShader(GLenum type, const char* body, bool gles, std::string& error) {
  std::string source = gles ? "#version 300 es\n" : "#version 330 core\n";
  source += "precision highp float;\n";
  source += body;
  GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    error = std::string("a shader does not compile: ") + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

bool BuildProgram(Program& p, const char* vertex, const char* fragment, bool gles,
                  std::string& error) {
  GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex, gles, error);
  if (!vs) return false;
  GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragment, gles, error);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  p.id = glCreateProgram();
  glAttachShader(p.id, vs);
  glAttachShader(p.id, fs);
  glLinkProgram(p.id);
  // A shader deleted while attached is only marked, and goes away with its program. After a failed
  // link `p.id` stays set, and Impl's destructor deletes the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
    error = std::string("a shader program does not link: ") + log;
    return false;
  }
  return true;
}

void SetVec3(GLint location, Vec3 v) {
  glUniform3f(location, v.x, v.y, v.z);
}

Vec3 ColorVec(Color c, float scale = 1) {
  return {c.r * scale, c.g * scale, c.b * scale};
}

// The screen in pixels, origin top-left and y down, to GL clip space.
Matrix4 PixelProjection(int width, int height) {
  // On an 800 x 600 screen pixel (0, 0) goes to (-1, 1) and (400, 300) to (0, 0). The negative y
  // scale is what turns y down into GL's y up.
  Matrix4 m;
  m.at(0, 0) = 2.0f / float(width);
  m.at(1, 1) = -2.0f / float(height);
  m.at(0, 3) = -1;
  m.at(1, 3) = 1;
  return m;
}

// A view's rect on a screen of this size, as glViewport takes it (rows counted from the bottom).
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
};
// Rounds the edges and not the size, so that neighbouring views share an edge without a gap: a
// screen 101 pixels wide split at 0.5 gives columns 0 to 51 and 51 to 101. View y counts from the
// top: 0 to 0.25 on a height of 720 becomes y = 540, height 180.
PixelRect ViewportPixels(const CameraView& view, int width, int height) {
  auto at = [](float f, int size) {
    return int(std::lround(std::clamp(f, 0.0f, 1.0f) * float(size)));
  };
  int x0 = at(view.viewportMin.x, width), x1 = at(view.viewportMax.x, width);
  int y0 = at(view.viewportMin.y, height), y1 = at(view.viewportMax.y, height);
  return {x0, height - y1, x1 - x0, y1 - y0};
}

}  // namespace

// All GL names start at 0, which the glDelete calls ignore, so an Impl whose Init stopped halfway
// can still be destroyed. `lists` holds a reference to `*font` and is declared after it, so it is
// destroyed first.
struct Renderer::Impl {
  bool gles = false;
  Program mesh, blob, ui;
  GpuMesh meshes[kMeshCount];
  GLuint instanceBuffer = 0;
  GLuint blobVao = 0, blobCorners = 0, blobInstances = 0;
  GLuint uiVao = 0, uiBuffer = 0;
  GLuint atlas = 0;
  GLuint blobMap = 0, blobTarget = 0;
  int samples = 1;
  GLuint msaaTarget = 0, msaaColor = 0, msaaDepth = 0;
  GLuint frameTarget = 0, frameColor = 0, frameDepth = 0;
  int width = 0, height = 0;

  std::unique_ptr<FontAtlas> font;
  std::unique_ptr<FrameLists> lists;  // the frame's work before its GL calls
  UIBatch sky;
  DrawStats stats;
  bool reportedGLError = false;

  ~Impl();
  bool Init(std::string& error);
  void UploadMesh(GpuMesh& gpu, const MeshData& data);
  void EnsureTargets(int w, int h);
  void DrawBlobs();
  void DrawSky(const CameraView& camera);
  void DrawMeshes(const RenderList& list, const CameraView& camera, const ViewInstances& view,
                  bool mainView);
  void DrawInsets(const RenderList& list);
  void DrawBatch(UIBatch& batch, const Matrix4& transform);
};

bool Renderer::Impl::Init(std::string& error) {
  gles = !epoxy_is_desktop_gl();
  // Epoxy gives the version as ten times the major number plus the minor, so 33 is 3.3. The first
  // test covers ES, the second the higher minimum for desktop GL.
  int version = epoxy_gl_version();
  if (version < 30 || (!gles && version < 33)) {
    error = "the GL context is older than OpenGL 3.3 / OpenGL ES 3.0";
    return false;
  }
  if (!BuildProgram(mesh, shaders::kMeshVertex, shaders::kMeshFragment, gles, error) ||
      !BuildProgram(blob, shaders::kBlobVertex, shaders::kBlobFragment, gles, error) ||
      !BuildProgram(ui, shaders::kUIVertex, shaders::kUIFragment, gles, error))
    return false;
  font = FontAtlas::Load(error);
  if (!font) return false;
  lists = std::make_unique<FrameLists>(*font);

  // Must exist before the meshes are uploaded, since UploadMesh binds it.
  glGenBuffers(1, &instanceBuffer);
  for (int i = 0; i < kMeshCount; ++i)
    UploadMesh(meshes[i], BuildPrimitive(PrimitiveMesh(i)));

  // Blobs: a unit square of corners, one ground ellipse per instance.
  glGenVertexArrays(1, &blobVao);
  glBindVertexArray(blobVao);
  const float corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  glGenBuffers(1, &blobCorners);
  glBindBuffer(GL_ARRAY_BUFFER, blobCorners);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glGenBuffers(1, &blobInstances);
  glBindBuffer(GL_ARRAY_BUFFER, blobInstances);
  glEnableVertexAttribArray(1);
  // One attribute of four floats takes in x, z, radiusX and radiusZ together, so these must stay
  // the first four fields of Blob, in this order and without gaps. The assertion below guards the
  // last of them.
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Blob), nullptr);
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(Blob),
                        reinterpret_cast<void*>(offsetof(Blob, strength)));
  glVertexAttribDivisor(2, 1);
  static_assert(offsetof(Blob, radiusZ) == 3 * sizeof(float), "a blob uploads as it is");

  glGenVertexArrays(1, &uiVao);
  glBindVertexArray(uiVao);
  glGenBuffers(1, &uiBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, uiBuffer);
  const GLsizei stride = sizeof(UIVertex);
  // Byte attributes are normalised: a colour byte of 255 reaches the shader as 1.0.
  auto attribute = [&](GLuint index, GLint size, GLenum type, size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, type, type == GL_UNSIGNED_BYTE ? GL_TRUE : GL_FALSE, stride,
                          reinterpret_cast<void*>(offset));
  };
  attribute(0, 3, GL_FLOAT, offsetof(UIVertex, position));
  attribute(1, 2, GL_FLOAT, offsetof(UIVertex, uv));
  attribute(2, 4, GL_UNSIGNED_BYTE, offsetof(UIVertex, color));
  attribute(3, 4, GL_FLOAT, offsetof(UIVertex, box));
  attribute(4, 4, GL_FLOAT, offsetof(UIVertex, params));
  glBindVertexArray(0);

  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  auto texture = [](GLuint& id, int size) {
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  };
  texture(atlas, FontAtlas::kSize);
  texture(blobMap, kBlobMapSize);
  glGenFramebuffers(1, &blobTarget);
  glBindFramebuffer(GL_FRAMEBUFFER, blobTarget);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, blobMap, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    error = "the GL context cannot draw into a one-channel texture";
    return false;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  GLint maxSamples = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // With 1 there is no multisampled target, and Draw renders straight into `frameTarget`.
  samples = std::clamp(int(maxSamples), 1, 4);
  return true;
}

// Everything the renderer made, while the window's context is still current.
Renderer::Impl::~Impl() {
  for (Program* p : {&mesh, &blob, &ui})
    glDeleteProgram(p->id);
  for (GpuMesh& m : meshes) {
    glDeleteVertexArrays(1, &m.vao);
    GLuint buffers[] = {m.vertices, m.indices};
    glDeleteBuffers(2, buffers);
  }
  GLuint arrays[] = {blobVao, uiVao};
  glDeleteVertexArrays(2, arrays);
  GLuint buffers[] = {instanceBuffer, blobCorners, blobInstances, uiBuffer};
  glDeleteBuffers(4, buffers);
  GLuint textures[] = {atlas, blobMap};
  glDeleteTextures(2, textures);
  GLuint renderbuffers[] = {msaaColor, msaaDepth, frameColor, frameDepth};
  glDeleteRenderbuffers(4, renderbuffers);
  GLuint targets[] = {blobTarget, msaaTarget, frameTarget};
  glDeleteFramebuffers(3, targets);
}

// The vertex array records the index buffer and the layout of position and normal, so a draw has
// to bind only the array. The instance attributes 2 to 5 are just switched on here, to advance
// once per instance; DrawMeshes sets their pointers, because they depend on where a batch starts
// in the buffer.
void Renderer::Impl::UploadMesh(GpuMesh& gpu, const MeshData& data) {
  glGenVertexArrays(1, &gpu.vao);
  glBindVertexArray(gpu.vao);
  glGenBuffers(1, &gpu.vertices);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glGenBuffers(1, &gpu.indices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(uint16_t)),
               data.indices.data(), GL_STATIC_DRAW);
  gpu.indexCount = GLsizei(data.indices.size());
  // The model matrix, one per instance, four columns from the instance buffer.
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  for (GLuint c = 0; c < 4; ++c) {
    glEnableVertexAttribArray(2 + c);
    glVertexAttribDivisor(2 + c, 1);
  }
  glBindVertexArray(0);
}

// Makes the offscreen targets again when the size changes, and does nothing otherwise. The old
// ones are deleted first; on the first call their names are 0 and the deletes do nothing. `w` and
// `h` must be at least 1, which Draw sees to.
void Renderer::Impl::EnsureTargets(int w, int h) {
  if (w == width && h == height && frameTarget) return;
  width = w;
  height = h;
  GLuint buffers[] = {msaaColor, msaaDepth, frameColor, frameDepth};
  glDeleteRenderbuffers(4, buffers);
  GLuint targets[] = {msaaTarget, frameTarget};
  glDeleteFramebuffers(2, targets);
  auto build = [&](GLuint& target, GLuint& color, GLuint& depth, int n) {
    glGenFramebuffers(1, &target);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_DEPTH_COMPONENT24, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  };
  // Cleared because the names just deleted must not be used again when no multisampled target is
  // built.
  msaaTarget = msaaColor = msaaDepth = 0;
  if (samples > 1) build(msaaTarget, msaaColor, msaaDepth, samples);
  // Zero samples makes a plain target. ReadPixels and the scaling copy in Present need that, since
  // GL refuses both on a multisampled source.
  build(frameTarget, frameColor, frameDepth, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Leaves `blobTarget` bound and the viewport at the map's size, so the caller has to set both
// again before it draws the scene.
void Renderer::Impl::DrawBlobs() {
  const std::vector<Blob>& blobs = lists->blobs;
  const BlobArea& area = lists->blobArea;
  stats.blobs = int(blobs.size());
  glBindFramebuffer(GL_FRAMEBUFFER, blobTarget);
  glViewport(0, 0, kBlobMapSize, kBlobMapSize);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  // The map is cleared before this return because DrawMeshes binds it even in a frame without
  // blobs, and would otherwise show old shadows.
  if (blobs.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // The larger value wins where blobs overlap: 0.5 under 0.8 stays 0.8, where adding would
  // saturate at 1. GL_MAX ignores the blend factors.
  glBlendEquation(GL_MAX);
  glBlendFunc(GL_ONE, GL_ONE);
  glUseProgram(blob.id);
  // Sends the area's low corner and one over its size, so that (x - minX) * scale runs from 0 to
  // 1. For x from -20 to 100 the scale is 1/120, and x = 40 lands at 0.5. DrawMeshes sends the
  // same four numbers, so that writing and reading the map agree. The size is never zero here,
  // since every gathered blob has radii of at least 0.08.
  glUniform4f(blob["u_blobArea"], area.minX, area.minZ, 1.0f / (area.maxX - area.minX),
              1.0f / (area.maxZ - area.minZ));
  glBindVertexArray(blobVao);
  glBindBuffer(GL_ARRAY_BUFFER, blobInstances);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(blobs.size() * sizeof(Blob)), blobs.data(),
               GL_STREAM_DRAW);
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(blobs.size()));
  ++stats.drawCalls;
  // Put back because later passes set only the blend factors and count on adding.
  glBlendEquation(GL_FUNC_ADD);
}

// Tests a sphere around the mesh against the planes of the view. False means the mesh lies wholly
// outside one plane; true can also come for a mesh just off a corner of the view, which costs a
// little drawing but never loses a visible mesh.
bool MeshInView(const Matrix4& viewProjection, const Matrix4& model) {
  // The unit cube's corners lie sqrt(3)/2 from its centre; the longest axis of the model's
  // scale stretches that the most.
  auto axis = [&](int c) {
    return Vec3{model.m[c * 4], model.m[c * 4 + 1], model.m[c * 4 + 2]}.Length();
  };
  // 0.8661 is sqrt(3)/2 rounded up. A box scaled to (4, 1, 1) gets a radius of 3.46, more than it
  // needs, but enough however it is turned.
  float radius = 0.8661f * std::max({axis(0), axis(1), axis(2)});
  Vec3 centre = model.Translation();
  // The view's planes from the rows of the matrix: w + x, w - x, w + y, ... each >= 0 inside.
  auto row = [&](int r) {
    return std::array<float, 4>{viewProjection.at(r, 0), viewProjection.at(r, 1),
                                viewProjection.at(r, 2), viewProjection.at(r, 3)};
  };
  std::array<float, 4> w = row(3);
  for (int r = 0; r < 3; ++r)
    for (float sign : {1.0f, -1.0f}) {
      std::array<float, 4> p = row(r);
      float a = w[0] + sign * p[0], b = w[1] + sign * p[1], c = w[2] + sign * p[2],
            d = w[3] + sign * p[3];
      float length = std::sqrt(a * a + b * b + c * c);
      // A plane without a direction has no distance to measure, and dividing by its length would
      // fail, so it rejects nothing.
      if (length <= 0) continue;
      // Dividing by the length turns the value into a distance in world units, comparable with the
      // radius: with a radius of 1.73, a centre 2 units outside is rejected and one 1.5 units
      // outside is kept.
      if ((a * centre.x + b * centre.y + c * centre.z + d) / length < -radius) return false;
    }
  return true;
}

// Draws the batches of `list` with the matrices packed in `view`, which CullInstances must have
// filled from the same list, as the two are matched by batch index. The caller sets target and
// viewport. On return the depth test, culling and blending are on.
void Renderer::Impl::DrawMeshes(const RenderList& list, const CameraView& camera,
                                const ViewInstances& view, bool mainView) {
  const Sun& sun = lists->sun;
  const BlobArea& area = lists->blobArea;
  Matrix4 viewProjection = camera.projection * camera.view;

  glUseProgram(mesh.id);
  glUniformMatrix4fv(mesh["u_viewProjection"], 1, GL_FALSE, viewProjection.m);
  // `travel` points the way the light goes; the shader gets the way back to the sun.
  SetVec3(mesh["u_toLight"], -sun.travel);
  SetVec3(mesh["u_lightColor"], ColorVec(sun.color, kSunStrength));
  SetVec3(mesh["u_skyAmbient"], kSkyAmbient);
  SetVec3(mesh["u_groundAmbient"], kGroundAmbient);
  SetVec3(mesh["u_cameraPosition"], camera.position);
  SetVec3(mesh["u_haze"], ColorVec(camera.background));
  // An inset (a small map from high above) shows no haze: it is a view, not a distance.
  if (mainView)
    glUniform2f(mesh["u_hazeRange"], kHazeFrom, kHazeTo);
  else
    glUniform2f(mesh["u_hazeRange"], kNoHaze, kNoHaze * 2);
  SetVec3(mesh["u_shadowTint"], kShadowTint);
  glUniform4f(mesh["u_blobArea"], area.minX, area.minZ, 1.0f / (area.maxX - area.minX),
              1.0f / (area.maxZ - area.minZ));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, blobMap);
  glUniform1i(mesh["u_blobs"], 0);

  // Only the meshes in view are drawn: on a map with four teams many batches lie wholly behind
  // the camera or off to a side, and cost no draw call then.
  if (mainView)
    for (const MeshBatch& b : list.batches)
      if (!b.transforms.empty()) {
        // Counts what the scene holds before culling, and only for the main view, so that insets
        // do not count the same meshes again.
        ++stats.meshBatches;
        stats.meshInstances += int(b.transforms.size());
      }
  // One upload carries the matrices of all batches; each draw below reads its own stretch of them.
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(view.data.size() * sizeof(float)), view.data.data(),
               GL_STREAM_DRAW);

  // Primitive meshes wind their front faces counter-clockwise in this left-handed frame, which
  // comes out clockwise on screen.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  // Opaque batches first, then see-through ones over them without writing depth.
  for (bool seeThrough : {false, true}) {
    if (seeThrough) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
    } else {
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
    }
    // Index of the batch's first matrix in the buffer. It moves on for batches this pass skips
    // too, because their matrices lie in between, and starts again at 0 for the second pass. With
    // counts {3, 0, 2} the third batch starts at matrix 3, which is byte 192.
    size_t first = 0;
    for (size_t i = 0; i < list.batches.size(); ++i) {
      const MeshBatch& b = list.batches[i];
      size_t count = i < view.counts.size() ? view.counts[i] : 0;
      size_t at = first;
      first += count;
      if ((b.material.color.a < 1) != seeThrough || count == 0) continue;
      const GpuMesh& gpu = meshes[int(b.mesh)];
      glBindVertexArray(gpu.vao);
      // The pointers are set anew for each batch because GL 3.3 and ES 3.0 have no draw call that
      // takes a first instance. A matrix is 64 bytes with a column every 16, so column 2 of matrix
      // 3 starts at byte 224.
      for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4),
                              reinterpret_cast<void*>(at * sizeof(Matrix4) + c * 16));
      const Color& color = b.material.color;
      glUniform4f(mesh["u_color"], color.r, color.g, color.b, color.a);
      // Unlit wins when a material is both unlit and emissive.
      glUniform1f(mesh["u_shading"], b.material.unlit ? 1.0f : b.material.emissive ? 2.0f : 0.0f);
      glDrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_SHORT, nullptr,
                              GLsizei(count));
      ++stats.drawCalls;
    }
  }
  // glClear honours the depth mask, so leaving it off would keep the next depth clear from
  // working.
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

// Each inset camera over the finished screen, into its own rect: its background, then the
// meshes it sees (with the main view's blob shadows where they reach).
void Renderer::Impl::DrawInsets(const RenderList& list) {
  int before = stats.drawCalls;
  for (size_t i = 0; i < list.insets.size(); ++i) {
    const CameraView& inset = list.insets[i];
    PixelRect rect = ViewportPixels(inset, width, height);
    // A rect can round to nothing on a small target; there is nothing to draw then.
    if (rect.width <= 0 || rect.height <= 0) continue;
    glViewport(rect.x, rect.y, rect.width, rect.height);
    // glClear ignores the viewport but keeps to the scissor, which confines the clear to the
    // inset's rect. Clearing depth there too keeps the main view's depth from hiding the inset's
    // meshes.
    glScissor(rect.x, rect.y, rect.width, rect.height);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(inset.background.r, inset.background.g, inset.background.b, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawMeshes(list, inset, lists->insets[i], /*mainView=*/false);
    glDisable(GL_SCISSOR_TEST);
  }
  glViewport(0, 0, width, height);
  // The draw calls of the insets alone; `drawCalls` includes them as well.
  stats.insetDrawCalls = stats.drawCalls - before;
}

// The sky behind the scene: the camera's background at the top, paling towards the horizon.
void Renderer::Impl::DrawSky(const CameraView& camera) {
  Color top = camera.background;
  // Each channel goes 55% of the way to white: 0.2 becomes 0.64.
  Color horizon{top.r + (1 - top.r) * 0.55f, top.g + (1 - top.g) * 0.55f,
                top.b + (1 - top.b) * 0.55f, 1};
  // Where the horizon crosses the screen: the screen height of a far point straight ahead on
  // the level of the camera.
  Vec3 ahead = camera.rotation * Vec3::Forward();
  Vec3 far = camera.position + Vec3{ahead.x, 0, ahead.z}.Normalized() * 1000.0f;
  float horizonY = camera.projection.TransformPoint(camera.view.TransformPoint(far)).y;
  // From clip space (1 at the top, -1 at the bottom) to pixels down from the top: 0.2 on a height
  // of 720 gives 288. Clamping handles a horizon off the screen: above it, everything gets the
  // horizon colour; below it, the gradient fills the whole height.
  float y = std::clamp((1 - horizonY) * 0.5f * float(height), 0.0f, float(height));
  float w = float(width), h = float(height);
  sky.Clear();
  // A full-width strip from y0 to y1, shaded from c0 at its top to c1 at its bottom. It is empty
  // when the two heights are equal.
  auto band = [&](float y0, float y1, Color c0, Color c1) {
    sky.Triangle({Vec3{0, y0, 0}, Vec3{w, y0, 0}, Vec3{w, y1, 0}}, {c0, c0, c1});
    sky.Triangle({Vec3{0, y0, 0}, Vec3{w, y1, 0}, Vec3{0, y1, 0}}, {c0, c1, c1});
  };
  band(0, y, top, horizon);
  band(y, h, horizon, horizon);
  // With the depth test off nothing is written to depth either, so every mesh drawn later can
  // cover the sky.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  // The sky is laid out over the size of the whole target, but the viewport set by Draw squeezes
  // it into the main view's rect, so it fills exactly that part.
  DrawBatch(sky, PixelProjection(width, height));
}

// Blending, depth, culling and viewport are the caller's to set. `transform` takes the batch's
// positions to clip space: a pixel projection for the sky and the screen UI, the camera's view and
// projection for the world batch. An empty batch costs no draw call.
void Renderer::Impl::DrawBatch(UIBatch& batch, const Matrix4& transform) {
  if (batch.empty()) return;
  glUseProgram(ui.id);
  glUniformMatrix4fv(ui["u_transform"], 1, GL_FALSE, transform.m);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas);
  glUniform1i(ui["u_atlas"], 0);
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiBuffer);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch.vertices().size() * sizeof(UIVertex)),
               batch.vertices().data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(batch.vertices().size()));
  ++stats.drawCalls;
  glBindVertexArray(0);
}

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Renderer::~Renderer() = default;

// Null with `error` set when Init fails; whatever Init had made by then is freed with the Impl.
std::unique_ptr<Renderer> Renderer::Create(std::string& error) {
  auto impl = std::make_unique<Impl>();
  if (!impl->Init(error)) return nullptr;
  return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

void Renderer::Draw(World& world, int width, int height, const FrameOverlay& overlay) {
  Impl& r = *impl_;
  // A window without area still gets a 1 x 1 target, because GL calls a framebuffer of size zero
  // incomplete and PixelProjection divides by the size.
  r.EnsureTargets(std::max(width, 1), std::max(height, 1));
  r.stats = DrawStats{};
  const RenderList& list = world.GetService<RenderWorld>().renderList();
  FrameLists& lists = *r.lists;
  lists.Build(world, r.width, r.height, overlay);
  r.stats.trailSamples = lists.trails.sampleCount();
  // Has to follow Build, whose text layout may add glyphs, and precede the first batch that
  // samples the atlas.
  if (r.font->TakeDirty()) {
    glBindTexture(GL_TEXTURE_2D, r.atlas);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, FontAtlas::kSize, FontAtlas::kSize, GL_RED,
                    GL_UNSIGNED_BYTE, r.font->pixels().data());
  }

  // Comes before the scene's target is bound, since it binds its own and changes the viewport.
  if (list.camera.present) r.DrawBlobs();
  glBindFramebuffer(GL_FRAMEBUFFER, r.msaaTarget ? r.msaaTarget : r.frameTarget);
  glViewport(0, 0, r.width, r.height);
  Color sky = list.camera.present ? list.camera.background : Color{0.55f, 0.8f, 1.0f, 1.0f};
  glClearColor(sky.r, sky.g, sky.b, 1);
  // The depth clear below needs depth writes on.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (list.camera.present) {
    // The main view fills its viewport: the whole screen, or the part a HUD's band leaves.
    PixelRect view = ViewportPixels(list.camera, r.width, r.height);
    glViewport(view.x, view.y, view.width, view.height);
    r.DrawSky(list.camera);
    r.DrawMeshes(list, list.camera, lists.main, /*mainView=*/true);
    // Trails and world canvases: blended over the scene, hidden behind what stands in front.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    // The depth test is still on from DrawMeshes. Writes are off, so that overlapping see-through
    // pieces do not cut each other out.
    glDepthMask(GL_FALSE);
    r.DrawBatch(lists.worldBatch, list.camera.projection * list.camera.view);
    glDepthMask(GL_TRUE);
    glViewport(0, 0, r.width, r.height);
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  r.DrawBatch(lists.screenBatch, PixelProjection(r.width, r.height));
  // Insets come after the screen UI and so cover it where they overlap.
  if (!list.insets.empty()) r.DrawInsets(list);

  if (r.msaaTarget) {
    // Averages the samples into the plain target that Present and ReadPixels use. Source and
    // target rects are the same size, as GL demands of a multisampled source, and only colour is
    // copied.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, r.msaaTarget);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, r.frameTarget);
    glBlitFramebuffer(0, 0, r.width, r.height, 0, 0, r.width, r.height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Warns once per renderer, so that an error repeated each frame does not flood the log.
  if (GLenum e = glGetError(); e != GL_NO_ERROR && !r.reportedGLError) {
    LogWarning("window: GL error ", int(e), " while drawing a frame");
    r.reportedGLError = true;
  }
}

void Renderer::Finish() const {
  glFinish();
}

// Copies the last frame drawn into the window's back buffer. The window may differ in size from
// the frame, so the copy scales, with linear filtering.
void Renderer::Present(int windowWidth, int windowHeight) const {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->frameTarget);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, impl_->width, impl_->height, 0, 0, windowWidth, windowHeight,
                    GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Reads four channels, the layout ES guarantees for this kind of target, and then drops alpha.
std::vector<uint8_t> Renderer::ReadPixels() const {
  int w = impl_->width, h = impl_->height;
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, impl_->frameTarget);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // GL reads bottom row first.
  std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
  // With three rows, output row 0 comes from GL's row 2, and row 2 from row 0.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      std::memcpy(&rgb[(size_t(y) * size_t(w) + size_t(x)) * 3],
                  &rgba[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4], 3);
  return rgb;
}

int Renderer::width() const {
  return impl_->width;
}
int Renderer::height() const {
  return impl_->height;
}
const DrawStats& Renderer::stats() const {
  return impl_->stats;
}

std::string Renderer::description() const {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // glGetString gives null on an error, and a std::string must not be built from null.
  return std::string(version ? version : "?") + " on " + (renderer ? renderer : "?");
}

}  // namespace kale
