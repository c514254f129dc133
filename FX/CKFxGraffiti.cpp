/*
 * Adds the music to the painter's transform. The offsets go into the separate world members and
 * m_position and m_scale are only read, so nothing builds up from one update to the next.
 */
#include "FX/CKFxGraffiti.h"

CKFxGraffiti::CKFxGraffiti(const char16_t* fileName) {
    m_halfWidth = 20.0f;
    m_depth = 50.0f;
    loadPathDataFromFile(fileName);
}

KResult CKFxGraffiti::Update(CKD3DWindow*, float level, const float*, const int*, float pulse,
                             float, float) {
    m_rotationMatrix = RotationMatrixFromAngles(m_rotation, m_rotationOrder);
    // Level 0.2 with pulse 1 moves z by 0.25; a pulse of 0.5 adds no nudge.
    m_worldPosition = {m_position.x, m_position.y, m_position.z + level + (pulse - 0.5f) * 0.1f};
    const float swell = 0.05f * pulse;
    m_worldScale = {m_scale.x + swell, m_scale.y + swell, m_scale.z};
    m_worldMatrix = WorldMatrixFromTransform(m_rotationMatrix, m_worldPosition, m_worldScale);
    return S_OK;
}
