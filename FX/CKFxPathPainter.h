#pragma once
// Solid strokes from a hand-drawn 2D path: a flat rectangular nib swept along each stroke gives
// a ribbon with a front, a back and two sides. The progress reveals the strokes in drawing order.
#include "Engine/CK3DObject.h"
#include "Engine/CKIndexBuffer.h"
#include "Engine/CKVertexBuffer.h"
#include "Engine/VertexTypes.h"
#include "Generic/CKWString.h"

#include <cstdint>
#include <memory>
#include <vector>

class CKD3DTexture;

// One loaded path point; the painter reads x and y, the flower also z.
struct sPathPoint {
    float x;
    float y;
    float z;
};

class CKFxPathPainter : public CK3DObject {
public:
    static constexpr std::int32_t kVerticesPerPoint = 8;
    static constexpr std::int32_t kIndicesPerPoint = 24;
    // Result of loadPathDataFromFile for a file shorter than its point count: the file is
    // refused as a whole and no points are kept.
    static constexpr KResult kPathFileShort = -3;

    CKFxPathPainter();
    ~CKFxPathPainter() override;

    KResult Init(CKD3DWindow* window) override;
    KResult Update(CKD3DWindow* window, float level, const float* spectrum,
                   const int* channelVolumes, float pulse, float frameTime, float time) override;
    KResult Render(CKD3DWindow* window) override;
    KResult OnLostDevice() override;
    KResult OnResetDevice(CKD3DWindow* window) override;

    // Only the flower makes its own path; the painter's path comes from a file.
    virtual KResult generatePath(std::int32_t controlPoints);
    virtual KResult buildVertices();
    virtual KResult buildIndices();
    virtual KResult buildGeometry(std::int32_t unused = 0);
    virtual KResult setupRenderState(CKD3DWindow* window);

    // 0; -1 when the file cannot be opened (no points then); -2 when the points cannot be
    // allocated; kPathFileShort when the file ends before its last point.
    KResult loadPathDataFromFile(const char16_t* fileName);
    KResult loadPathDataFromFile(const CKWString& fileName) {
        return loadPathDataFromFile(fileName.c_str());
    }
    // The same for the bytes of a path file; the log names fileName.
    KResult loadPathData(const unsigned char* bytes, std::size_t size, const char16_t* fileName);

    // Triangles Render draws at the current progress.
    std::int32_t VisiblePrimitiveCount() const;
    // The geometry as it is drawn, from the build arrays while there are no buffers to hold it,
    // else from the buffers (read back from the device once it alone holds it). False when
    // nothing has been built.
    bool CopyGeometry(std::vector<sColoredTexturedVertexNormal>& vertices,
                      std::vector<std::uint16_t>& indices) const;
    bool IsPenUp(std::int32_t k) const;

    std::unique_ptr<CKVertexBuffer<sColoredTexturedVertexNormal>> m_vertexBuffer;
    std::unique_ptr<CKIndexBuffer<std::uint16_t>> m_indexBuffer;
    std::int32_t m_vertexCount = 0;
    std::int32_t m_primitiveCount = 0;
    std::int32_t m_indexCount = 0;
    float m_halfWidth = 1.0f;
    float m_depth = 1.0f;
    float m_progress = 1.0f;
    // Not owned; when present it is environment-mapped onto the strokes.
    CKD3DTexture* m_texture = nullptr;
    std::unique_ptr<sColoredTexturedVertexNormal[]> m_vertices;
    std::unique_ptr<std::uint16_t[]> m_indices;
    std::unique_ptr<sPathPoint[]> m_points;
    // Holds an unsigned 16-bit value: path files count their points in 16 bits.
    std::int32_t m_pointCount = 0;

protected:
    // Frees the points and makes room for count of them; false when they cannot be allocated.
    bool AllocatePoints(std::int32_t count);
    // Whether the segment ending at point j has all its vertices within reach of 16-bit indices.
    static bool SegmentIndexable(std::int32_t j);
    // Writes the 24 indices joining point j - 1 to point j at target.
    static void WriteSegmentIndices(std::uint16_t* target, std::int32_t j);
    // The shared stage-0 set-up of the painters: environment-mapped texture, or the diffuse
    // colour alone.
    KResult AddPainterStage();
    KResult CreateBuffers(CKD3DWindow* window);

private:
    // Room for the vertex and index arrays of the current point count; the arrays keep their
    // size while it suffices.
    bool ReserveGeometryArrays();
    // Hands the built arrays to the buffers. A full production keeps well over a hundred
    // painters, so once both device buffers hold the geometry the arrays and the buffers'
    // memory copies are freed: the points are kept, and the geometry is built again from them
    // after a device loss.
    void StoreGeometry();
    bool m_geometryOnDevice = false;
    std::int32_t m_geometryCapacity = 0;
};
