#include "Engine/CKD3DTexture.h"

#include "Engine/CKD3DWindow.h"
#include "Generic/CKLogFile.h"
#include "Generic/CKWString.h"
#include "Generic/FilePath.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/Texture.h"

namespace {
// The place a load failure is reported from, as the log readers know it.
constexpr const char* kLogSource = ".\\Engine\\CKD3DTexture";
constexpr int kLogLine = 52;
} // namespace

CKD3DTexture::~CKD3DTexture() {
    Release();
}

void CKD3DTexture::Release() {
    // A borrowed texture stays alive with its owner: the holder drops only its own reference.
    m_texture.reset();
}

KResult CKD3DTexture::LoadTextureFromFile(CKD3DWindow* window, const char16_t* fileName) {
    Release();
    m_borrowed = false;
    m_opaque = false;
    KResult result = E_POINTER;
    if (window && window->m_device && fileName && fileName[0] != 0) {
        Platform::ImageInfo info{};
        result =
            window->m_device->CreateTextureFromFile(ResolveMediaPath(fileName), m_texture, &info);
        if (Succeeded(result) && m_texture) {
            m_imageFormat = info.format;
            m_opaque = info.opaque;
            return result;
        }
        if (Succeeded(result)) {
            result = E_FAIL;
        }
    } else if (window && window->m_device) {
        // No name: the loader cannot open anything.
        result = E_FAIL;
    }
    m_texture.reset();
    CKWString message;
    message.Assign(u"Couldn't load image file: ");
    if (fileName) {
        message.Append(fileName);
    }
    LogError(u"CKD3DTexture::LoadTextureFromFile", message, kLogSource, kLogLine);
    return result;
}
