#pragma once
// The GL-style matrix stacks the drawing code keeps its model-view and
// projection matrices in. Each stack starts with one identity matrix; the
// model-view stack is current at start.
#include "engine/render/mat4.h"

namespace engine {

constexpr unsigned int KM_GL_MODELVIEW = 0x1700;
constexpr unsigned int KM_GL_PROJECTION = 0x1701;
constexpr unsigned int KM_GL_TEXTURE = 0x1702;

// Selects a stack; an unknown code changes nothing.
void kmGLMatrixMode(unsigned int mode);
void kmGLPushMatrix();
// Removes the top; the last matrix of a stack is never removed.
void kmGLPopMatrix();
void kmGLLoadIdentity();
void kmGLLoadMatrix(const kmMat4* m);
// top = top × m
void kmGLMultMatrix(const kmMat4* m);
void kmGLTranslatef(float x, float y, float z);
void kmGLScalef(float x, float y, float z);
// Rotation by degrees about the axis (x, y, z), as glRotatef.
void kmGLRotatef(float angle, float x, float y, float z);
// Copies the top of the named stack; an unknown code copies nothing.
void kmGLGetMatrix(unsigned int mode, kmMat4* out);
// Depth of the named stack (0 for an unknown code or after kmGLFreeAll).
unsigned int kmGLStackDepth(unsigned int mode);
// Discards every stack; the next operation other than a pop starts afresh.
void kmGLFreeAll();

}  // namespace engine
