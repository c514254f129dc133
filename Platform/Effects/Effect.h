#pragma once
// A compiled effect file: its parameters hold values on the CPU, each pass is one GL program of
// the file's GLSL bodies, and Begin/BeginPass/EndPass/End draw with them on the device. Handles
// are opaque pointers into the effect and stay valid for its lifetime; a null handle is "none".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Generic/ResultCodes.h"
#include "Platform/Effects/EffectSource.h"
#include "Platform/GL/DeviceTypes.h"

namespace Platform {

class Device;
class Texture;

using EffectHandle = const void*;

struct EffectParameterDesc {
    const char* name;
    EffectValueType type;
    std::uint32_t rows;
    std::uint32_t columns;
    std::uint32_t elements;
    std::uint32_t annotations;
    // 4 bytes per value: a float2[13] has 104.
    std::uint32_t bytes;
};

struct EffectTechniqueDesc {
    const char* name;
    std::uint32_t passes;
    std::uint32_t annotations;
};

struct EffectPassDesc {
    const char* name;
    std::uint32_t annotations;
};

class Effect {
public:
    ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    // Reads, parses and compiles an effect file (a native path) on the device's current GL
    // context. On failure returns E_FAIL (the file cannot be read: E_FAIL too) and, if messages
    // is given, fills it with lines of the form "file(line): error: cause".
    static KResult CreateFromFile(Device& device, const std::string& path, std::uint32_t flags,
                                  std::unique_ptr<Effect>& effect, std::string* messages);
    static KResult CreateFromText(Device& device, const std::string& text,
                                  const std::string& sourceName, std::uint32_t flags,
                                  std::unique_ptr<Effect>& effect, std::string* messages);

    EffectHandle GetTechniqueByName(const char* name) const;
    EffectHandle GetTechnique(std::uint32_t index) const;
    EffectHandle GetPass(EffectHandle technique, std::uint32_t index) const;
    EffectHandle GetParameterByName(const char* name) const;
    EffectHandle GetParameter(std::uint32_t index) const;
    std::uint32_t GetParameterCount() const;
    // Annotations of a technique, a pass or a parameter.
    EffectHandle GetAnnotationByName(EffectHandle object, const char* name) const;

    KResult GetTechniqueDesc(EffectHandle technique, EffectTechniqueDesc& desc) const;
    KResult GetPassDesc(EffectHandle pass, EffectPassDesc& desc) const;
    // The value a pass gives a render state: S_OK, or S_FALSE when it leaves the state as it is.
    KResult GetPassRenderState(EffectHandle pass, std::uint32_t state, std::uint32_t& value) const;
    // Whether the pass's pixel shader may drop pixels instead of writing them.
    bool PassMayDiscard(EffectHandle pass) const;
    // Parameters and annotations.
    KResult GetParameterDesc(EffectHandle parameter, EffectParameterDesc& desc) const;

    // Readers work on parameters and annotations; a type that cannot convert gives E_INVALIDARG.
    KResult GetInt(EffectHandle handle, std::int32_t& value) const;
    KResult GetBool(EffectHandle handle, bool& value) const;
    KResult GetFloat(EffectHandle handle, float& value) const;
    KResult GetString(EffectHandle handle, const char*& value) const;
    KResult GetVector(EffectHandle handle, Vector4& value) const;
    // One vector per element (per value for a scalar array), unused components 0.
    KResult GetVectorArray(EffectHandle handle, Vector4* values, std::uint32_t count) const;
    KResult GetFloatArray(EffectHandle handle, float* values, std::uint32_t count) const;

    // Setters take effect at the next BeginPass or CommitChanges.
    KResult SetInt(EffectHandle parameter, std::int32_t value);
    KResult SetBool(EffectHandle parameter, bool value);
    KResult SetFloat(EffectHandle parameter, float value);
    // As many components as the parameter's first element has.
    KResult SetVector(EffectHandle parameter, const Vector4& value);
    KResult SetVectorArray(EffectHandle parameter, const Vector4* values, std::uint32_t count);
    // Consecutive values, element after element; at most the parameter's size.
    KResult SetFloatArray(EffectHandle parameter, const float* values, std::uint32_t count);
    // Row-major, for row vectors: in GLSL "m * v" gives the product v M.
    KResult SetMatrix(EffectHandle parameter, const Matrix& value);
    KResult SetTexture(EffectHandle parameter, const std::shared_ptr<Texture>& texture);

    KResult SetTechnique(EffectHandle technique);
    EffectHandle GetCurrentTechnique() const;
    // Saves the states the passes change; they are restored by End.
    KResult Begin(std::uint32_t* passes, std::uint32_t flags);
    KResult BeginPass(std::uint32_t pass);
    KResult CommitChanges();
    KResult EndPass();
    KResult End();

    // Texture references are dropped at a loss so that the device can free render targets.
    KResult OnLostDevice();
    KResult OnResetDevice();

    // After a file has been compiled again: every parameter the program changed in the older
    // effect (its value no longer the file's default, or a texture bound) keeps that value here
    // when this effect has a parameter of the same name, type and size. Values still at their
    // defaults take this file's defaults, so an edited default shows.
    void KeepValuesOf(const Effect& older);

    struct Impl;

private:
    explicit Effect(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace Platform
