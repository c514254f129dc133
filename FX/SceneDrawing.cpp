/*
 * Keeps the detail factor for the effects and carries out the shared steps around a draw.
 * DrawObject sets the world transform and then binds the scene targets before it draws, while
 * SetSingleStage belongs to the setup, ahead of the block's recording.
 */
#include "FX/SceneDrawing.h"

#include "Engine/CKD3DWindow.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceConstants.h"

#include "Engine/PostProcessing/CKPostProcessing.h"

namespace SceneDrawing {

namespace {
float g_detailFactor = 1.0f;
}

float DetailFactor() {
    return g_detailFactor;
}

void SetDetailFactor(float detailFactor) {
    g_detailFactor = detailFactor;
}

KResult SetWorldTransform(CKD3DWindow* window, const Platform::Matrix& world) {
    if (!window || !window->m_device) {
        return E_POINTER;
    }
    // Stored before the device call, so the window has the new matrix whatever the device returns.
    window->m_worldMatrix = world;
    return window->m_device->SetTransform(Platform::TransformType::World, world);
}

KResult BindSceneTargets(CKD3DWindow* window) {
    if (!window) {
        return E_POINTER;
    }
    if (window->m_postProcessing) {
        return window->m_postProcessing->BindSceneTargets(window);
    }
    return S_OK;
}

void SetSingleStage(CKRenderStateBlock& block, CKD3DTexture* environmentMap) {
    namespace Op = Platform::TextureOp;
    namespace Arg = Platform::TextureArg;
    block.m_stages.RemoveAll();
    block.m_stageCount = 0;
    if (environmentMap) {
        block.AddStage(Op::Modulate, Arg::Texture, Arg::Diffuse, Op::SelectArg2, Arg::Texture,
                       Arg::Diffuse, environmentMap, sTextureStage::kEnvironmentMap);
    } else {
        // SelectArg2 passes on the second argument, the diffuse value, so the texture argument has
        // no effect and no map is needed.
        block.AddStage(Op::SelectArg2, Arg::Texture, Arg::Diffuse, Op::SelectArg2, Arg::Texture,
                       Arg::Diffuse, nullptr, 0);
    }
    block.CompleteStages();
}

} // namespace SceneDrawing
