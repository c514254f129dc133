/*
 * Creates and releases the services a demo shares, records mouse and key state, and turns that
 * state into the motion and view matrix of a camera it does not own. CreateServices stops at the
 * first failed allocation, and the destructor releases whatever had been made by then. In a frame,
 * UpdateMouseLook has to run before UpdateFreeCamera: it turns the camera's angles and copies the
 * key table that the flight code then reads. The input handlers are defaults that claim nothing,
 * for a derived class to override.
 */
#include "Application/CKDemo.h"

#include "Application/CKMainLoop.h"
#include "Application/CKMusic.h"
#include "Console/CKConsole.h"
#include "Console/sCommandContext.h"
#include "Engine/CKCamera.h"
#include "Engine/CKD3DWindow.h"
#include "Engine/EngineMath.h"
#include "Generic/CKTimer.h"
#include "Platform/GL/DeviceConstants.h"
#include "Platform/SDL/KeyState.h"
#include "Timeline/CKFxTimeLine.h"
#include "Timeline/sSliceList.h"

#include <cmath>
#include <new>

namespace {

using Platform::Vector3;

// Each turns a row vector as the device's axis rotations do (v times the rotation matrix).
Vector3 RotateX(Vector3 v, float angle) {
    // Forward (0, 0, 1) becomes (0, -sin, cos), so a positive angle tips the view down, which
    // matches a mouse moved down the screen.
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}

Vector3 RotateY(Vector3 v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

Vector3 RotateZ(Vector3 v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

} // namespace

CKDemo::CKDemo() = default;

CKDemo::~CKDemo() {
    // Deleting null does nothing, so a CreateServices that stopped half way needs no special
    // handling here.
    delete m_sliceList;
    m_sliceList = nullptr;
    delete m_timeLine;
    m_timeLine = nullptr;
    if (m_music) {
        // Shutdown needs a live object, hence the test, and has to come before the delete.
        m_music->Shutdown();
    }
    delete m_music;
    m_music = nullptr;
    delete[] m_spectrum;
    m_spectrum = nullptr;
    delete m_timer;
    m_timer = nullptr;
    delete m_console;
    m_console = nullptr;
    delete m_commandContext;
    m_commandContext = nullptr;
}

KResult CKDemo::RunCommand(CKWString line) {
    (void)line;
    return E_NOTIMPL;
}

int CKDemo::OnMouseDown(int, int) {
    m_leftButtonDown = 1;
    return 0;
}

int CKDemo::OnMouseUp(int, int) {
    m_leftButtonDown = 0;
    return 0;
}

int CKDemo::OnMouseMove(int, int) {
    return 0;
}

int CKDemo::OnMouseWheel(int, int, int, int) {
    return 0;
}

int CKDemo::OnChar(int) {
    return 0;
}

int CKDemo::OnKeyDown(int) {
    return 0;
}

int CKDemo::OnKeyUp(int) {
    return 0;
}

KResult CKDemo::CreateServices() {
    if (!g_renderWindowHandle) {
        return E_FAIL;
    }
    m_windowHandle = g_renderWindowHandle;
    // The nothrow form gives null when memory runs out, which the test below turns into a result
    // code. The pointers are assigned without releasing an older object, so they must still be
    // null on entry.
    m_sliceList = new (std::nothrow) sSliceList();
    if (!m_sliceList) {
        return E_OUTOFMEMORY;
    }
    m_music = new (std::nothrow) CKMusic();
    if (!m_music) {
        return E_OUTOFMEMORY;
    }
    m_spectrum = new (std::nothrow) float[kSpectrumValues];
    if (!m_spectrum) {
        return E_OUTOFMEMORY;
    }
    m_timer = new (std::nothrow) CKTimer();
    if (!m_timer) {
        return E_OUTOFMEMORY;
    }
    m_commandContext = new (std::nothrow) sCommandContext();
    if (!m_commandContext) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

int CKDemo::UpdateMouseLook() {
    m_mouseX = g_cursorX;
    m_mouseY = g_cursorY;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    if (g_rightButtonDown) {
        dx = m_mouseX - m_previousMouseX;
        dy = m_mouseY - m_previousMouseY;
        if (m_freeCamera) {
            // 360 pixels of drag make one radian: 90 pixels to the right add 0.25 to the y angle.
            m_freeCamera->m_rotation.x =
                static_cast<float>(m_freeCamera->m_rotation.x + static_cast<double>(dy) / 360.0);
            m_freeCamera->m_rotation.y =
                static_cast<float>(m_freeCamera->m_rotation.y + static_cast<double>(dx) / 360.0);
        }
    }
    // Stored with the button up as well, so a new drag starts from the last frame's position and
    // the view does not jump.
    m_previousMouseX = m_mouseX;
    m_previousMouseY = m_mouseY;
    if (g_keyState) {
        g_keyState->CopyTo(m_keyState);
    }
    return (dx != 0 || dy != 0) ? 1 : 0;
}

void CKDemo::UpdateFreeCamera(float ms) {
    CKCamera* camera = m_freeCamera;
    if (!camera) {
        return;
    }
    // References into the camera, so flight and roll below change its stored position and angles
    // directly.
    Vector3& p = camera->m_position;
    Vector3& angles = camera->m_rotation;

    // The order is x, then y, then z. At zero angles forward is +z and up is +y.
    Vector3 forward = RotateX({0.0f, 0.0f, 1.0f}, angles.x);
    Vector3 up = RotateX({0.0f, 1.0f, 0.0f}, angles.x);
    forward = RotateZ(RotateY(forward, angles.y), angles.z);
    up = RotateZ(RotateY(up, angles.y), angles.z);
    camera->m_forward = forward;
    camera->m_up = up;
    // Forward cross up points to the left, which is why the left key adds it and the right key
    // subtracts it.
    camera->m_side = Cross(forward, up);

    const float speed = IsKeyDown(kKeyFast) ? 10.0f : 1.0f;
    // Steps scale with time: 16 ms moves 0.016 units, or 0.16 with the fast key. The same step
    // serves as radians for the roll.
    const float dt = ms / 1000.0f;
    const float step = dt * speed;
    if (IsKeyDown(kKeyForward)) {
        p = AddScaled(p, forward, step);
    }
    if (IsKeyDown(kKeyBack)) {
        p = AddScaled(p, forward, -step);
    }
    if (IsKeyDown(kKeyLeft)) {
        p = AddScaled(p, camera->m_side, step);
    }
    if (IsKeyDown(kKeyRight)) {
        p = AddScaled(p, camera->m_side, -step);
    }
    if (IsKeyDown(kKeyRollLeft)) {
        // The basis above was built from the old angle, so a roll shows from the next call on.
        angles.z -= step;
    }
    if (IsKeyDown(kKeyRollRight)) {
        angles.z += step;
    }
    if (IsKeyDown(kKeyUp)) {
        // Climbing follows the world's y axis, however the camera is tilted.
        p.y += step;
    }
    if (IsKeyDown(kKeyDown)) {
        p.y -= step;
    }

    // Two cross products rebuild a perpendicular unit basis. The stored side vector now points
    // right, opposite to the one used for flight above.
    forward = Normalise(forward);
    const Vector3 right = Normalise(Cross(up, forward));
    up = Normalise(Cross(forward, right));
    camera->m_forward = forward;
    camera->m_side = right;
    camera->m_up = up;

    // Laid out for row vectors: the axes are columns and the last row moves the camera to the
    // origin. With zero angles and the camera at (0, 0, -5), the world origin lands at z = 5, in
    // front of it.
    const Platform::Matrix view{{{right.x, up.x, forward.x, 0.0f},
                                 {right.y, up.y, forward.y, 0.0f},
                                 {right.z, up.z, forward.z, 0.0f},
                                 {-Dot(p, right), -Dot(p, up), -Dot(p, forward), 1.0f}}};
    if (m_window) {
        m_window->m_viewMatrix = view;
        if (m_window->m_device) {
            m_window->m_device->SetTransform(Platform::TransformType::View, view);
        }
    }
}
