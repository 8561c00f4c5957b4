/*
 * Holds the GLSL sources of the built-in programs as string constants, to be compiled in vertex
 * and fragment pairs. The two halves of a pair meet in their varyings, whose names and types must
 * match, and each vertex shader multiplies a_position by u_MVPMatrix. Programs differ in where
 * colour comes from: a vertex attribute, a uniform, the texture or a product of these. Two vertex
 * sources are only second names for others in this file, so an edit to the original changes both.
 */
#include "engine/render/ccShaders.h"

namespace engine {

// GLSL ES gives fragment shaders no default float precision, so a plain vec4 or float would not
// compile without this. The newlines are required, since each preprocessor directive must stand on
// its own line. Desktop GLSL leaves GL_ES undefined and skips the statement.
#define CC_FRAGMENT_PRECISION "#ifdef GL_ES\nprecision lowp float;\n#endif\n"

// The attributes match the three that ccQuadBuffers feeds. a_position is a vec4 although two or
// three floats arrive: GL fills in z as 0 and w as 1, which lets the matrix translate. Texture
// coordinates are mediump because lowp guarantees only the range -2 to 2 in steps of 1/256, too
// coarse to address texels in a large texture.
const char* const ccPositionTextureColor_vert = "attribute vec4 a_position;\n"
                                                "attribute vec2 a_texCoord;\n"
                                                "attribute vec4 a_color;\n"
                                                "uniform mat4 u_MVPMatrix;\n"
                                                "#ifdef GL_ES\n"
                                                "varying lowp vec4 v_fragmentColor;\n"
                                                "varying mediump vec2 v_texCoord;\n"
                                                "#else\n"
                                                "varying vec4 v_fragmentColor;\n"
                                                "varying vec2 v_texCoord;\n"
                                                "#endif\n"
                                                "void main()\n"
                                                "{\n"
                                                "    gl_Position = u_MVPMatrix * a_position;\n"
                                                "    v_fragmentColor = a_color;\n"
                                                "    v_texCoord = a_texCoord;\n"
                                                "}\n";

// Multiplies vertex colour and texel channel by channel: a vertex alpha of 0.5 on a texel alpha of
// 0.5 gives 0.25. White vertices leave the texture unchanged.
const char* const ccPositionTextureColor_frag =
    CC_FRAGMENT_PRECISION "varying lowp vec4 v_fragmentColor;\n"
                          "varying mediump vec2 v_texCoord;\n"
                          "uniform sampler2D u_texture;\n"
                          "void main()\n"
                          "{\n"
                          "    gl_FragColor = v_fragmentColor * texture2D(u_texture, v_texCoord);\n"
                          "}\n";

// Its varyings are those of ccPositionTextureColor_vert. The test uses the texture's own alpha,
// before the vertex colour is applied, so fading a sprite does not change which pixels are cut.
// Equality discards too: with u_alpha_value at 0.5, a texel of 0.5 is dropped and one of 0.6 kept,
// and at 0 only fully transparent texels go. A discarded pixel writes neither depth nor stencil.
const char* const ccPositionTextureColorAlphaTest_frag =
    CC_FRAGMENT_PRECISION "varying lowp vec4 v_fragmentColor;\n"
                          "varying mediump vec2 v_texCoord;\n"
                          "uniform sampler2D u_texture;\n"
                          "uniform float u_alpha_value;\n"
                          "void main()\n"
                          "{\n"
                          "    vec4 texColor = texture2D(u_texture, v_texCoord);\n"
                          "    if (texColor.a <= u_alpha_value)\n"
                          "        discard;\n"
                          "    gl_FragColor = texColor * v_fragmentColor;\n"
                          "}\n";

// For untextured shapes: no texture coordinate is read, so that attribute array may stay disabled.
const char* const ccPositionColor_vert = "attribute vec4 a_position;\n"
                                         "attribute vec4 a_color;\n"
                                         "uniform mat4 u_MVPMatrix;\n"
                                         "#ifdef GL_ES\n"
                                         "varying lowp vec4 v_fragmentColor;\n"
                                         "#else\n"
                                         "varying vec4 v_fragmentColor;\n"
                                         "#endif\n"
                                         "void main()\n"
                                         "{\n"
                                         "    gl_Position = u_MVPMatrix * a_position;\n"
                                         "    v_fragmentColor = a_color;\n"
                                         "}\n";

// The colour arrives interpolated between the vertices, so corners of different colours give a
// gradient.
const char* const ccPositionColor_frag = CC_FRAGMENT_PRECISION "varying lowp vec4 v_fragmentColor;\n"
                                                               "void main()\n"
                                                               "{\n"
                                                               "    gl_FragColor = v_fragmentColor;\n"
                                                               "}\n";

// Takes no vertex colour; a tint has to come from a uniform, as in ccPositionTexture_uColor_frag.
const char* const ccPositionTexture_vert = "attribute vec4 a_position;\n"
                                           "attribute vec2 a_texCoord;\n"
                                           "uniform mat4 u_MVPMatrix;\n"
                                           "#ifdef GL_ES\n"
                                           "varying mediump vec2 v_texCoord;\n"
                                           "#else\n"
                                           "varying vec2 v_texCoord;\n"
                                           "#endif\n"
                                           "void main()\n"
                                           "{\n"
                                           "    gl_Position = u_MVPMatrix * a_position;\n"
                                           "    v_texCoord = a_texCoord;\n"
                                           "}\n";

// Outputs the texel as it is, so opacity can come only from the texture.
const char* const ccPositionTexture_frag =
    CC_FRAGMENT_PRECISION "varying mediump vec2 v_texCoord;\n"
                          "uniform sampler2D u_texture;\n"
                          "void main()\n"
                          "{\n"
                          "    gl_FragColor = texture2D(u_texture, v_texCoord);\n"
                          "}\n";

// Shares the source above, because the tint is applied in the fragment stage. It must stay below
// the definition it copies: variables in one file are initialised from top to bottom.
const char* const ccPositionTexture_uColor_vert = ccPositionTexture_vert;

// One colour for the whole draw call. An unset uniform is 0, which would make everything
// transparent black, so u_color has to be set before drawing.
const char* const ccPositionTexture_uColor_frag =
    CC_FRAGMENT_PRECISION "uniform vec4 u_color;\n"
                          "varying mediump vec2 v_texCoord;\n"
                          "uniform sampler2D u_texture;\n"
                          "void main()\n"
                          "{\n"
                          "    gl_FragColor = texture2D(u_texture, v_texCoord) * u_color;\n"
                          "}\n";

const char* const ccPositionTextureA8Color_vert = ccPositionTextureColor_vert;

// For GL_ALPHA textures, which sample with red, green and blue at 0; an ordinary product would
// turn the vertex colour black. The colour therefore comes from the vertex and the texture only
// scales alpha: (1, 0.5, 0, 0.8) with a texel alpha of 0.5 gives (1, 0.5, 0, 0.4).
const char* const ccPositionTextureA8Color_frag =
    CC_FRAGMENT_PRECISION "varying lowp vec4 v_fragmentColor;\n"
                          "varying mediump vec2 v_texCoord;\n"
                          "uniform sampler2D u_texture;\n"
                          "void main()\n"
                          "{\n"
                          "    gl_FragColor = vec4(v_fragmentColor.rgb,\n"
                          "                        v_fragmentColor.a * texture2D(u_texture, v_texCoord).a);\n"
                          "}\n";

// Reads the uniform colour in the vertex stage and passes it on as a varying; being equal at every
// vertex, it stays constant across the shape. gl_PointSize counts only when points are drawn, but
// u_pointSize must then be set, as a size of 0 is not valid.
const char* const ccPosition_uColor_vert = "attribute vec4 a_position;\n"
                                           "uniform mat4 u_MVPMatrix;\n"
                                           "uniform vec4 u_color;\n"
                                           "uniform float u_pointSize;\n"
                                           "#ifdef GL_ES\n"
                                           "varying lowp vec4 v_fragmentColor;\n"
                                           "#else\n"
                                           "varying vec4 v_fragmentColor;\n"
                                           "#endif\n"
                                           "void main()\n"
                                           "{\n"
                                           "    gl_Position = u_MVPMatrix * a_position;\n"
                                           "    gl_PointSize = u_pointSize;\n"
                                           "    v_fragmentColor = u_color;\n"
                                           "}\n";

// Declares only the varying and not u_color, which avoids a precision mismatch between the stages
// on a shared uniform.
const char* const ccPosition_uColor_frag = CC_FRAGMENT_PRECISION "varying lowp vec4 v_fragmentColor;\n"
                                                                 "void main()\n"
                                                                 "{\n"
                                                                 "    gl_FragColor = v_fragmentColor;\n"
                                                                 "}\n";

}  // namespace engine
