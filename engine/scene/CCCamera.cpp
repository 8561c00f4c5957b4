/*
 * Turns an eye point, a centre point and an up vector into a look-at matrix and multiplies it onto
 * the current kmGL matrix. The setters only store values and mark the matrix dirty; locate
 * rebuilds it at the next draw, once, however many setters ran before. The constructor and later
 * resets share restore for the defaults.
 */
#include "engine/scene/CCCamera.h"

#include <cfloat>
#include <cstdio>

#include "engine/render/kmGL.h"

namespace engine {

CCCamera::CCCamera()
{
    init();
}

bool CCCamera::init()
{
    restore();
    return true;
}

void CCCamera::restore()
{
    m_fEyeX = m_fEyeY = 0.0f;
    // The eye must differ from the centre, or the view direction would have zero length; the tiny
    // positive z keeps it on the z axis.
    m_fEyeZ = getZEye();
    m_fCenterX = m_fCenterY = m_fCenterZ = 0.0f;
    m_fUpX = 0.0f;
    m_fUpY = 1.0f;
    m_fUpZ = 0.0f;
    kmMat4SetIdentity(&m_lookupMatrix);
    // Marked clean, so locate multiplies in the plain identity until a setter runs and an
    // untouched camera changes nothing.
    m_bDirty = false;
    m_description[0] = '\0';
}

void CCCamera::locate()
{
    if (m_bDirty) {
        kmVec3 eye, center, up;
        kmVec3Set(&eye, m_fEyeX, m_fEyeY, m_fEyeZ);
        kmVec3Set(&center, m_fCenterX, m_fCenterY, m_fCenterZ);
        kmVec3Set(&up, m_fUpX, m_fUpY, m_fUpZ);
        kmMat4BuildLookAt(&m_lookupMatrix, &eye, &center, &up);
        m_bDirty = false;
    }
    kmGLMultMatrix(&m_lookupMatrix);
}

void CCCamera::setEyeXYZ(float x, float y, float z)
{
    m_fEyeX = x;
    m_fEyeY = y;
    m_fEyeZ = z;
    m_bDirty = true;
}

void CCCamera::setCenterXYZ(float x, float y, float z)
{
    m_fCenterX = x;
    m_fCenterY = y;
    m_fCenterZ = z;
    m_bDirty = true;
}

void CCCamera::setUpXYZ(float x, float y, float z)
{
    m_fUpX = x;
    m_fUpY = y;
    m_fUpZ = z;
    m_bDirty = true;
}

void CCCamera::getEyeXYZ(float* x, float* y, float* z) const
{
    *x = m_fEyeX;
    *y = m_fEyeY;
    *z = m_fEyeZ;
}

void CCCamera::getCenterXYZ(float* x, float* y, float* z) const
{
    *x = m_fCenterX;
    *y = m_fCenterY;
    *z = m_fCenterZ;
}

void CCCamera::getUpXYZ(float* x, float* y, float* z) const
{
    *x = m_fUpX;
    *y = m_fUpY;
    *z = m_fUpZ;
}

float CCCamera::getZEye()
{
    return FLT_EPSILON;
}

const char* CCCamera::description()
{
    std::snprintf(m_description, sizeof(m_description), "<CCCamera | center = (%.2f,%.2f,%.2f)>",
        static_cast<double>(m_fCenterX), static_cast<double>(m_fCenterY), static_cast<double>(m_fCenterZ));
    return m_description;
}

}  // namespace engine
