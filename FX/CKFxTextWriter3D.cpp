/*
 * Places extruded text meshes in the scene and draws each while its time span covers the current
 * moment. AddText stores the text, its transform and a span that refers to it by index; Init sets
 * up lighting and fog and builds the missing meshes; Update collects the current spans, and Render
 * draws their meshes, each under its own world matrix. A text added after Init stays invisible
 * until Init runs again, because meshes are built nowhere else.
 */
#include "FX/CKFxTextWriter3D.h"

#include "Engine/CKD3DWindow.h"
#include "FX/SceneDrawing.h"
#include "Platform/GL/Device.h"
#include "Platform/Text/TextMesh.h"

#include <new>

namespace {

// The one way a text becomes a mesh: outlines of the font, flattened and extruded.
KResult CreateTextMesh(Platform::Device& device, const Platform::FontDesc& font,
                       const CKWString& text, float deviation, float extrusion,
                       std::unique_ptr<Platform::TextMesh>& mesh) {
    return Platform::TextMesh::Create(device, font, text.c_str(), deviation, extrusion, mesh);
}

Platform::FontDesc DefaultFont() {
    Platform::FontDesc desc{};
    desc.weight = 400;
    desc.mipLevels = 1;
    desc.charSet = 1;
    desc.quality = 4;
    const char16_t face[] = u"Arial";
    // The array's size counts the terminating zero, so six characters are copied for the five
    // letters and the name ends properly.
    for (std::size_t i = 0; i < sizeof(face) / sizeof(face[0]); ++i) {
        desc.faceName[i] = face[i];
    }
    return desc;
}

} // namespace

// The allocation may leave a null list without throwing; Init and AddText test for that and report
// it, since a constructor has no result to return.
CKFxTextWriter3D::CKFxTextWriter3D()
    : m_spans(new (std::nothrow) sSliceList()), m_detail(SceneDrawing::DetailFactor()) {
    m_deviceContext = DefaultFont();
}

CKFxTextWriter3D::~CKFxTextWriter3D() {
    delete m_spans;
    m_spans = nullptr;
    m_texts.RemoveAll();
    m_active.RemoveAll();
}

KResult CKFxTextWriter3D::Init(CKD3DWindow* window) {
    if (!m_spans) {
        return E_NOINTERFACE;
    }
    CKRenderStateBlock& block = m_renderStateBlock;
    block.SetDefaults();
    block.m_material = {{1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {}, {}, 0.0f};
    using namespace Platform;
    block.m_fillMode = Fill::Solid;
    block.m_cullMode = Cull::CounterClockwise;
    block.m_depthTest = 1;
    block.m_depthWrite = 1;
    block.m_lightingOn = 1;
    block.m_ambientColor = {1.0f, 0.0f, 1.0f, 1.0f};
    block.m_specular = 0.0f;
    block.m_alphaBlendingOn = 0;
    block.m_sourceBlend = Blend::SrcAlpha;
    block.m_destinationBlend = Blend::InvSrcAlpha;
    block.m_fogOn = 1;
    block.m_fogModeState = RenderState::FogVertexMode;
    block.m_fogMode = FogMode::Linear;
    block.m_fogColor = {0.0f, 0.0f, 0.0f, 1.0f};
    // Linear fog starts at distance 3.5 and is complete at 15, so a text 9.25 away is half fogged.
    block.m_fogStart = 3.5f;
    block.m_fogEnd = 15.0f;
    block.m_fogDensity = 0.01f;
    block.m_rangeFog = 1;
    SceneDrawing::SetSingleStage(block);
    block.Record(window, false);

    if (!window || !window->m_device) {
        // A missing device is an error only when there are texts to build meshes for; an empty
        // writer succeeds with just its states set.
        return m_texts.GetCount() > 0 ? E_POINTER : S_OK;
    }
    // A higher detail factor gives a smaller permitted deviation and so smoother outlines: a
    // factor of 1 allows 0.01, a factor of 2 allows 0.005.
    const float deviation = 1.0f / (m_detail * 100.0f);
    for (sTextEntry3D& entry : m_texts) {
        // Meshes from an earlier Init are kept, so a repeated call builds only those for texts
        // added since. A changed font, detail or extrusion does not reach the meshes already made.
        if (entry.mesh) {
            continue;
        }
        const KResult result = CreateTextMesh(*window->m_device, m_deviceContext, entry.text,
                                              deviation, m_extrusion, entry.mesh);
        if (Failed(result)) {
            return result;
        }
        entry.mesh->SetColor(kTextColor);
    }
    return S_OK;
}

KResult CKFxTextWriter3D::AddText(const char16_t* text, float start, float end,
                                  const Platform::Vector3& position,
                                  const Platform::Vector3& rotation,
                                  const Platform::Vector3& scale) {
    if (!m_spans) {
        return E_OUTOFMEMORY;
    }
    sTextEntry3D* entry = m_texts.Append();
    if (!entry) {
        return E_OUTOFMEMORY;
    }
    entry->text = text ? text : u"";
    // The angles become a matrix here, with the rotation order in force now; changing
    // m_rotationOrder later does not turn texts already added.
    entry->rotation = RotationMatrixFromAngles(rotation, m_rotationOrder);
    entry->position = position;
    entry->scale = scale;
    const std::int32_t index = m_texts.GetCount() - 1;
    // The span carries the entry's index, so a failed span takes its entry with it and text and
    // span lists stay in step.
    if (Failed(addTextSpan(m_spans, index, start, end))) {
        m_texts.RemoveAt(index);
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

KResult CKFxTextWriter3D::Update(CKD3DWindow*, float, const float*, const int*, float, float,
                                 float time) {
    collectActiveTextSpans(&m_active, m_spans, time);
    return S_OK;
}

KResult CKFxTextWriter3D::Render(CKD3DWindow* window) {
    if (!window || !window->m_device) {
        return E_POINTER;
    }
    m_renderStateBlock.Apply(window);
    SceneDrawing::BindSceneTargets(window);
    for (sTextSpan* span : m_active) {
        if (span->textIndex < 0 || span->textIndex >= m_texts.GetCount()) {
            continue;
        }
        sTextEntry3D& entry = m_texts[span->textIndex];
        // The object's single world matrix is overwritten for each text, and must reach the device
        // before that text's mesh is drawn; after the loop it holds the last drawn text's
        // transform.
        m_worldMatrix = WorldMatrixFromTransform(entry.rotation, entry.position, entry.scale);
        SceneDrawing::SetWorldTransform(window, m_worldMatrix);
        // A text whose mesh could not be made (or that was added after Init) shows nothing.
        if (entry.mesh) {
            entry.mesh->DrawSubset(0);
        }
    }
    return S_OK;
}

// Only the state block is released. Texts, spans and meshes are left as they are, and
// OnResetDevice records the block again without building any mesh.
KResult CKFxTextWriter3D::OnLostDevice() {
    m_renderStateBlock.ReleaseStateBlock();
    return S_OK;
}

KResult CKFxTextWriter3D::OnResetDevice(CKD3DWindow* window) {
    m_renderStateBlock.Record(window, true);
    return S_OK;
}
