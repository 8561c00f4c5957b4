/*
 * Checks matrix arithmetic at two levels: the stacks behind the kmGL calls and the kmMat4
 * functions that build, multiply and invert single matrices. The stack tests change whichever
 * stack is current, copy its top matrix out, and then compare elements or send a point through it.
 * Those stacks and the current mode are shared state, so the fixture frees them before and after
 * each test. The Mat4 tests work on local matrices and need no fixture. Elements are stored column
 * by column, which puts a translation at indices 12 to 14.
 */
#include <algorithm>
#include <cmath>
#include <iterator>

#include <gtest/gtest.h>

#include "engine/render/kmGL.h"

using namespace engine;

namespace {

// Reads the top matrix of the given mode without changing the current one. The mode must be a
// known one: for any other, kmGLGetMatrix writes nothing and m would be returned uninitialised.
kmMat4 top(unsigned int mode)
{
    kmMat4 m;
    kmGLGetMatrix(mode, &m);
    return m;
}

// The vector is both input and output of the transform. It is treated as a point, so translations
// move it.
kmVec3 apply(const kmMat4& m, float x, float y, float z)
{
    kmVec3 v;
    kmVec3Set(&v, x, y, z);
    kmVec3Transform(&v, &v, &m);
    return v;
}

// Column-major element (row, col).
float at(const kmMat4& m, int row, int col)
{
    // The x translation, row 0 of column 3, is at 3 x 4 + 0 = 12.
    return m.mat[col * 4 + row];
}

class MatrixStack : public ::testing::Test {
protected:
    // No setup call follows the freeing: the stacks are made again by the next kmGL call that
    // needs them.
    void SetUp() override { kmGLFreeAll(); }
    void TearDown() override { kmGLFreeAll(); }
};

TEST_F(MatrixStack, TranslateThenScaleMultipliesOnTheRight)
{
    kmGLTranslatef(10.0f, 20.0f, 0.0f);
    kmGLScalef(2.0f, 3.0f, 1.0f);
    // top = T × S: a point is scaled first, then moved.
    kmVec3 p = apply(top(KM_GL_MODELVIEW), 1.0f, 1.0f, 0.0f);
    // 1 x 2 + 10 = 12 and 1 x 3 + 20 = 23. Multiplying on the left would move first and give 22
    // and 63.
    EXPECT_FLOAT_EQ(p.x, 12.0f);
    EXPECT_FLOAT_EQ(p.y, 23.0f);
    kmMat4 m = top(KM_GL_MODELVIEW);
    EXPECT_FLOAT_EQ(m.mat[12], 10.0f);
    EXPECT_FLOAT_EQ(m.mat[13], 20.0f);
}

TEST_F(MatrixStack, PushPopRestoresAndStacksAreSeparate)
{
    kmGLTranslatef(5.0f, 0.0f, 0.0f);
    kmGLPushMatrix();
    kmGLScalef(4.0f, 4.0f, 4.0f);
    // The depth includes the base matrix, so one push makes two.
    EXPECT_EQ(kmGLStackDepth(KM_GL_MODELVIEW), 2u);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLTranslatef(0.0f, 7.0f, 0.0f);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    // A pop acts on the current stack, so the mode has to be back on model-view here. It drops the
    // scale and leaves the projection's translation alone.
    kmGLPopMatrix();

    kmMat4 expected;
    kmMat4Translation(&expected, 5.0f, 0.0f, 0.0f);
    kmMat4 mv = top(KM_GL_MODELVIEW);
    EXPECT_TRUE(kmMat4AreEqual(&mv, &expected));
    EXPECT_FLOAT_EQ(top(KM_GL_PROJECTION).mat[13], 7.0f);
    kmMat4 identity;
    kmMat4SetIdentity(&identity);
    // This stack was not used in the test, so it must still hold the identity.
    kmMat4 tex = top(KM_GL_TEXTURE);
    EXPECT_TRUE(kmMat4AreEqual(&tex, &identity));
}

TEST_F(MatrixStack, UnknownModeAndUnpairedPopChangeNothing)
{
    kmGLTranslatef(1.0f, 2.0f, 3.0f);
    kmGLMatrixMode(0x1234);
    kmGLScalef(9.0f, 9.0f, 9.0f);  // still the model-view stack
    kmGLPopMatrix();  // its only matrix stays
    kmMat4 untouched;
    // Filled with a value the stacks do not hold, so that any write by the call below would show.
    std::fill(std::begin(untouched.mat), std::end(untouched.mat), -1.0f);
    kmGLGetMatrix(0x1234, &untouched);
    EXPECT_FLOAT_EQ(untouched.mat[0], -1.0f);
    kmMat4 mv = top(KM_GL_MODELVIEW);
    // The scale landed on the model-view matrix, so the unknown mode did not switch stacks. The
    // translation is still 1 because the scale was multiplied on the right.
    EXPECT_FLOAT_EQ(mv.mat[0], 9.0f);
    EXPECT_FLOAT_EQ(mv.mat[12], 1.0f);
    EXPECT_EQ(kmGLStackDepth(KM_GL_MODELVIEW), 1u);
}

TEST_F(MatrixStack, FreeAllStartsAfreshWithModelViewCurrent)
{
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPushMatrix();
    kmGLTranslatef(3.0f, 3.0f, 3.0f);
    kmGLFreeAll();
    // Freed stacks have depth 0, not 1. The base matrix returns with the next use, as the last
    // check of this test shows.
    EXPECT_EQ(kmGLStackDepth(KM_GL_PROJECTION), 0u);
    kmGLPopMatrix();  // a pop after freeing must not bring anything back
    // No mode is set after the freeing although projection was current before, so this translation
    // shows which stack a fresh start selects.
    kmGLTranslatef(1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(top(KM_GL_MODELVIEW).mat[12], 1.0f);
    EXPECT_FLOAT_EQ(top(KM_GL_PROJECTION).mat[12], 0.0f);
    EXPECT_EQ(kmGLStackDepth(KM_GL_PROJECTION), 1u);
}

TEST_F(MatrixStack, RotateTurnsCounterClockwiseAboutTheAxis)
{
    // The axis has length 2 on purpose: it must be normalised, or the result would not be a pure
    // rotation.
    kmGLRotatef(90.0f, 0.0f, 0.0f, 2.0f);
    kmVec3 p = apply(top(KM_GL_MODELVIEW), 1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
    // Rotations multiply onto the current matrix, so the first one is cleared before the second
    // axis is tried.
    kmGLLoadIdentity();
    kmGLRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    p = apply(top(KM_GL_MODELVIEW), 0.0f, 1.0f, 0.0f);
    EXPECT_NEAR(p.z, 1.0f, 1e-6f);
}

TEST(Mat4, InverseUndoesAnAffineChainAndRefusesASingularMatrix)
{
    kmMat4 t, r, s, m, inv, product, identity;
    kmMat4Translation(&t, 3.0f, -4.0f, 5.0f);
    kmMat4RotationZ(&r, 0.7f);
    kmMat4Scaling(&s, 2.0f, 0.5f, 1.0f);
    kmMat4Product(&m, &t, &r);
    kmMat4Product(&m, &m, &s);
    ASSERT_NE(kmMat4Inverse(&inv, &m), nullptr);
    // m is T × R × S, so the inverse has to undo translation, rotation and uneven scaling
    // together.
    kmMat4Product(&product, &inv, &m);
    kmMat4SetIdentity(&identity);
    EXPECT_TRUE(kmMat4AreEqual(&product, &identity));

    // A zero scale flattens y and makes the determinant 0, so no inverse exists. The null result
    // is how callers learn of it.
    kmMat4Scaling(&s, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(kmMat4Inverse(&inv, &s), nullptr);
}

TEST(Mat4, ProductMayAliasItsOperands)
{
    kmMat4 a, b, expected;
    kmMat4Translation(&a, 1.0f, 2.0f, 3.0f);
    kmMat4RotationZ(&b, 0.5f);
    kmMat4Product(&expected, &a, &b);
    kmMat4 aliasLeft = a;
    // The result overwrites an operand here. Elements written too early would spoil those still to
    // be read, so the function must finish reading first.
    kmMat4Product(&aliasLeft, &aliasLeft, &b);
    EXPECT_TRUE(kmMat4AreEqual(&aliasLeft, &expected));
    kmMat4 aliasRight = b;
    kmMat4Product(&aliasRight, &a, &aliasRight);
    EXPECT_TRUE(kmMat4AreEqual(&aliasRight, &expected));
    // Order matters: R × T moves along the rotated axes.
    kmMat4 reversed;
    kmMat4Product(&reversed, &b, &a);
    EXPECT_FALSE(kmMat4AreEqual(&reversed, &expected));
}

TEST(Mat4, OrthographicMapsTheBoxOntoClipSpace)
{
    kmMat4 m;
    // Each axis is scaled by 2 / size and shifted to centre the box: x = 960 gives 960 x 2 / 960 -
    // 1 = 1. The z range is symmetric, so its shift is 0, and its scale is negative because the
    // view looks down minus z.
    kmMat4BuildOrthographic(&m, 0.0f, 960.0f, 0.0f, 640.0f, -1024.0f, 1024.0f);
    EXPECT_FLOAT_EQ(m.mat[0], 2.0f / 960.0f);
    EXPECT_FLOAT_EQ(m.mat[5], 2.0f / 640.0f);
    EXPECT_FLOAT_EQ(m.mat[10], -2.0f / 2048.0f);
    EXPECT_FLOAT_EQ(m.mat[12], -1.0f);
    EXPECT_FLOAT_EQ(m.mat[13], -1.0f);
    EXPECT_FLOAT_EQ(m.mat[14], 0.0f);
    EXPECT_FLOAT_EQ(m.mat[15], 1.0f);
    kmVec3 corner = apply(m, 960.0f, 640.0f, 0.0f);
    EXPECT_FLOAT_EQ(corner.x, 1.0f);
    EXPECT_FLOAT_EQ(corner.y, 1.0f);
}

TEST(Mat4, PerspectiveElementsAndDegenerateInputs)
{
    kmMat4 m;
    kmMat4BuildPerspective(&m, 60.0f, 1.5f, 0.1f, 553.0f);
    // Half of the 60 degree field of view, turned into radians with a rounded factor, gives a
    // cotangent of about 1.732. The rounding is one reason for the tolerances below.
    float cot = 1.0f / std::tan(30.0f * 0.017453f);
    EXPECT_NEAR(m.mat[0], cot / 1.5f, 1e-5f);
    EXPECT_NEAR(m.mat[5], cot, 1e-5f);
    EXPECT_NEAR(m.mat[10], -(553.1f) / 552.9f, 1e-5f);
    // This element puts -z into w, which produces the perspective division; an orthographic matrix
    // has 0 here and 1 at index 15.
    EXPECT_FLOAT_EQ(m.mat[11], -1.0f);
    EXPECT_NEAR(m.mat[14], -2.0f * 0.1f * 553.0f / 552.9f, 1e-4f);
    EXPECT_FLOAT_EQ(m.mat[15], 0.0f);

    // Each case would divide by zero: equal near and far planes, a field of view whose tangent is
    // 0, and an aspect of 0. The matrix must then stay as it was, which the fill value 7 reveals.
    struct Degenerate {
        float fov, aspect, zNear, zFar;
    } cases[] = {{60.0f, 1.5f, 5.0f, 5.0f}, {0.0f, 1.5f, 0.1f, 10.0f}, {60.0f, 0.0f, 0.1f, 10.0f}};
    for (const auto& c : cases) {
        kmMat4 untouched;
        std::fill(std::begin(untouched.mat), std::end(untouched.mat), 7.0f);
        kmMat4BuildPerspective(&untouched, c.fov, c.aspect, c.zNear, c.zFar);
        EXPECT_FLOAT_EQ(untouched.mat[0], 7.0f);
        EXPECT_FLOAT_EQ(untouched.mat[15], 7.0f);
    }
}

TEST(Mat4, LookAtMovesTheEyeToTheOriginLookingDownMinusZ)
{
    kmVec3 eye, center, up;
    kmVec3Set(&eye, 240.0f, 160.0f, 276.67f);
    kmVec3Set(&center, 240.0f, 160.0f, 0.0f);
    kmVec3Set(&up, 0.0f, 2.0f, 0.0f);  // need not be unit length
    kmMat4 m;
    kmMat4BuildLookAt(&m, &eye, &center, &up);
    kmVec3 c = apply(m, 240.0f, 160.0f, 0.0f);
    EXPECT_NEAR(c.x, 0.0f, 1e-4f);
    EXPECT_NEAR(c.y, 0.0f, 1e-4f);
    // The centre lies straight ahead at the eye's distance, so it ends on the negative z axis at
    // -276.67.
    EXPECT_NEAR(c.z, -276.67f, 1e-3f);
    // Moving 10 right and 5 up from the centre stays 10 and 5 in eye space, so the view neither
    // scales nor mirrors.
    kmVec3 right = apply(m, 250.0f, 165.0f, 0.0f);
    EXPECT_NEAR(right.x, 10.0f, 1e-4f);
    EXPECT_NEAR(right.y, 5.0f, 1e-4f);

    // Looking along +x with y up: the rows are s, u and -f.
    kmVec3Set(&eye, 0.0f, 0.0f, 0.0f);
    kmVec3Set(&center, 1.0f, 0.0f, 0.0f);
    kmVec3Set(&up, 0.0f, 1.0f, 0.0f);
    kmMat4BuildLookAt(&m, &eye, &center, &up);
    EXPECT_NEAR(at(m, 0, 2), 1.0f, 1e-6f);  // s = f × up = (0, 0, 1)
    EXPECT_NEAR(at(m, 1, 1), 1.0f, 1e-6f);  // u = (0, 1, 0)
    EXPECT_NEAR(at(m, 2, 0), -1.0f, 1e-6f);  // -f = (-1, 0, 0)
}

}  // namespace
