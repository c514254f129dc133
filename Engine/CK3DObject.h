#pragma once
// A CKFx placed in the 3D scene: an editable transform (position, three rotation angles with an
// order flag, scale) that becomes the world matrix, and the render-state block it draws with.
#include "Engine/CKFx.h"
#include "Engine/CKRenderStateBlock.h"

#include <cstdint>

class CK3DObject : public CKFx {
public:
    CK3DObject() = default;
    ~CK3DObject() override = default;

    // World matrix from the editable transform; 3D objects call it first in Update.
    void UpdateWorldMatrix();

    // Value slices and camera splines write these directly.
    Platform::Vector3 m_position = {0.0f, 0.0f, 0.0f};
    // Radians about x, y and z.
    Platform::Vector3 m_rotation = {0.0f, 0.0f, 0.0f};
    // 1 selects the first formula of RotationMatrixFromAngles, any other value the second.
    std::uint8_t m_rotationOrder = 0;
    // Starts at 0, 0, 0: an owner that sets no scale collapses the object onto its position.
    Platform::Vector3 m_scale = {0.0f, 0.0f, 0.0f};
    CKRenderStateBlock m_renderStateBlock;
};
