/*
 * Holds GLSL bodies for three vertex and fragment pairs, joined through shared varyings and
 * uniforms. The blob pair paints shadow strengths into a top-down map of the ground, and the mesh
 * fragment shader reads that map back at a point's world x and z. Both sides turn ground positions
 * into map coordinates with the same u_blobArea formula, so the map must be drawn before the
 * meshes and with the same area, or shadows land away from their casters. The UI pair takes no
 * light and picks its shape per vertex, so different shapes can share one draw.
 */
#include "engine/window/shaders.h"

namespace kale::shaders {

// The four model attributes are the matrix's columns, in order. Normals go through the inverse
// transpose so they stay perpendicular under uneven scale: with scale (2, 1, 1), normal (1, 1, 0)
// becomes (0.5, 1, 0). Their length is not kept, which is why the fragment stage normalizes. A
// model scaled to zero on an axis has no inverse, so its normals are undefined.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_model0;
layout(location = 3) in vec4 a_model1;
layout(location = 4) in vec4 a_model2;
layout(location = 5) in vec4 a_model3;
uniform mat4 u_viewProjection;
out vec3 v_world;
out vec3 v_normal;
void main() {
  mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
  vec4 world = model * vec4(a_position, 1.0);
  v_world = world.xyz;
  v_normal = transpose(inverse(mat3(model))) * a_normal;
  gl_Position = u_viewProjection * world;
}
)";

// Bright, soft shading: a wrapped sun term over a sky-to-ground ambient, a faint rim that lifts
// silhouettes off the ground, blob shadows on whatever lies flat on the ground, and a little
// distance haze towards the sky colour.
const char* const kMeshFragment = R"(
in vec3 v_world;
in vec3 v_normal;
uniform vec4 u_color;
uniform float u_shading;  // 0 lit, 1 unlit, 2 emissive
uniform vec3 u_toLight;
uniform vec3 u_lightColor;
uniform vec3 u_skyAmbient;
uniform vec3 u_groundAmbient;
uniform vec3 u_cameraPosition;
uniform vec3 u_haze;
uniform vec2 u_hazeRange;
uniform sampler2D u_blobs;
uniform vec4 u_blobArea;  // min x, min z, 1 / width, 1 / depth
uniform vec3 u_shadowTint;
layout(location = 0) out vec4 o_color;
void main() {
  vec3 n = normalize(v_normal);
  vec3 toCamera = normalize(u_cameraPosition - v_world);
  vec3 color = u_color.rgb;
  if (u_shading < 0.5) {
    float wrap = clamp(dot(n, u_toLight) * 0.5 + 0.5, 0.0, 1.0);
    wrap *= sqrt(wrap);
    vec3 ambient = mix(u_groundAmbient, u_skyAmbient, n.y * 0.5 + 0.5);
    float rim = pow(1.0 - clamp(dot(n, toCamera), 0.0, 1.0), 3.0) * 0.18;
    color = color * (ambient + u_lightColor * wrap) + vec3(rim);
  } else if (u_shading > 1.5) {
    color = color * 1.1 + vec3(0.08);
  }
  vec2 uv = (v_world.xz - u_blobArea.xy) * u_blobArea.zw;
  float inside = step(0.0, uv.x) * step(uv.x, 1.0) * step(0.0, uv.y) * step(uv.y, 1.0);
  float onGround = step(0.6, n.y) * (1.0 - smoothstep(0.06, 0.25, v_world.y));
  float shadow = texture(u_blobs, uv).r * inside * onGround;
  color *= mix(vec3(1.0), u_shadowTint, shadow);
  float haze = smoothstep(u_hazeRange.x, u_hazeRange.y, length(u_cameraPosition - v_world));
  color = mix(color, u_haze, haze * 0.45);
  o_color = vec4(color, u_color.a);
}
)";

// Maps the area to the whole target: with min x -10 and width 20, ground x 0 gives uv 0.5 and clip
// 0. Neither axis is flipped, so the mesh shader finds a blob at the same uv it was drawn to.
const char* const kBlobVertex = R"(
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 a_blob;  // centre x, z, radius x, z
layout(location = 2) in float a_strength;
uniform vec4 u_blobArea;
out vec2 v_corner;
out float v_strength;
void main() {
  vec2 ground = a_blob.xy + a_corner * a_blob.zw;
  vec2 uv = (ground - u_blobArea.xy) * u_blobArea.zw;
  v_corner = a_corner;
  v_strength = a_strength;
  gl_Position = vec4(uv * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Full strength up to 0.15 of the radius, nothing from the rim outwards, so the quad's corners
// write zero and its square outline stays hidden. Squaring thins the tail: at 0.575 the fade is
// 0.5 and a quarter of the strength remains. Only red carries the shadow.
const char* const kBlobFragment = R"(
in vec2 v_corner;
in float v_strength;
layout(location = 0) out vec4 o_color;
void main() {
  float d = length(v_corner);
  float soft = 1.0 - smoothstep(0.15, 1.0, d);
  o_color = vec4(v_strength * soft * soft, 0.0, 0.0, 1.0);
}
)";

// Box and params pass through untouched for the fragment stage: box holds the offset from the
// shape's centre and its half size, params.y the shape code. The code is interpolated like the
// rest, so a triangle's vertices must agree on it; the fragment stage compares against halves to
// absorb rounding.
const char* const kUIVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_box;
layout(location = 4) in vec4 a_params;
uniform mat4 u_transform;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_box;
out vec4 v_params;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_box = a_box;
  v_params = a_params;
  gl_Position = u_transform * vec4(a_position, 1.0);
}
)";

// Shapes by distance (negative inside), smoothed over one output pixel whatever the units.
const char* const kUIFragment = R"(
in vec2 v_uv;
in vec4 v_color;
in vec4 v_box;
in vec4 v_params;
uniform sampler2D u_atlas;
layout(location = 0) out vec4 o_color;
float coverage(float d) {
  return clamp(0.5 - d / max(fwidth(d), 1e-5), 0.0, 1.0);
}
float roundedRect(vec2 p, vec2 halfSize, float radius) {
  vec2 q = abs(p) - halfSize + vec2(radius);
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
}
void main() {
  float shape = v_params.y;
  float alpha = 1.0;
  if (shape < 0.5) {
    alpha = coverage(roundedRect(v_box.xy, v_box.zw, v_params.x));
  } else if (shape < 1.5) {
    float d = texture(u_atlas, v_uv).r;
    float edge = 0.5 - v_params.z;
    float w = max(fwidth(d) * 0.7, 1e-3) + v_params.w;
    alpha = smoothstep(edge - w, edge + w, d);
  } else if (shape < 2.5) {
    float ringHalf = v_params.x * 0.5;
    alpha = coverage(abs(length(v_box.xy) - (v_box.z - ringHalf)) - ringHalf);
  } else if (shape < 3.5) {
    alpha = coverage(roundedRect(v_box.xy, v_box.zw, v_params.x));
    float turn = atan(v_box.x, -v_box.y) / 6.28318530718;
    if (turn < 0.0) turn += 1.0;
    alpha *= step(turn, v_params.z);
  }
  o_color = vec4(v_color.rgb, v_color.a * alpha);
}
)";

}  // namespace kale::shaders
