#ifndef ENGINE_SCENE_CCTYPES_H
#define ENGINE_SCENE_CCTYPES_H

// Plain value types of the drawing code. The interleaved records are handed
// to GL as vertex data: their field order and widths are the vertex format.

#include <cstdint>

#include "engine/base/CCGeometry.h"

namespace engine {

struct ccColor3B {
    uint8_t r;
    uint8_t g;
    uint8_t b;
};

struct ccColor4B {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};

struct ccColor4F {
    float r;
    float g;
    float b;
    float a;
};

struct ccVertex2F {
    float x;
    float y;
};

struct ccVertex3F {
    float x;
    float y;
    float z;
};

// Texture coordinates; v grows from the top row of the image downward.
struct ccTex2F {
    float u;
    float v;
};

struct ccGridSize {
    int32_t x;  // columns
    int32_t y;  // rows
};

struct ccBlendFunc {
    uint32_t src;
    uint32_t dst;
};

struct ccTexParams {
    uint32_t minFilter;
    uint32_t magFilter;
    uint32_t wrapS;
    uint32_t wrapT;
};

struct ccPointSprite {
    ccVertex2F pos;
    ccColor4B color;
    float size;
};

struct ccV2F_C4B_T2F {
    ccVertex2F vertices;
    ccColor4B colors;
    ccTex2F texCoords;
};

struct ccV2F_C4F_T2F {
    ccVertex2F vertices;
    ccColor4F colors;
    ccTex2F texCoords;
};

struct ccV3F_C4B_T2F {
    ccVertex3F vertices;
    ccColor4B colors;
    ccTex2F texCoords;
};

// The quad of the drawing code. Its corner order is also the order of a
// four-vertex triangle strip (tl-bl-tr, bl-tr-br).
struct ccV3F_C4B_T2F_Quad {
    ccV3F_C4B_T2F tl;
    ccV3F_C4B_T2F bl;
    ccV3F_C4B_T2F tr;
    ccV3F_C4B_T2F br;
};

struct ccV2F_C4B_T2F_Quad {
    ccV2F_C4B_T2F bl;
    ccV2F_C4B_T2F br;
    ccV2F_C4B_T2F tl;
    ccV2F_C4B_T2F tr;
};

struct ccV2F_C4F_T2F_Quad {
    ccV2F_C4F_T2F bl;
    ccV2F_C4F_T2F br;
    ccV2F_C4F_T2F tl;
    ccV2F_C4F_T2F tr;
};

struct ccT2F_Quad {
    ccTex2F bl;
    ccTex2F br;
    ccTex2F tl;
    ccTex2F tr;
};

struct ccQuad2 {
    ccVertex2F tl;
    ccVertex2F tr;
    ccVertex2F bl;
    ccVertex2F br;
};

struct ccQuad3 {
    ccVertex3F bl;
    ccVertex3F br;
    ccVertex3F tl;
    ccVertex3F tr;
};

struct ccAnimationFrameData {
    ccT2F_Quad texCoords;
    float delay;
    CCSize size;
};

static_assert(
    sizeof(ccColor3B) == 3 && sizeof(ccColor4B) == 4 && sizeof(ccColor4F) == 16, "colour records are packed");
static_assert(sizeof(ccV2F_C4B_T2F) == 20 && sizeof(ccV2F_C4F_T2F) == 32 && sizeof(ccV3F_C4B_T2F) == 24,
    "vertex records have no padding");
static_assert(
    sizeof(ccV3F_C4B_T2F_Quad) == 96 && sizeof(ccV2F_C4B_T2F_Quad) == 80 && sizeof(ccV2F_C4F_T2F_Quad) == 128,
    "quad records have no padding");
static_assert(sizeof(ccPointSprite) == 16 && sizeof(ccTexParams) == 16, "record sizes");

inline ccColor3B ccc3(uint8_t r, uint8_t g, uint8_t b)
{
    return ccColor3B {r, g, b};
}

inline ccColor4B ccc4(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return ccColor4B {r, g, b, a};
}

inline ccColor4F ccc4f(float r, float g, float b, float a)
{
    return ccColor4F {r, g, b, a};
}

inline ccColor4F ccc4FFromccc3B(ccColor3B c)
{
    return ccColor4F {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f};
}

inline ccColor4F ccc4FFromccc4B(ccColor4B c)
{
    return ccColor4F {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

inline bool ccc4FEqual(ccColor4F a, ccColor4F b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

inline ccVertex2F vertex2(float x, float y)
{
    return ccVertex2F {x, y};
}

inline ccVertex3F vertex3(float x, float y, float z)
{
    return ccVertex3F {x, y, z};
}

inline ccTex2F tex2(float u, float v)
{
    return ccTex2F {u, v};
}

inline ccGridSize ccg(int32_t x, int32_t y)
{
    return ccGridSize {x, y};
}

inline constexpr ccColor3B ccWHITE = {255, 255, 255};
inline constexpr ccColor3B ccYELLOW = {255, 255, 0};
inline constexpr ccColor3B ccBLUE = {0, 0, 255};
inline constexpr ccColor3B ccGREEN = {0, 255, 0};
inline constexpr ccColor3B ccRED = {255, 0, 0};
inline constexpr ccColor3B ccMAGENTA = {255, 0, 255};
inline constexpr ccColor3B ccBLACK = {0, 0, 0};
inline constexpr ccColor3B ccORANGE = {255, 127, 0};
inline constexpr ccColor3B ccGRAY = {166, 166, 166};

// GL blend factors as numbers, so that this header needs no GL include.
constexpr uint32_t CC_GL_ONE = 1;
constexpr uint32_t CC_GL_SRC_ALPHA = 0x0302;
constexpr uint32_t CC_GL_ONE_MINUS_SRC_ALPHA = 0x0303;

// Default blend of premultiplied-alpha colour.
constexpr uint32_t CC_BLEND_SRC = CC_GL_ONE;
constexpr uint32_t CC_BLEND_DST = CC_GL_ONE_MINUS_SRC_ALPHA;
inline constexpr ccBlendFunc kCCBlendFuncDefault = {CC_BLEND_SRC, CC_BLEND_DST};
// Blend for colour that is not premultiplied.
inline constexpr ccBlendFunc kCCBlendFuncNonPremultiplied = {CC_GL_SRC_ALPHA, CC_GL_ONE_MINUS_SRC_ALPHA};
inline constexpr ccBlendFunc kCCBlendFuncAdditive = {CC_GL_SRC_ALPHA, CC_GL_ONE};

}  // namespace engine

#endif
