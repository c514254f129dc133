#include "FX/CKParticleEmitterComplex.h"

CKParticleEmitterComplex::~CKParticleEmitterComplex() {
    m_points.RemoveAll();
}

Platform::Vector3 CKParticleEmitterComplex::getEmissionPosition() {
    const std::int32_t count = m_points.GetCount();
    if (count == 0) {
        return m_emissionPosition;
    }
    // A cursor left outside the list (the list was shortened) starts again at its beginning.
    m_cursor = (m_cursor < 0 || m_cursor + 1 >= count) ? 0 : m_cursor + 1;
    const Platform::Vector3& p = m_points[m_cursor];
    return {p.x + m_emissionPosition.x, p.y + m_emissionPosition.y, p.z + m_emissionPosition.z};
}

void CKParticleEmitterComplex::rewind() {
    CKParticleEmitter::rewind();
    m_cursor = 0;
}
