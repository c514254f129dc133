#pragma once
// An explicit description of one vertex layout; it replaces the vertex format code while set.
#include <cstdint>
#include <vector>

#include "Platform/GL/DeviceTypes.h"
#include "Platform/GL/Resource.h"

namespace Platform {

class VertexDeclaration : public Resource {
public:
    ~VertexDeclaration() override;

    // The elements without the end marker.
    const std::vector<VertexElement>& GetElements() const { return m_elements; }

private:
    friend class DeviceImpl;
    VertexDeclaration(Device* device, std::vector<VertexElement> elements);
    void ReleaseDeviceObjects() override {}

    std::vector<VertexElement> m_elements;
};

} // namespace Platform
