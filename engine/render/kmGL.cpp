/*
 * Keeps three matrix stacks and a selected index in one function-local static, which ready() fills
 * with one identity per stack on first use. Translate, scale and rotate build a matrix and hand it
 * to kmGLMultMatrix, which multiplies it onto the right of the selected top, so the transform
 * issued last is applied to a vertex first. Pop, depth and free go through state() instead, so
 * they do not create the stacks.
 */
#include "engine/render/kmGL.h"

#include <cmath>
#include <vector>

namespace engine {

namespace {

struct MatrixStacks {
    bool initialised = false;
    std::vector<kmMat4> stacks[3];
    int current = 0;
};

MatrixStacks& state()
{
    static MatrixStacks s;
    return s;
}

MatrixStacks& ready()
{
    MatrixStacks& s = state();
    if (!s.initialised) {
        kmMat4 identity;
        kmMat4SetIdentity(&identity);
        for (auto& stack : s.stacks) {
            stack.assign(1, identity);
        }
        s.current = 0;
        s.initialised = true;
    }
    return s;
}

int indexOf(unsigned int mode)
{
    if (mode < KM_GL_MODELVIEW || mode > KM_GL_TEXTURE) {
        return -1;
    }
    // The three codes are consecutive, so 0x1700 gives 0 and 0x1702 gives 2.
    return static_cast<int>(mode - KM_GL_MODELVIEW);
}

// The reference points into a vector, so a push on the same stack can invalidate it; use it at
// once.
kmMat4& top()
{
    MatrixStacks& s = ready();
    return s.stacks[s.current].back();
}

}  // namespace

void kmGLMatrixMode(unsigned int mode)
{
    int index = indexOf(mode);
    if (index < 0) {
        return;
    }
    ready().current = index;
}

void kmGLPushMatrix()
{
    MatrixStacks& s = ready();
    auto& stack = s.stacks[s.current];
    kmMat4 copy = stack.back();
    stack.push_back(copy);
}

void kmGLPopMatrix()
{
    MatrixStacks& s = state();
    if (!s.initialised) {
        return;
    }
    auto& stack = s.stacks[s.current];
    // An unpaired pop must not leave the stack without a top.
    if (stack.size() > 1) {
        stack.pop_back();
    }
}

void kmGLLoadIdentity()
{
    kmMat4SetIdentity(&top());
}

void kmGLLoadMatrix(const kmMat4* m)
{
    kmMat4Assign(&top(), m);
}

void kmGLMultMatrix(const kmMat4* m)
{
    kmMat4& t = top();
    kmMat4Product(&t, &t, m);
}

void kmGLTranslatef(float x, float y, float z)
{
    kmMat4 m;
    kmMat4Translation(&m, x, y, z);
    kmGLMultMatrix(&m);
}

void kmGLScalef(float x, float y, float z)
{
    kmMat4 m;
    kmMat4Scaling(&m, x, y, z);
    kmGLMultMatrix(&m);
}

// Builds the axis-angle matrix around a normalised axis. For 90 degrees about (0, 0, 1), c is
// about 0, s and t about 1, so mat[1] = 1 and mat[4] = -1: the x axis turns onto the y axis.
void kmGLRotatef(float angle, float x, float y, float z)
{
    kmVec3 axis;
    kmVec3Set(&axis, x, y, z);
    kmVec3Normalize(&axis, &axis);
    float r = angle * 3.14159265358979f / 180.0f;
    float c = std::cos(r);
    float s = std::sin(r);
    float t = 1.0f - c;
    kmMat4 m;
    kmMat4SetIdentity(&m);
    m.mat[0] = t * axis.x * axis.x + c;
    m.mat[1] = t * axis.x * axis.y + s * axis.z;
    m.mat[2] = t * axis.x * axis.z - s * axis.y;
    m.mat[4] = t * axis.x * axis.y - s * axis.z;
    m.mat[5] = t * axis.y * axis.y + c;
    m.mat[6] = t * axis.y * axis.z + s * axis.x;
    m.mat[8] = t * axis.x * axis.z + s * axis.y;
    m.mat[9] = t * axis.y * axis.z - s * axis.x;
    m.mat[10] = t * axis.z * axis.z + c;
    kmGLMultMatrix(&m);
}

void kmGLGetMatrix(unsigned int mode, kmMat4* out)
{
    int index = indexOf(mode);
    if (index < 0 || out == nullptr) {
        return;
    }
    // Goes through ready(), so a first call yields an identity; the selected stack stays selected.
    kmMat4Assign(out, &ready().stacks[index].back());
}

unsigned int kmGLStackDepth(unsigned int mode)
{
    int index = indexOf(mode);
    MatrixStacks& s = state();
    if (index < 0 || !s.initialised) {
        return 0;
    }
    return static_cast<unsigned int>(s.stacks[index].size());
}

void kmGLFreeAll()
{
    MatrixStacks& s = state();
    for (auto& stack : s.stacks) {
        stack.clear();
        stack.shrink_to_fit();
    }
    s.current = 0;
    // Makes the next ready() rebuild the stacks; without it top() would call back() on an empty
    // vector.
    s.initialised = false;
}

}  // namespace engine
