#ifndef ENGINE_SCENE_CCCAMERA_H
#define ENGINE_SCENE_CCCAMERA_H

#include "engine/base/CCObject.h"
#include "engine/render/mat4.h"

namespace engine {

// A node's view transform: eye, centre and up vector turned into a look-at
// matrix that the node multiplies in while it is drawn.
class CCCamera : public CCObject {
public:
    CCCamera();

    bool init();
    // Back to the defaults: eye just in front of the node, clean identity matrix.
    void restore();
    // Rebuilds the matrix when dirty, then multiplies it onto the current stack.
    void locate();

    void setEyeXYZ(float x, float y, float z);
    void setCenterXYZ(float x, float y, float z);
    void setUpXYZ(float x, float y, float z);
    void getEyeXYZ(float* x, float* y, float* z) const;
    void getCenterXYZ(float* x, float* y, float* z) const;
    void getUpXYZ(float* x, float* y, float* z) const;

    bool isDirty() const { return m_bDirty; }
    void setDirty(bool dirty) { m_bDirty = dirty; }
    const kmMat4& getLookupMatrix() const { return m_lookupMatrix; }

    // The default eye z (FLT_EPSILON), not the current eye.
    static float getZEye();

    // "<CCCamera | center = (x,y,z)>"; the text stays valid until the next
    // call or the camera's end.
    const char* description();

private:
    float m_fEyeX, m_fEyeY, m_fEyeZ;
    float m_fCenterX, m_fCenterY, m_fCenterZ;
    float m_fUpX, m_fUpY, m_fUpZ;
    bool m_bDirty;
    kmMat4 m_lookupMatrix;
    char m_description[96];
};

}  // namespace engine

#endif
