// The window's shaders, written once in the GLSL both OpenGL 3.3 core and OpenGL ES 3.0 run:
// each source is the body after a version line that the renderer puts in front.
#pragma once

namespace kale::shaders {

// Lit meshes, drawn instanced: a model matrix per instance.
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
// Blob shadows into the ground's shadow map.
extern const char* const kBlobVertex;
extern const char* const kBlobFragment;
// UI shapes, glyphs and ribbons.
extern const char* const kUIVertex;
extern const char* const kUIFragment;

}  // namespace kale::shaders
