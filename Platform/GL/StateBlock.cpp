#include "Platform/GL/StateBlock.h"

#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceImpl.h"

namespace Platform {

// State blocks live in the default pool: a reset of the device ends them.
StateBlock::StateBlock(Device* device) : Resource(device, Pool::Default, 0) {}

StateBlock::~StateBlock() {
    if (m_device != nullptr) {
        ReleaseDeviceObjects();
    }
}

void StateBlock::ReleaseDeviceObjects() {
    m_textures.clear();
    m_declarations.clear();
}

KResult StateBlock::Apply() {
    if (!IsValid()) {
        return DeviceResult::InvalidCall;
    }
    return m_device->GetImpl().ApplyStateBlock(*this);
}

} // namespace Platform
