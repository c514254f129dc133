/*
 * Refreshes the inherited rotation, position and scale before composing the world matrix from
 * them.
 */
#include "Engine/CK3DObject.h"

void CK3DObject::UpdateWorldMatrix() {
    m_rotationMatrix = RotationMatrixFromAngles(m_rotation, m_rotationOrder);
    m_worldPosition = m_position;
    m_worldScale = m_scale;
    m_worldMatrix = WorldMatrixFromTransform(m_rotationMatrix, m_worldPosition, m_worldScale);
}
