/*
 * Spreads 1000 equal cubes over a scaled unit sphere, each with its own turn, and leaves the mesh
 * alone afterwards. Init hands the buffers and the render state setup to the shared helpers,
 * generateGeometry fills the buffers through BoxLayout, and Update refreshes only the world
 * matrix. Neither Init nor Update builds the mesh, so the owner has to call generateGeometry once
 * both buffers exist.
 */
#include "FX/CKFxDebris.h"

#include "FX/BoxLayout.h"
#include "FX/SceneDrawing.h"

// The counts in the header are written out by hand; these checks tie them to the box layout when
// kCubes changes.
static_assert(CKFxDebris::kVertexCount == BoxLayout::kVerticesPerBox * CKFxDebris::kCubes);
static_assert(CKFxDebris::kIndexCount == BoxLayout::kIndicesPerBox * CKFxDebris::kCubes);

CKFxDebris::~CKFxDebris() = default;

KResult CKFxDebris::Init(CKD3DWindow* window) {
    return SceneDrawing::InitMeshObject(window, *this, m_vertexBuffer, m_indexBuffer,
                                        [this] { SetupRenderState(); });
}

void CKFxDebris::SetupRenderState() {
    CKRenderStateBlock& block = m_renderStateBlock;
    block.SetDefaults();
    block.m_material.diffuse = {0.5882353f, 0.3529412f, 0.15686275f, 1.0f};
    block.m_material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    block.m_material.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    block.m_material.emissive = {1.0f, 1.0f, 1.0f, 1.0f};
    block.m_material.power = kSpecularPower;
    block.m_cullMode = Platform::Cull::None;
    block.m_fillMode = Platform::Fill::Solid;
    block.m_depthTest = 1;
    block.m_depthWrite = 1;
    block.m_lightingOn = 1;
    block.m_ambientColor = {0.5f, 0.5f, 0.5f, 1.0f};
    block.m_specular = 0.0f;
    // Blending is off, so the two blend factors below have no effect unless this is switched on.
    block.m_alphaBlendingOn = 0;
    block.m_sourceBlend = Platform::Blend::SrcColor;
    block.m_destinationBlend = Platform::Blend::InvSrcColor;
    SceneDrawing::SetSingleStage(block, m_texture);
}

KResult CKFxDebris::Update(CKD3DWindow*, float, const float*, const int*, float, float, float) {
    UpdateWorldMatrix();
    return S_OK;
}

KResult CKFxDebris::Render(CKD3DWindow* window) {
    if (SceneDrawing::DrawObject(window, *this, m_vertexBuffer.get(), m_indexBuffer.get()) == -1) {
        return -1;
    }
    return S_OK;
}

KResult CKFxDebris::OnLostDevice() {
    SceneDrawing::ReleaseDeviceObjects(m_vertexBuffer.get(), m_indexBuffer.get(),
                                       m_renderStateBlock);
    return S_OK;
}

KResult CKFxDebris::OnResetDevice(CKD3DWindow* window) {
    return SceneDrawing::RestoreDeviceObjects(window, m_vertexBuffer.get(), m_indexBuffer.get(),
                                              m_renderStateBlock);
}

// The cube number is the seed, so a cube's direction does not depend on the size. A unit vector
// (0.6, 0, 0.8) with size (10, 5, 10) gives (6, 0, 8).
sFloat3 CKFxDebris::CubeCentre(std::int32_t cube, const Platform::Vector3& size) {
    const sFloat3 u = hashUnitVector(static_cast<std::uint32_t>(cube));
    return {u.x * size.x, u.y * size.y, u.z * size.z};
}

void CKFxDebris::BuildVertices(sColoredVertexNormal* out, const Platform::Vector3& size) {
    const sFloat3 half = {kHalfEdge, kHalfEdge, kHalfEdge};
    for (std::int32_t cube = 0; cube < kCubes; ++cube) {
        // The doubled seed keeps the angles from repeating the vector that placed the cube, except
        // for cube 0, where both seeds are 0.
        const sFloat3 angles = hashUnitVector(static_cast<std::uint32_t>(2 * cube));
        const sMatrix3 turn = RotationMatrixFromAngles({angles.x, angles.y, angles.z}, 0);
        // The turn is applied to the whole corner, so a cube ends up at its turned centre: as far
        // from the origin as CubeCentre says, but in another direction.
        BoxLayout::WriteBoxVertices(out + BoxLayout::kVerticesPerBox * cube, CubeCentre(cube, size),
                                    half, turn, 0xFFFFFFFF);
    }
}

void CKFxDebris::BuildIndices(std::uint16_t* out) {
    BoxLayout::WriteBoxListIndices(out, kCubes);
}

KResult CKFxDebris::generateGeometry(const Platform::Vector3& size) {
    return BoxLayout::WriteBoxMesh(
        m_vertexBuffer.get(), m_indexBuffer.get(), kCubes, kDrawnPrimitives,
        [&size](sColoredVertexNormal* vertices) { BuildVertices(vertices, size); });
}
