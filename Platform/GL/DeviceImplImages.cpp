// Textures from image files: TGA and PNG, with their full mip chains.
#include <algorithm>
#include <fstream>

#include "Platform/GL/DeviceImpl.h"
#include "Platform/GL/FormatTable.h"
#include "Platform/GL/StbImage.h"
#include "Platform/GL/Texture.h"

namespace Platform {

namespace {

// Loads a texture in two stages: the path version reads the whole file into memory and passes the
// bytes on, and the in-memory version decodes them, creates the texture, uploads the top level and
// has the GL derive the smaller ones. Both empty the caller's texture pointer first, so a failure
// before creation leaves it null. A file may be at most 256 << 20 = 268,435,456 bytes.
constexpr std::size_t MaxImageFileBytes = 256u << 20;

} // namespace

KResult DeviceImpl::CreateTextureFromFile(const std::string& path,
                                          std::shared_ptr<Texture>& texture, ImageInfo* info) {
    texture.reset();
    // The engine writes folder separators as backslashes.
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    // Opening at the end lets tellg give the length; the seek back to 0 below is needed before
    // reading.
    std::ifstream file(native, std::ios::binary | std::ios::ate);
    if (native.empty() || !file) {
        return E_FAIL;
    }
    const std::streamoff length = file.tellg();
    // tellg gives -1 on failure, so the sign is tested before the cast to unsigned, where -1 would
    // become a huge number. Empty files stop here too.
    if (length <= 0 || static_cast<std::uint64_t>(length) > MaxImageFileBytes) {
        return DeviceResult::InvalidData;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), length)) {
        return E_FAIL;
    }
    return CreateTextureFromFileInMemory(bytes.data(), bytes.size(), texture, info);
}

namespace {

// Whether every alpha value of the decoded pixels is full; images without alpha are.
bool IsOpaque(const DecodedImage& image) {
    if (image.channels != 2 && image.channels != 4) {
        return true;
    }
    // Alpha is the last channel of each pixel: with four channels i runs 3, 7, 11, with two it
    // runs 1, 3, 5.
    for (std::size_t i = image.channels - 1; i < image.pixels.size(); i += image.channels) {
        if (image.pixels[i] != 0xFF) {
            return false;
        }
    }
    return true;
}

} // namespace

KResult DeviceImpl::CreateTextureFromFileInMemory(const void* data, std::size_t size,
                                                  std::shared_ptr<Texture>& texture,
                                                  ImageInfo* info) {
    texture.reset();
    DecodedImage image;
    std::string reason;
    if (!DecodeImage(static_cast<const std::uint8_t*>(data), size, image, reason)) {
        return DeviceResult::InvalidData;
    }
    if (image.width > m_caps.maxTextureWidth || image.height > m_caps.maxTextureHeight) {
        return DeviceResult::InvalidData;
    }
    // The file's own format; grey images keep one or two channels, colour ones become 32-bit.
    std::uint32_t fileFormat = Format::A8R8G8B8;
    std::uint32_t textureFormat = Format::A8R8G8B8;
    GLenum upload = GL_RGBA;
    switch (image.channels) {
        case 1:
            fileFormat = textureFormat = Format::L8;
            upload = GL_RED;
            break;
        case 2:
            fileFormat = textureFormat = Format::A8L8;
            upload = GL_RG;
            break;
        case 3:
            fileFormat = Format::R8G8B8;
            textureFormat = Format::X8R8G8B8;
            upload = GL_RGB;
            break;
        default:
            break;
    }
    const KResult result =
        CreateTexture(image.width, image.height, 0, 0, textureFormat, Pool::Managed, texture);
    if (Failed(result)) {
        return result;
    }
    // The upload and the mipmap call both act on the bound texture, so the bind comes first.
    m_gl.BindTexture(15, texture->GetGLName());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(image.width),
                    static_cast<GLsizei>(image.height), upload, GL_UNSIGNED_BYTE,
                    image.pixels.data());
    // The smaller levels are computed from level 0, so this has to follow the upload.
    glGenerateMipmap(GL_TEXTURE_2D);
    // The caller may pass null for info; it is filled in only when everything before has
    // succeeded.
    if (info != nullptr) {
        *info = ImageInfo{image.width, image.height,   1, texture->GetLevelCount(),
                          fileFormat,  IsOpaque(image)};
    }
    return S_OK;
}

} // namespace Platform
