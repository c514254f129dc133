#pragma once
// The device-reset share of an effect that draws one vertex and one index buffer with one
// render-state block: the device copies go at a loss and come back from the memory copies.
#include "Engine/CKRenderStateBlock.h"
#include "Generic/ResultCodes.h"

class CKD3DWindow;

template <typename VertexBuffer, typename IndexBuffer>
void ReleaseFxDeviceObjects(VertexBuffer* vertices, IndexBuffer* indices,
                            CKRenderStateBlock& block) {
    if (vertices) {
        vertices->ReleaseDeviceBuffer();
    }
    if (indices) {
        indices->ReleaseDeviceBuffer();
    }
    block.ReleaseStateBlock();
}

// The first failure, else 0. Buffers that hold nothing yet get their device copy when they grow.
template <typename VertexBuffer, typename IndexBuffer>
KResult RestoreFxDeviceObjects(CKD3DWindow* window, VertexBuffer* vertices, IndexBuffer* indices,
                               CKRenderStateBlock& block) {
    KResult first = S_OK;
    auto keep = [&first](KResult result) {
        if (Succeeded(first) && Failed(result)) {
            first = result;
        }
    };
    auto restore = [&keep](auto* buffer) {
        if (buffer && buffer->m_size > 0) {
            keep(buffer->CreateDeviceBuffer());
            buffer->m_changed = true;
            keep(buffer->Upload());
        }
    };
    restore(vertices);
    restore(indices);
    keep(block.Record(window, true));
    return first;
}
