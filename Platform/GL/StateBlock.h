#pragma once
// A recorded set of device states. Applying it sets exactly what was recorded between
// Device::BeginStateBlock and Device::EndStateBlock, nothing else. State blocks do not survive a
// reset of their device: they are recorded again afterwards.
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/GL/DeviceTypes.h"
#include "Platform/GL/Resource.h"

namespace Platform {

class Texture;
class VertexDeclaration;

class StateBlock : public Resource {
public:
    ~StateBlock() override;

    KResult Apply();

private:
    friend class DeviceImpl;
    explicit StateBlock(Device* device);
    void ReleaseDeviceObjects() override;

    enum class Op : std::uint8_t {
        RenderState,
        SamplerState,
        StageState,
        Texture,
        Transform,
        Material,
        Light,
        LightEnable,
        Viewport,
        Fvf,
        Declaration
    };
    struct Entry {
        Op op;
        std::uint32_t a; // state, stage, transform type or light index
        std::uint32_t b; // state type within a stage or sampler
        std::uint32_t value;
        std::uint32_t payload; // index into the record arrays below
    };
    std::vector<Entry> m_entries;
    std::vector<Matrix> m_matrices;
    std::vector<Light> m_lights;
    std::vector<Material> m_materials;
    std::vector<Viewport> m_viewports;
    std::vector<std::shared_ptr<Texture>> m_textures;
    std::vector<std::shared_ptr<VertexDeclaration>> m_declarations;
};

} // namespace Platform
