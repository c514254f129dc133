#include "FX/CKFxDebris.h"

#include "FX/BoxLayout.h"
#include "FX/SceneDrawing.h"

CKFxDebris::~CKFxDebris() = default;

KResult CKFxDebris::Init(CKD3DWindow* window) {
    const KResult created = SceneDrawing::CreateMainBuffers(window, m_vertexBuffer, m_indexBuffer,
                                                            Platform::PrimitiveType::TriangleList);
    if (Failed(created)) {
        return created;
    }
    SetupRenderState();
    m_renderStateBlock.Record(window, false);
    return S_OK;
}

void CKFxDebris::SetupRenderState() {
    namespace Op = Platform::TextureOp;
    namespace Arg = Platform::TextureArg;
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
    block.m_alphaBlendingOn = 0;
    block.m_sourceBlend = Platform::Blend::SrcColor;
    block.m_destinationBlend = Platform::Blend::InvSrcColor;
    block.m_stages.RemoveAll();
    block.m_stageCount = 0;
    if (m_texture) {
        block.AddStage(Op::Modulate, Arg::Texture, Arg::Diffuse, Op::SelectArg2, Arg::Texture,
                       Arg::Diffuse, m_texture, sTextureStage::kEnvironmentMap);
    } else {
        block.AddStage(Op::SelectArg2, Arg::Texture, Arg::Diffuse, Op::SelectArg2, Arg::Texture,
                       Arg::Diffuse, nullptr, 0);
    }
    block.CompleteStages();
}

KResult CKFxDebris::Update(CKD3DWindow*, float, const float*, const int*, float, float, float) {
    UpdateWorldMatrix();
    return S_OK;
}

KResult CKFxDebris::Render(CKD3DWindow* window) {
    m_renderStateBlock.Apply(window);
    SceneDrawing::SetWorldTransform(window, m_worldMatrix);
    SceneDrawing::BindSceneTargets(window);
    if (SceneDrawing::DrawMain(m_vertexBuffer.get(), m_indexBuffer.get()) == -1) {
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

sFloat3 CKFxDebris::CubeCentre(std::int32_t cube, const Platform::Vector3& size) {
    const sFloat3 u = hashUnitVector(static_cast<std::uint32_t>(cube));
    return {u.x * size.x, u.y * size.y, u.z * size.z};
}

void CKFxDebris::BuildVertices(sColoredVertexNormal* out, const Platform::Vector3& size) {
    const sFloat3 half = {kHalfEdge, kHalfEdge, kHalfEdge};
    for (std::int32_t cube = 0; cube < kCubes; ++cube) {
        const sFloat3 angles = hashUnitVector(static_cast<std::uint32_t>(2 * cube));
        const sMatrix3 turn = RotationMatrixFromAngles({angles.x, angles.y, angles.z}, 0);
        BoxLayout::WriteBoxVertices(out + BoxLayout::kVerticesPerBox * cube, CubeCentre(cube, size),
                                    half, turn, 0xFFFFFFFF);
    }
}

void CKFxDebris::BuildIndices(std::uint16_t* out) {
    for (std::int32_t cube = 0; cube < kCubes; ++cube) {
        BoxLayout::WriteBoxIndices(out + BoxLayout::kIndicesPerBox * cube, cube);
    }
}

KResult CKFxDebris::generateGeometry(const Platform::Vector3& size) {
    if (!m_vertexBuffer || !m_indexBuffer) {
        return E_POINTER;
    }
    sColoredVertexNormal* vertices = m_vertexBuffer->ReserveSegment(0, kVertexCount);
    if (!vertices) {
        return E_OUTOFMEMORY;
    }
    BuildVertices(vertices, size);
    m_vertexBuffer->m_changed = true;
    m_vertexBuffer->Segment(0).usedValue = kDrawnPrimitives;

    std::uint16_t* indices = m_indexBuffer->ReserveSegment(0, kIndexCount);
    if (!indices) {
        return E_OUTOFMEMORY;
    }
    BuildIndices(indices);
    m_indexBuffer->m_changed = true;
    m_indexBuffer->Segment(0).primitiveCount = kDrawnPrimitives;
    return S_OK;
}
