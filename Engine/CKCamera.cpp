/*
 * Starts the camera at z = 5 with unit scale, replacing the inherited zero scale.
 */
#include "Engine/CKCamera.h"

CKCamera::CKCamera() {
    m_position = {0.0f, 0.0f, 5.0f};
    m_rotation = {0.0f, 0.0f, 0.0f};
    m_scale = {1.0f, 1.0f, 1.0f};
}
