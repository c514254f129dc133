#pragma once
// Extruded 3D text: the glyph outlines of a font, flattened to within a deviation, the faces
// tessellated, and walls joining them. Units are ems (the font's height is about 1), x along the
// text, y up, the text spanning z from -extrusion to 0. One subset (0) holds every triangle.
#include <cstdint>
#include <memory>
#include <vector>

#include "Generic/ResultCodes.h"
#include "Platform/Text/TextTypes.h"

namespace Platform {

class Device;
class IndexBuffer;
class VertexBuffer;

class TextMesh {
public:
    // desc gives the face (height is not used: the mesh is in ems). deviation > 0 is the largest
    // distance, in ems, between an outline and its flattened polygon. E_INVALIDARG for an empty
    // text or bad numbers, E_FAIL when no face can be opened or tessellation fails.
    static KResult Create(Device& device, const FontDesc& desc, const char16_t* text,
                          float deviation, float extrusion, std::unique_ptr<TextMesh>& mesh);
    ~TextMesh();
    TextMesh(const TextMesh&) = delete;
    TextMesh& operator=(const TextMesh&) = delete;

    std::uint32_t GetVertexCount() const { return static_cast<std::uint32_t>(m_vertices.size()); }
    std::uint32_t GetFaceCount() const { return static_cast<std::uint32_t>(m_indices.size() / 3); }
    const std::vector<TextMeshVertex>& GetVertices() const { return m_vertices; }
    const std::vector<std::uint32_t>& GetIndices() const { return m_indices; }
    // Every vertex's colour; re-uploads the vertices.
    KResult SetColor(std::uint32_t color);
    // Draws the triangles with the device's current states and transforms.
    KResult DrawSubset(std::uint32_t subset);

private:
    TextMesh(Device& device) : m_device(&device) {}
    KResult Upload();

    Device* m_device;
    std::vector<TextMeshVertex> m_vertices;
    std::vector<std::uint32_t> m_indices;
    std::shared_ptr<VertexBuffer> m_vertexBuffer;
    std::shared_ptr<IndexBuffer> m_indexBuffer;
};

} // namespace Platform
