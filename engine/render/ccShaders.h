/*
 * Declares the shader source strings; each _frag must be linked with a _vert that writes the
 * varyings it reads.
 */
#ifndef ENGINE_SCENE_CCSHADERS_H
#define ENGINE_SCENE_CCSHADERS_H

// Sources of the built-in programs (GLSL ES 1.00).

namespace engine {

// A namespace-level const is private to its file unless declared extern, so the defining file
// needs these declarations too.
extern const char* const ccPositionTextureColor_vert;
extern const char* const ccPositionTextureColor_frag;
// Has no vertex source of its own and fits ccPositionTextureColor_vert.
extern const char* const ccPositionTextureColorAlphaTest_frag;
extern const char* const ccPositionColor_vert;
extern const char* const ccPositionColor_frag;
extern const char* const ccPositionTexture_vert;
extern const char* const ccPositionTexture_frag;
extern const char* const ccPositionTexture_uColor_vert;
extern const char* const ccPositionTexture_uColor_frag;
extern const char* const ccPositionTextureA8Color_vert;
extern const char* const ccPositionTextureA8Color_frag;
extern const char* const ccPosition_uColor_vert;
extern const char* const ccPosition_uColor_frag;

}  // namespace engine

#endif
