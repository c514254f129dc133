#pragma once
// Six moving blobs shown as a voxel sculpture: every update samples the blobs' field on a
// 15 x 15 x 15 grid and draws one cube at each point where the field is strong enough, sized by
// the field. The blobs move only with the beat: the object's clock runs on the beat pulse, not
// on the music time. Added to the scene additively.
#include "Engine/CK3DObject.h"
#include "Engine/CKIndexBuffer.h"
#include "Engine/CKVertexBuffer.h"

#include <cstdint>
#include <memory>

class CKD3DTexture;

class CKFxCubeVolume : public CK3DObject {
public:
    static constexpr std::int32_t kGridSize = 15;
    static constexpr std::int32_t kGridPoints = kGridSize * kGridSize * kGridSize;
    static constexpr float kGridStep = 0.26666668f;
    static constexpr std::int32_t kVertexCapacity = 64000;
    static constexpr std::int32_t kVerticesPerCube = 24;
    static constexpr std::int32_t kIndicesPerCube = 36;
    static constexpr std::int32_t kMaxCubes = kVertexCapacity / kVerticesPerCube;
    static constexpr float kThreshold = 0.05f;
    static constexpr std::int32_t kBlobs = 6;
    // Highlight exponent, the same as the other scene effects'; highlights are off here.
    static constexpr float kSpecularPower = 16.0f;

    CKFxCubeVolume() = default;
    ~CKFxCubeVolume() override;

    KResult Init(CKD3DWindow* window) override;
    // Moves the clock back by the pulse, then samples the field and rebuilds the cubes;
    // E_OUTOFMEMORY when the vertex segment cannot be reserved.
    KResult Update(CKD3DWindow* window, float level, const float* spectrum,
                   const int* channelVolumes, float pulse, float frameTime, float time) override;
    KResult Render(CKD3DWindow* window) override;
    KResult OnLostDevice() override;
    KResult OnResetDevice(CKD3DWindow* window) override;

    // Grid coordinate of index a (0 to 14) on every axis.
    static float GridCoordinate(std::int32_t a);
    static void BlobCentres(float clock, Platform::Vector3 (&centres)[kBlobs]);
    // The field at every grid point, x outermost, z innermost (element x * 225 + y * 15 + z).
    static void SampleField(float clock, float blobRadius, float* field);
    // Appends one cube for every grid point whose field reaches the threshold, at most kMaxCubes;
    // vertices must hold 24 and indices 36 entries per cube written. Returns the cube count.
    static std::int32_t BuildCubes(const float* field, const Platform::Vector3& color,
                                   sColoredVertexNormal* vertices, std::uint16_t* indices);
    // The number of cubes BuildCubes writes for the field.
    static std::int32_t CountCubes(const float* field);

    float m_clock = 0.0f;
    float m_blobRadius = 1.0f;
    std::unique_ptr<CKVertexBuffer<sColoredVertexNormal>> m_vertexBuffer;
    std::unique_ptr<CKIndexBuffer<std::uint16_t>> m_indexBuffer;
    // Not owned. When present, depth writing is off; the image itself is never drawn.
    CKD3DTexture* m_depthWriteSwitch = nullptr;
    Platform::Vector3 m_color = {0.15686275f, 0.3529412f, 0.5882353f};
    float m_field[kGridPoints] = {};

private:
    void SetupRenderState();
};
