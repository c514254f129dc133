#pragma once
// Camera-facing, spinning, textured particles. The system owns no emitters: their owners
// register them, and the system keeps each emitter's particles in that emitter's lists, moves
// them, colours them over their life, lets them collide with planes and rebuilds one quad per
// live particle every update.
//
// The simulation runs in fixed steps of kStepSeconds on the system's own clock, the time it has
// been on, with what is left of a frame carried to the next: a 30 frames/s capture, a 60 Hz
// window and a 144 Hz one give the same particles at the same moment. The clock is what the
// owner says it is (SetActiveTime), or else the sum of the frame times; when it goes back the
// system starts again from nothing and steps up to it, so any moment shows what playing up to
// it shows. The steps of one update see the emitters where their owners last put them: an
// emitter that moves while it gives birth is followed frame by frame, not step by step.
#include "Engine/CK3DObject.h"
#include "Engine/CKIndexBuffer.h"
#include "Engine/CKVertexBuffer.h"
#include "FX/CKParticleEmitter.h"
#include "FX/CKSpriteOutlines.h"
#include "Generic/CKArray.h"

#include <cstdint>
#include <memory>

class CKD3DTexture;
namespace Platform {
class Texture;
}

// What a particle hitting a plane does.
enum eCollisionResponse : std::int32_t {
    kCollisionBounce = 0,
    kCollisionStick = 1,
    kCollisionKill = 2,
};

struct sCollisionPlane {
    Platform::Vector3 normal;
    // A point on the plane.
    Platform::Vector3 point;
    float restitution;
    std::int32_t response;
    sCollisionPlane* next;
};

class CKFxParticleSystem : public CK3DObject {
public:
    // The vertex of one particle quad corner.
    struct sParticle_t {
        static constexpr std::uint32_t kFormat = 0x142; // position, diffuse, one uv set
        float x, y, z;
        std::uint32_t color;
        float u, v;
    };

    // Render's result when there is nothing to draw.
    static constexpr KResult kNothingToDraw = static_cast<KResult>(0x8000000Au);

    CKFxParticleSystem() = default;
    // Frees the planes, every particle of every registered emitter and the buffers; the
    // emitters stay with their owners.
    ~CKFxParticleSystem() override;

    // One step of the simulation every kStepSeconds of the clock.
    static constexpr int kStepsPerSecond = 120;
    static constexpr float kStepSeconds = 1.0f / kStepsPerSecond;

    KResult Init(CKD3DWindow* window) override;
    // Brings the simulation to the clock (advanced by frameTime, in milliseconds, unless the
    // owner set it since the last update), then rebuilds the quads.
    KResult Update(CKD3DWindow* window, float level, const float* spectrum,
                   const int* channelVolumes, float pulse, float frameTime, float time) override;
    KResult Render(CKD3DWindow* window) override;
    KResult OnLostDevice() override;
    KResult OnResetDevice(CKD3DWindow* window) override;

    bool KeepsState() const override { return true; }
    // The clock for the next update: the seconds the system has been on.
    void SetActiveTime(double seconds) override;

    // Buffers and render states; alphaBlend selects source-alpha blending instead of additive.
    virtual KResult initRendering(CKD3DWindow* window, bool alphaBlend);

    // Steps the simulation until it has run for `seconds` of the clock (whole steps), starting
    // again from nothing when it has run further: aging and emission only, no quads. 0, or
    // E_OUTOFMEMORY when a particle cannot be allocated (the steps made so far stay).
    KResult advanceTo(double seconds);
    // Back to the start: every particle on its emitter's free list, every emitter's clock and
    // cursor at 0, the clock at 0. Nothing is freed, so running again allocates nothing.
    void rewind();
    // One step of dt seconds: every emitter's time advances, its particles age and move, and a
    // burst is emitted when its interval has passed.
    KResult simulate(float dt);
    // Simulation steps made since the start (or the last rewind).
    std::int64_t StepsRun() const { return m_stepsRun; }

    // 0, or -1 when the list cannot grow or the emitter already belongs to another system.
    KResult addEmitter(CKParticleEmitter* emitter);
    // Takes the emitter out of the list and frees its particles; its owner is done with it.
    void removeEmitter(CKParticleEmitter* emitter);
    // One newly allocated particle on every registered emitter's free list.
    KResult reserveParticles();
    // Appends a plane; particles more than 0.001 behind it respond as asked.
    KResult addCollisionPlane(const Platform::Vector3& normal, const Platform::Vector3& point,
                              float restitution, std::int32_t response);

    std::int32_t m_seed = 0;
    sCollisionPlane* m_planes = nullptr;
    // Not owned.
    CKArray<CKParticleEmitter*> m_emitters;
    std::uint32_t m_liveTotal = 0;
    std::unique_ptr<CKVertexBuffer<sParticle_t>> m_vertexBuffer;
    std::unique_ptr<CKIndexBuffer<std::uint32_t>> m_indexBuffer;
    std::uint32_t m_particleLimit = 1;
    Platform::Vector3 m_acceleration = {0.0f, 0.0f, 0.0f};
    Platform::Vector3 m_targetVelocity = {0.0f, 0.0f, 0.0f};
    std::uint8_t m_pullOn = 1;
    // Not owned.
    CKD3DTexture* m_texture = nullptr;

protected:
    // The shared set-up; stage 0 with a texture and alpha blending uses blendedColorOp.
    KResult initRenderingWith(CKD3DWindow* window, bool alphaBlend, std::int32_t blendedColorOp);
    // The four corners of a quad of edge size around centre, facing the viewer of the window's
    // view matrix, turned by angle; writes vertices at b and indices at 6b/4.
    static void WriteQuad(sParticle_t* vertices, std::uint32_t* indices, std::uint32_t b,
                          const Platform::Vector3& centre, float size, float angle,
                          std::uint32_t color, const Platform::Matrix& view);
    // Room for n sprites in both "Main" segments; false without buffers or a device.
    bool ReserveQuads(std::uint32_t n, sParticle_t*& vertices, std::uint32_t*& indices);
    void FinishQuads(std::uint32_t quads);

    // What a sprite's size on the screen is worked out from: the window's view, the device's
    // projection and half the picture's size.
    struct sSpriteView {
        Platform::Matrix view;
        Platform::Matrix projection;
        float halfWidth;
        float halfHeight;
    };
    sSpriteView SpriteViewOf(CKD3DWindow* window) const;
    // Sprite n: the quad of WriteQuad, or, where the texture leaves a blank border, the outline
    // around what it holds at the sprite's size on the screen (8 vertices and 18 indices a
    // sprite, the corners an outline lacks drawing nothing).
    void WriteSprite(sParticle_t* vertices, std::uint32_t* indices, std::uint32_t n,
                     const Platform::Vector3& centre, float size, float angle, std::uint32_t color,
                     const sSpriteView& view) const;
    // Triangles a sprite is drawn with.
    std::uint32_t PrimitivesPerSprite() const { return m_outlines.Empty() ? 2u : 6u; }
    // The outlines measured again when the texture is not the one they were measured from (a
    // reload puts another in its place).
    void KeepOutlinesCurrent();
    // Measured from the texture; none where it leaves no blank border.
    CKSpriteOutlines m_outlines;

private:
    // Whole steps in `seconds` of the clock; the allowance keeps a time that is a whole number of
    // steps from losing one through rounding.
    static std::int64_t StepsIn(double seconds);
    KResult EmitBurst(CKParticleEmitter& emitter, std::uint32_t e);
    void Age(CKParticleEmitter& emitter, float dt);
    void BuildQuads(CKD3DWindow* window);
    void FreeParticles(CKParticleEmitter& emitter);

    std::weak_ptr<Platform::Texture> m_outlinedTexture;
    bool m_outlinedByAlpha = false;
    // The seconds the system has been on, and whether the owner set them for the next update.
    double m_activeTime = 0.0;
    bool m_activeTimeSet = false;
    std::int64_t m_stepsRun = 0;
    // Particles emitted since the start: they turn alternately, the first backwards, so that
    // a particle's turn depends on its place in the system's own sequence and not on what other
    // systems have emitted before it.
    std::uint64_t m_emitted = 0;
};

static_assert(sizeof(CKFxParticleSystem::sParticle_t) == 24);
