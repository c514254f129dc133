/*
 * Implements an emitter's fixed birth point, clock reset, growing colour table and deregistration
 * on destruction.
 */
#include "FX/CKParticleEmitter.h"

#include "FX/CKFxParticleSystem.h"

CKParticleEmitter::~CKParticleEmitter() {
    // Done in the destructor body, while the emitter's particle lists can still be read.
    if (m_system) {
        m_system->removeEmitter(this);
    }
    m_colorTable.RemoveAll();
}

Platform::Vector3 CKParticleEmitter::getEmissionPosition() {
    return m_emissionPosition;
}

void CKParticleEmitter::rewind() {
    m_emitterTime = 0.0f;
    m_lastEmissionTime = 0.0f;
}

Platform::ColorValue* CKParticleEmitter::appendColor() {
    Platform::ColorValue* entry = m_colorTable.Append();
    if (entry) {
        *entry = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    return entry;
}
