#pragma once
// Extruded three-dimensional text meshes placed in the scene, each shown during its own span of
// music time, lit and fogged like the scene around them.
#include "Engine/CK3DObject.h"
#include "Engine/EngineMath.h"
#include "Generic/CKArray.h"
#include "Generic/CKWString.h"
#include "Platform/Text/TextTypes.h"
#include "Timeline/sSliceList.h"

#include <cstdint>
#include <memory>

namespace Platform {
class TextMesh;
}

struct sTextEntry3D {
    // Owned; made by Init.
    std::unique_ptr<Platform::TextMesh> mesh;
    CKWString text;
    sMatrix3 rotation;
    Platform::Vector3 position;
    Platform::Vector3 scale;
};

class CKFxTextWriter3D : public CK3DObject {
public:
    // Every vertex of a text mesh gets this colour.
    static constexpr std::uint32_t kTextColor = 0xFFFFE6C8u;

    CKFxTextWriter3D();
    ~CKFxTextWriter3D() override;

    // The block, then a mesh for every text that has none yet, its outlines flattened to within
    // 1 / (detail x 100) of the font's height. E_NOINTERFACE without a span list; a mesh that
    // cannot be made ends Init with its failure.
    KResult Init(CKD3DWindow* window) override;
    // Appends a text shown from start to end (seconds), placed by its own transform: position,
    // rotation angles (radians about x, y and z, composed by the object's rotation order) and
    // scale. Its mesh is made by the next Init. E_OUTOFMEMORY when it cannot be added; nothing
    // is added then.
    KResult AddText(const char16_t* text, float start, float end, const Platform::Vector3& position,
                    const Platform::Vector3& rotation, const Platform::Vector3& scale);
    // The texts whose spans cover the time (the seventh value) become active.
    KResult Update(CKD3DWindow* window, float level, const float* spectrum,
                   const int* channelVolumes, float pulse, float frameTime, float time) override;
    // Each active text with its own world transform.
    KResult Render(CKD3DWindow* window) override;
    KResult OnLostDevice() override;
    KResult OnResetDevice(CKD3DWindow* window) override;

    // Depth of the extruded text; 0 gives flat text.
    float m_extrusion = 0.0f;
    // Owned; made by the constructor.
    sSliceList* m_spans = nullptr;
    CKArray<sTextEntry3D> m_texts;
    CKArray<sTextSpan*> m_active;
    // The font the meshes are cut from: face, weight and italic (the height is not used, meshes
    // are in units of the font's height). Arial at normal weight unless the owner sets another.
    Platform::FontDesc m_deviceContext{};
    // The launcher's detail factor, taken when the writer is made; an owner may set another
    // before Init.
    float m_detail = 1.0f;
};
