/*
 * Supplies the tools' default input handlers, which return 0 so that a tool overrides just the
 * events it wants, and records the render states for drawing a panel over the finished part of a
 * frame.
 */
#include "Console/CKGUIObject.h"

#include "Engine/CKRenderStateBlock.h"
#include "Platform/GL/DeviceConstants.h"

CKGUIObject::~CKGUIObject() {
    m_reservedArray.RemoveAll();
}

int CKGUIObject::OnMouseDown(int, int) {
    return 0;
}
int CKGUIObject::OnMouseUp(int, int) {
    return 0;
}
int CKGUIObject::OnMouseMove(int, int) {
    return 0;
}
int CKGUIObject::OnMouseWheel(int, int, int, int) {
    return 0;
}
int CKGUIObject::OnChar(int) {
    return 0;
}
int CKGUIObject::OnKeyDown(int) {
    return 0;
}
int CKGUIObject::OnKeyUp(int) {
    return 0;
}

KResult CKGUIObject::RecordPanelStates(CKRenderStateBlock& states, CKD3DWindow* window) {
    // Has to come first: the assignments after it replace some of the defaults and would be lost
    // if this ran later.
    states.SetDefaults();
    states.m_fillMode = Platform::Fill::Solid;
    states.m_cullMode = Platform::Cull::CounterClockwise;
    states.m_depthTest = 0;
    states.m_depthWrite = 0;
    states.m_lightingOn = 0;
    states.m_ambientColor = {1.0f, 1.0f, 1.0f, 1.0f};
    states.m_material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    states.m_material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    states.m_material.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    states.m_material.emissive = {1.0f, 1.0f, 1.0f, 1.0f};
    states.m_specular = 0.0f;
    states.m_alphaBlendingOn = 1;
    states.m_sourceBlend = Platform::Blend::SrcAlpha;
    states.m_destinationBlend = Platform::Blend::InvSrcAlpha;
    // Colour and alpha both select argument 2, the vertex diffuse, so the texture argument has no
    // effect. The alpha feeds the blend set above: 0.25 gives a quarter panel colour and three
    // quarters of the frame.
    states.AddStage(Platform::TextureOp::SelectArg2, Platform::TextureArg::Texture,
                    Platform::TextureArg::Diffuse, Platform::TextureOp::SelectArg2,
                    Platform::TextureArg::Texture, Platform::TextureArg::Diffuse, nullptr, 0);
    states.CompleteStages();
    return states.Record(window, true);
}
