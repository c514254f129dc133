#include "Engine/CKFx.h"

// The effect-file holder is built with the post-processing chain; until that class exists no
// CKFx can own one.
#if __has_include("Engine/CKEffectFile.h")
#include "Engine/CKEffectFile.h"
#define KVT_HAS_EFFECT_FILE 1
#endif

CKFx::~CKFx() {
#ifdef KVT_HAS_EFFECT_FILE
    delete m_effectFile;
#endif
    m_effectFile = nullptr;
}

// The shared do-nothing implementation of each slot: subclasses with nothing to do in a slot
// forward to these.
KResult CKFx::Init(CKD3DWindow*) {
    return S_OK;
}
KResult CKFx::Update(CKD3DWindow*, float, const float*, const int*, float, float, float) {
    return S_OK;
}
KResult CKFx::Render(CKD3DWindow*) {
    return S_OK;
}
KResult CKFx::OnLostDevice() {
    return S_OK;
}
KResult CKFx::OnResetDevice(CKD3DWindow*) {
    return S_OK;
}

void CKFx::SetDemo(CKDemo* demo) {
    m_demo = demo;
}
