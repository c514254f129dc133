/*
 * Takes over a caller's list of vertex elements by move and holds it as a managed-pool resource.
 */
#include "Platform/GL/VertexDeclaration.h"

#include "Platform/GL/DeviceConstants.h"

namespace Platform {

VertexDeclaration::VertexDeclaration(Device* device, std::vector<VertexElement> elements)
    : Resource(device, Pool::Managed, 0), m_elements(std::move(elements)) {}

VertexDeclaration::~VertexDeclaration() = default;

} // namespace Platform
