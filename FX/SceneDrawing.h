#pragma once
// What the scene effects of this folder share: the detail factor the launcher chose, the life
// cycle of their "Main" buffers and render-state block, the world transform they set before a
// draw, and the scene render targets they draw into.
#include "Engine/CK3DObject.h"
#include "Engine/CKD3DWindow.h"
#include "Engine/CKIndexBuffer.h"
#include "Engine/CKRenderStateBlock.h"
#include "Engine/CKVertexBuffer.h"
#include "Generic/ResultCodes.h"
#include "Platform/GL/DeviceTypes.h"

#include <cstdint>
#include <memory>
#include <new>

class CKD3DTexture;

namespace SceneDrawing {

// The launcher's detail factor (0.25 to 3.0). This layer cannot see the application's settings
// record, so the application copies the chosen value in once the launcher has closed; until then
// effects generate at the launcher's default, 1.0.
float DetailFactor();
void SetDetailFactor(float detailFactor);

// Copies the matrix into the window's current world matrix (camera-facing objects read it
// there) and sets it as the device's world transform.
KResult SetWorldTransform(CKD3DWindow* window, const Platform::Matrix& world);

// Points the device's render targets at the post-processing chain's scene targets; without a
// chain the object draws into whatever target is set.
KResult BindSceneTargets(CKD3DWindow* window);

// The generated meshes' pair of dynamic buffers, each with its one segment "Main", made when
// absent so that a second Init does not duplicate them. E_OUTOFMEMORY when one cannot be made.
template <typename Vertex, typename Index>
KResult CreateMainBuffers(CKD3DWindow* window, std::unique_ptr<CKVertexBuffer<Vertex>>& vertices,
                          std::unique_ptr<CKIndexBuffer<Index>>& indices,
                          std::int32_t indexPrimitiveType) {
    Platform::Device* device = window ? window->m_device : nullptr;
    if (!vertices) {
        vertices.reset(new (std::nothrow) CKVertexBuffer<Vertex>(device));
        if (!vertices) {
            return E_OUTOFMEMORY;
        }
        vertices->AddSegment("Main", Platform::PrimitiveType::PointList);
    }
    if (!indices) {
        indices.reset(new (std::nothrow) CKIndexBuffer<Index>(device, false, 0));
        if (!indices) {
            return E_OUTOFMEMORY;
        }
        indices->AddSegment("Main", indexPrimitiveType);
    }
    return S_OK;
}

// The Init of an object with a generated mesh: its pair of "Main" buffers (triangle lists) made
// when absent, then its block's settings made by setupStates and recorded without replace.
template <typename Vertex, typename Index, typename SetupStates>
KResult InitMeshObject(CKD3DWindow* window, CK3DObject& object,
                       std::unique_ptr<CKVertexBuffer<Vertex>>& vertices,
                       std::unique_ptr<CKIndexBuffer<Index>>& indices, SetupStates&& setupStates) {
    const KResult created =
        CreateMainBuffers(window, vertices, indices, Platform::PrimitiveType::TriangleList);
    if (Failed(created)) {
        return created;
    }
    setupStates();
    object.m_renderStateBlock.Record(window, false);
    return S_OK;
}

// The one texture stage of most scene objects, on an emptied stage list that is then completed:
// colour and alpha are the diffuse colour; given an environment map, the map modulates the
// diffuse colour (its coordinates from the reflection vector) and alpha stays the diffuse one.
void SetSingleStage(CKRenderStateBlock& block, CKD3DTexture* environmentMap = nullptr);

// Draws index segment "Main" over vertex segment "Main": -1 when a buffer or a segment is
// missing, else the draw's result. primitiveCount -1 draws what the index segment holds.
template <typename Vertex, typename Index>
KResult DrawMain(CKVertexBuffer<Vertex>* vertices, CKIndexBuffer<Index>* indices,
                 std::int32_t primitiveCount = -1) {
    if (!vertices || !indices) {
        return -1;
    }
    const std::int32_t v = vertices->FindSegment("Main");
    const std::int32_t i = indices->FindSegment("Main");
    if (v < 0 || i < 0) {
        return -1;
    }
    return indices->Draw(i, vertices, v, primitiveCount);
}

// The Render of a scene object: its block applied, its world matrix made the window's and the
// device's world transform, the scene targets bound and "Main" drawn over "Main" with what the
// index segment holds. DrawMain's result.
template <typename Vertex, typename Index>
KResult DrawObject(CKD3DWindow* window, CK3DObject& object, CKVertexBuffer<Vertex>* vertices,
                   CKIndexBuffer<Index>* indices) {
    object.m_renderStateBlock.Apply(window);
    SetWorldTransform(window, object.m_worldMatrix);
    BindSceneTargets(window);
    return DrawMain(vertices, indices);
}

// Device loss: the device buffers go (and with ReleaseDeviceObjects the recorded state block),
// the memory copies, the segments and the settings stay.
template <typename Vertex, typename Index>
void ReleaseDeviceBuffers(CKVertexBuffer<Vertex>* vertices, CKIndexBuffer<Index>* indices) {
    if (vertices) {
        vertices->ReleaseDeviceBuffer();
    }
    if (indices) {
        indices->ReleaseDeviceBuffer();
    }
}
template <typename Vertex, typename Index>
void ReleaseDeviceObjects(CKVertexBuffer<Vertex>* vertices, CKIndexBuffer<Index>* indices,
                          CKRenderStateBlock& block) {
    ReleaseDeviceBuffers(vertices, indices);
    block.ReleaseStateBlock();
}

// For geometry built once from data its owner keeps: once both device buffers hold it, their
// memory copies are released, so that it is held once. True when they were; the owner may then
// free its own arrays as well and builds the geometry again after a device loss.
template <typename Vertex, typename Index>
bool KeepOnDeviceOnly(CKVertexBuffer<Vertex>* vertices, CKIndexBuffer<Index>* indices) {
    if (!vertices || !indices || !vertices->m_deviceBuffer || !indices->m_deviceBuffer) {
        return false;
    }
    return Succeeded(vertices->ReleaseMemoryCopy()) && Succeeded(indices->ReleaseMemoryCopy());
}

// After a reset: both device buffers made again from the memory copies, then the state block
// recorded again. The first failure is returned.
template <typename Vertex, typename Index>
KResult RestoreDeviceObjects(CKD3DWindow* window, CKVertexBuffer<Vertex>* vertices,
                             CKIndexBuffer<Index>* indices, CKRenderStateBlock& block) {
    KResult first = S_OK;
    auto keep = [&first](KResult result) {
        if (Succeeded(first) && Failed(result)) {
            first = result;
        }
    };
    if (vertices) {
        keep(vertices->CreateDeviceBuffer());
        vertices->m_changed = true;
        keep(vertices->Upload());
    }
    if (indices) {
        keep(indices->CreateDeviceBuffer());
        indices->m_changed = true;
        keep(indices->Upload());
    }
    keep(block.Record(window, true));
    return first;
}

} // namespace SceneDrawing
