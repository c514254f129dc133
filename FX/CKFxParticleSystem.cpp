/*
 * Simulates particles in fixed steps and turns the live ones into camera-facing sprites. Update
 * moves the active clock, advanceTo runs the whole steps still due, and BuildQuads rewrites the
 * vertex and index buffers that Render draws with the recorded state block. Particles move between
 * a live and a free list in their emitter, while the system keeps the total over all emitters.
 * Sprites are plain quads or, when the texture has been measured, tighter outlines, and that
 * choice must stay the same from reserving the buffers to finishing them. Init has to make the
 * buffers before anything can be written.
 */
#include "FX/CKFxParticleSystem.h"

#include "Engine/CKD3DTexture.h"
#include "Engine/CKD3DWindow.h"
#include "Engine/EngineMath.h"
#include "FX/SceneDrawing.h"
#include "Generic/HashRandom.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceConstants.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {
// How far behind a plane a particle may go before it responds.
constexpr float kPlaneTolerance = 0.001f;

// Zeroed apart from full alpha; null when memory runs out, which the callers turn into
// E_OUTOFMEMORY.
sSimParticle* NewParticle() {
    sSimParticle* particle = new (std::nothrow) sSimParticle{};
    if (particle) {
        particle->color.a = 1.0f;
    }
    return particle;
}

// Reads next before the delete and leaves the head null, so a second call on the same list does
// nothing.
void FreeList(sSimParticle*& head) {
    while (head) {
        sSimParticle* next = head->next;
        delete head;
        head = next;
    }
}

// Emitter times are seconds of a running show; a time beyond the 32-bit range only loses the
// variety of its random draws, never the defined behaviour of the conversion.
std::uint32_t WholeSeconds(float time) {
    // Written as a negated comparison so that NaN also ends up at 0.
    if (!(std::fabs(time) < 2147483648.0f)) {
        return 0;
    }
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(time));
}

// Blends linearly between neighbouring table entries, for a table that is not empty and f from 0
// to below 1. With three entries and f = 0.75, scaled is 1.5, so k is 1 and w 0.5: halfway between
// the second and third colour. A single entry is returned as it is, since it has no neighbour.
Platform::ColorValue ColorOverLife(const CKArray<Platform::ColorValue>& table, float f) {
    const std::int32_t n = table.GetCount();
    if (n == 1) {
        return table[0];
    }
    const float scaled = static_cast<float>(n - 1) * f;
    std::int32_t k = static_cast<std::int32_t>(scaled);
    // f stays below 1, so k + 1 is an entry; rounding must not push k onto the last one.
    if (k > n - 2) {
        k = n - 2;
    }
    const float w = scaled - static_cast<float>(k);
    const Platform::ColorValue& a = table[k];
    const Platform::ColorValue& b = table[k + 1];
    return {(1 - w) * a.r + w * b.r, (1 - w) * a.g + w * b.g, (1 - w) * a.b + w * b.b,
            (1 - w) * a.a + w * b.a};
}
} // namespace

// The planes belong to the system and are deleted; the emitters do not, and lose only their
// particles and their link back. Each listed emitter is touched here, so one that is destroyed
// earlier has to be removed first.
CKFxParticleSystem::~CKFxParticleSystem() {
    while (m_planes) {
        sCollisionPlane* next = m_planes->next;
        delete m_planes;
        m_planes = next;
    }
    for (CKParticleEmitter* emitter : m_emitters) {
        if (emitter) {
            FreeParticles(*emitter);
            emitter->m_system = nullptr;
        }
    }
    m_emitters.RemoveAll();
}

void CKFxParticleSystem::FreeParticles(CKParticleEmitter& emitter) {
    // Takes off at most what the total holds, so it cannot wrap below zero: 5 live against a total
    // of 3 leaves 0.
    m_liveTotal -= emitter.m_liveCount < m_liveTotal ? emitter.m_liveCount : m_liveTotal;
    FreeList(emitter.m_liveList);
    FreeList(emitter.m_freeList);
    emitter.m_liveCount = 0;
}

// A null emitter is accepted and takes up a slot, which is why the loops over m_emitters test for
// null. An emitter's place in the array feeds its random draws, so the order of adding shapes the
// result.
KResult CKFxParticleSystem::addEmitter(CKParticleEmitter* emitter) {
    // One emitter's lists can belong to one system only: two would free the same particles.
    if (emitter && emitter->m_system && emitter->m_system != this) {
        return -1;
    }
    // The link back is set only once the append has worked, so a failed call leaves the emitter
    // unowned.
    if (!m_emitters.Append(emitter)) {
        return -1;
    }
    if (emitter) {
        emitter->m_system = this;
    }
    return S_OK;
}

void CKFxParticleSystem::removeEmitter(CKParticleEmitter* emitter) {
    if (!emitter) {
        return;
    }
    // Runs from the end because removing an entry shifts those after it, and takes out every copy
    // of an emitter that was added twice. Later emitters move down a place, which changes their
    // random draws from then on.
    for (std::int32_t i = m_emitters.GetCount() - 1; i >= 0; --i) {
        if (m_emitters[i] == emitter) {
            m_emitters.RemoveAt(i);
        }
    }
    if (emitter->m_system == this) {
        FreeParticles(*emitter);
        emitter->m_system = nullptr;
    }
}

// Puts one spare particle on each emitter's free list per call, so a later burst can take it
// without allocating. If memory runs out, the particles already added stay with their emitters.
KResult CKFxParticleSystem::reserveParticles() {
    for (CKParticleEmitter* emitter : m_emitters) {
        if (!emitter) {
            continue;
        }
        sSimParticle* particle = NewParticle();
        if (!particle) {
            return E_OUTOFMEMORY;
        }
        particle->next = emitter->m_freeList;
        emitter->m_freeList = particle;
    }
    return S_OK;
}

KResult CKFxParticleSystem::addCollisionPlane(const Platform::Vector3& normal,
                                              const Platform::Vector3& point, float restitution,
                                              std::int32_t response) {
    sCollisionPlane* plane =
        new (std::nothrow) sCollisionPlane{normal, point, restitution, response, nullptr};
    if (!plane) {
        return E_OUTOFMEMORY;
    }
    // Follows the links to the tail, so planes are tested in the order they were added; starting
    // at the address of m_planes makes an empty list no special case.
    sCollisionPlane** tail = &m_planes;
    while (*tail) {
        tail = &(*tail)->next;
    }
    *tail = plane;
    return S_OK;
}

KResult CKFxParticleSystem::Init(CKD3DWindow* window) {
    return initRendering(window, false);
}

KResult CKFxParticleSystem::initRendering(CKD3DWindow* window, bool alphaBlend) {
    // Doubles the product of texture and particle colour. It matters only with alpha blending and
    // a texture; the other cases pick their own operation.
    return initRenderingWith(window, alphaBlend, Platform::TextureOp::Modulate2x);
}

// Can be called again: existing buffers are kept, while the state block is filled and recorded
// from scratch. The texture and the blend mode are read here, so a change to either of them
// reaches the stages only through another call.
KResult CKFxParticleSystem::initRenderingWith(CKD3DWindow* window, bool alphaBlend,
                                              std::int32_t blendedColorOp) {
    using namespace Platform;
    Device* device = window ? window->m_device : nullptr;
    if (!m_vertexBuffer) {
        m_vertexBuffer.reset(new (std::nothrow) CKVertexBuffer<sParticle_t>(device));
        if (!m_vertexBuffer) {
            return E_OUTOFMEMORY;
        }
        m_vertexBuffer->AddSegment("Main", PrimitiveType::TriangleList);
    }
    if (!m_indexBuffer) {
        m_indexBuffer.reset(new (std::nothrow) CKIndexBuffer<std::uint32_t>(device, false, 0));
        if (!m_indexBuffer) {
            return E_OUTOFMEMORY;
        }
        m_indexBuffer->AddSegment("Main", PrimitiveType::TriangleList);
    }
    CKRenderStateBlock& block = m_renderStateBlock;
    block.SetDefaults();
    block.m_material.diffuse = {0.76f, 0.12f, 0.08f, 1.0f};
    block.m_material.ambient = {1, 1, 1, 1};
    block.m_material.specular = {1, 1, 1, 1};
    block.m_material.emissive = {1, 1, 1, 1};
    block.m_fillMode = Fill::Solid;
    block.m_cullMode = Cull::Clockwise;
    block.m_depthTest = 1;
    // Sprites are tested against the scene's depth but leave none of their own, so they do not cut
    // holes into each other whatever order they are drawn in.
    block.m_depthWrite = 0;
    block.m_ambientColor = {1, 1, 1, 1};
    block.m_lightingOn = 0;
    block.m_specular = 0.0f;
    block.m_alphaBlendingOn = 1;
    // Either the usual mix by source alpha or a plain sum, in which black adds nothing.
    block.m_sourceBlend = alphaBlend ? Blend::SrcAlpha : Blend::One;
    block.m_destinationBlend = alphaBlend ? Blend::InvSrcAlpha : Blend::One;
    block.m_stages.RemoveAll();
    block.m_stageCount = 0;
    // With alpha blending the texture alone supplies the alpha, so a particle's own alpha does not
    // fade it. In the additive case alpha comes from the particle, but the one/one blend does not
    // use it. Without a texture both colour and alpha are the particle's.
    if (m_texture && alphaBlend) {
        block.AddStage(blendedColorOp, TextureArg::Texture, TextureArg::Diffuse,
                       TextureOp::SelectArg1, TextureArg::Texture, TextureArg::Diffuse, m_texture,
                       0);
    } else if (m_texture) {
        block.AddStage(TextureOp::Modulate, TextureArg::Texture, TextureArg::Diffuse,
                       TextureOp::SelectArg2, TextureArg::Texture, TextureArg::Diffuse, m_texture,
                       0);
    } else {
        block.AddStage(TextureOp::SelectArg2, TextureArg::Texture, TextureArg::Diffuse,
                       TextureOp::SelectArg2, TextureArg::Texture, TextureArg::Diffuse, nullptr, 0);
    }
    block.CompleteStages();
    m_outlinedByAlpha = alphaBlend;
    // Forgetting the texture forces a new measurement even when it is the same one, because the
    // blend mode decides which texels count as blank.
    m_outlinedTexture.reset();
    m_outlines.Clear();
    KeepOutlinesCurrent();
    return block.Record(window, false);
}

// Measures the texture again only when it has been replaced. Call it before ReserveQuads and not
// between that and FinishQuads, since a change of outlines changes the number of vertices and
// indices per sprite.
void CKFxParticleSystem::KeepOutlinesCurrent() {
    const std::shared_ptr<Platform::Texture> texture =
        m_texture ? m_texture->m_texture : std::shared_ptr<Platform::Texture>();
    // An expired texture locks to null and so equals having no texture now. The second half
    // catches that case: outlines left over from the lost texture must still be cleared.
    if (texture == m_outlinedTexture.lock() && (texture || m_outlines.Empty())) {
        return;
    }
    m_outlines.Clear();
    m_outlinedTexture = texture;
    if (texture) {
        // Blank means whatever leaves the target unchanged: transparent texels when blending by
        // alpha, black ones when adding.
        m_outlines.Measure(*texture, m_outlinedByAlpha ? CKSpriteOutlines::eBlank::TRANSPARENT
                                                       : CKSpriteOutlines::eBlank::BLACK);
    }
}

// Gathers the camera once per frame for all sprites. Without a window the matrices are identity
// and the half sizes 0, which makes every sprite's pixel size 0; without a device only the
// projection stays identity.
CKFxParticleSystem::sSpriteView CKFxParticleSystem::SpriteViewOf(CKD3DWindow* window) const {
    sSpriteView sprite{Platform::Matrix::Identity(), Platform::Matrix::Identity(), 0.0f, 0.0f};
    if (window) {
        sprite.view = window->m_viewMatrix;
        sprite.halfWidth = 0.5f * static_cast<float>(window->m_width);
        sprite.halfHeight = 0.5f * static_cast<float>(window->m_height);
        if (window->m_device) {
            window->m_device->GetTransform(Platform::TransformType::Projection, sprite.projection);
        }
    }
    return sprite;
}

// Writes sprite n into its own fixed slot, four vertices and six indices as a quad or eight and
// eighteen as an outline, so the arrays must come from a ReserveQuads call made with the same
// outlines.
void CKFxParticleSystem::WriteSprite(sParticle_t* vertices, std::uint32_t* indices, std::uint32_t n,
                                     const Platform::Vector3& centre, float size, float angle,
                                     std::uint32_t color, const sSpriteView& sprite) const {
    if (m_outlines.Empty()) {
        WriteQuad(vertices, indices, 4 * n, centre, size, angle, color, sprite.view);
        return;
    }
    // The sprite lies in a plane facing the viewer, so one scale holds over all of it.
    const Platform::Matrix& v = sprite.view;
    const Platform::Matrix& p = sprite.projection;
    const float x = centre.x * v.m[0][0] + centre.y * v.m[1][0] + centre.z * v.m[2][0] + v.m[3][0];
    const float y = centre.x * v.m[0][1] + centre.y * v.m[1][1] + centre.z * v.m[2][1] + v.m[3][1];
    const float z = centre.x * v.m[0][2] + centre.y * v.m[1][2] + centre.z * v.m[2][2] + v.m[3][2];
    // Only w of the projected centre is needed: it is the divisor that shrinks the sprite with
    // distance.
    const float w = x * p.m[0][3] + y * p.m[1][3] + z * p.m[2][3] + p.m[3][3];
    float pixels = 0.0f;
    // A centre level with or behind the viewer has no meaningful size and keeps 0 pixels.
    // Otherwise the smaller of the two axis scales counts: size 2 at w = 10 with scales 960 and
    // 961 gives 2 / 10 * 960 = 192 pixels.
    if (w > 0.0f) {
        pixels = size / w *
                 std::min(std::fabs(p.m[0][0]) * sprite.halfWidth,
                          std::fabs(p.m[1][1]) * sprite.halfHeight);
    }
    const sSpriteOutline& outline = m_outlines.ForSize(pixels);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const std::uint32_t b = n * sSpriteOutline::kMostCorners;
    for (std::uint32_t k = 0; k < sSpriteOutline::kMostCorners; ++k) {
        // All eight vertices are written whatever the outline has: missing corners repeat the
        // first, and an outline with none puts them all at the texture's middle, so stale buffer
        // content is never drawn.
        const std::uint32_t from = k < outline.corners ? k : 0;
        const float u = outline.corners > 0 ? outline.u[from] : 0.5f;
        const float t = outline.corners > 0 ? outline.v[from] : 0.5f;
        // Texture coordinates 0 to 1 become -size / 2 to size / 2, the same square WriteQuad
        // fills, so an outline keeps the image where the full quad would show it.
        const float cx = (u - 0.5f) * size;
        const float cy = (t - 0.5f) * size;
        const float xt = cx * c + cy * s;
        const float yt = -cx * s + cy * c;
        vertices[b + k] = {centre.x + v.m[0][0] * xt + v.m[0][1] * yt,
                           centre.y + v.m[1][0] * xt + v.m[1][1] * yt,
                           centre.z + v.m[2][0] * xt + v.m[2][1] * yt,
                           color,
                           u,
                           t};
    }
    // A fan around the first corner; the triangles an outline lacks are points, which draw
    // nothing.
    std::uint32_t* q = indices + n * 18;
    // Five corners give the triangles 0-1-2, 0-2-3 and 0-3-4; the last three of the six collapse
    // onto b.
    for (std::uint32_t k = 0; k < 6; ++k) {
        const bool drawn = k + 2 < outline.corners;
        q[3 * k] = b;
        q[3 * k + 1] = drawn ? b + k + 1 : b;
        q[3 * k + 2] = drawn ? b + k + 2 : b;
    }
}

// Moves one emitter's live particles on by dt: expired ones are recycled first, then velocity,
// position, colour and spin change, and the planes have the last word. Position uses the velocity
// already updated in this step.
void CKFxParticleSystem::Age(CKParticleEmitter& emitter, float dt) {
    // Points at the link that leads to the current particle, so it can be unlinked without
    // tracking the one before it.
    sSimParticle** link = &emitter.m_liveList;
    while (sSimParticle* particle = *link) {
        const float age = emitter.m_emitterTime - particle->birthTime;
        if (age >= emitter.m_lifetime) {
            *link = particle->next;
            particle->next = emitter.m_freeList;
            emitter.m_freeList = particle;
            --emitter.m_liveCount;
            --m_liveTotal;
            // The link already leads to the next particle, so it must not be advanced here or one
            // would be skipped.
            continue;
        }
        Platform::Vector3& v = particle->velocity;
        v.x += m_acceleration.x * dt;
        v.y += m_acceleration.y * dt;
        v.z += m_acceleration.z * dt;
        // Closes the fraction dt of the gap to the target velocity in each step: a gap of 10 with
        // dt = 0.01 shrinks by 0.1. It approaches the target gradually instead of jumping to it.
        if (m_pullOn) {
            v.x += (m_targetVelocity.x - v.x) * dt;
            v.y += (m_targetVelocity.y - v.y) * dt;
            v.z += (m_targetVelocity.z - v.z) * dt;
        }
        Platform::Vector3& p = particle->position;
        // Kept so that a bounce or a stick can take back the whole move of this step.
        const Platform::Vector3 before = p;
        p.x += v.x * dt;
        p.y += v.y * dt;
        p.z += v.z * dt;
        if (emitter.m_colorTable.GetCount() > 0) {
            // The expiry test above keeps the age below the lifetime, which gives ColorOverLife
            // the fraction below 1 it relies on.
            particle->color = ColorOverLife(emitter.m_colorTable, age / emitter.m_lifetime);
        }
        // One radian per second, either way round.
        particle->spinAngle += particle->spinDirection == 1 ? dt : -dt;
        for (const sCollisionPlane* plane = m_planes; plane; plane = plane->next) {
            const Platform::Vector3 toPlane = {plane->point.x - p.x, plane->point.y - p.y,
                                               plane->point.z - p.z};
            // Positive when the particle is on the side the normal points away from. For a floor
            // at y = 0 with its normal up, y = -0.01 gives 0.01 and responds, while y = -0.0005 is
            // still tolerated. The planes run in turn, so a later one sees the position and
            // velocity an earlier one left.
            if (!(Dot(plane->normal, toPlane) > kPlaneTolerance)) {
                continue;
            }
            const Platform::Vector3& n = plane->normal;
            switch (plane->response) {
                case kCollisionBounce: {
                    p = before;
                    // Reverses the part of the velocity along the normal and scales it by the
                    // restitution, which takes a normal of unit length. Falling at -4 with
                    // restitution 0.5 gives a push of 1.5 * -4 = -6, so the particle leaves at 2;
                    // motion along the plane is kept.
                    const float push = (1.0f + plane->restitution) * Dot(v, n);
                    v.x -= push * n.x;
                    v.y -= push * n.y;
                    v.z -= push * n.z;
                    break;
                }
                case kCollisionStick:
                    p = before;
                    // There is no stuck flag: acceleration and pull act again in the next step,
                    // and the particle is held only by meeting the plane anew.
                    v = {0.0f, 0.0f, 0.0f};
                    break;
                case kCollisionKill:
                    // Makes the particle a full lifetime older, so the next step's expiry test
                    // recycles it. Unlinking it here would disturb the walk over the list; it is
                    // still drawn for the current step.
                    particle->birthTime -= emitter.m_lifetime;
                    break;
                default:
                    break;
            }
        }
        link = &particle->next;
    }
}

// Emits up to one burst for the emitter at index e. Directions and starting angles are hashed from
// the seed, the index, the number in the burst and, for directions, the emitter's whole seconds,
// so a replay repeats them.
KResult CKFxParticleSystem::EmitBurst(CKParticleEmitter& emitter, std::uint32_t e) {
    const std::uint32_t seed = static_cast<std::uint32_t>(m_seed) + 1u;
    const std::uint32_t wholeSeconds = WholeSeconds(emitter.m_emitterTime);
    for (std::uint32_t k = 1; k <= emitter.m_burstSize; ++k) {
        // The limit holds for each emitter, not for the system: two emitters with a limit of 100
        // may have 200 particles live together.
        if (emitter.m_liveCount >= m_particleLimit) {
            continue;
        }
        // Recycled particles come first and still carry their old values, so every field that Age
        // and BuildQuads read is set again below. A new field needs its reset here too.
        sSimParticle* particle = emitter.m_freeList;
        if (particle) {
            emitter.m_freeList = particle->next;
        } else {
            particle = NewParticle();
            if (!particle) {
                // Particles emitted earlier in this burst stay live and counted.
                return E_OUTOFMEMORY;
            }
        }
        particle->next = emitter.m_liveList;
        emitter.m_liveList = particle;
        particle->velocity = emitter.m_initialVelocity;
        particle->size = emitter.m_size;
        if (emitter.m_randomSpeed != 0.0f) {
            const sFloat3 u = hashUnitVector(seed * (e + 1u) * wholeSeconds * k);
            particle->velocity.x += emitter.m_randomSpeed * u.x;
            particle->velocity.y += emitter.m_randomSpeed * u.y;
            particle->velocity.z += emitter.m_randomSpeed * u.z;
        }
        particle->position = emitter.getEmissionPosition();
        particle->birthTime = emitter.m_emitterTime;
        // Alternates the spin direction over all emitters together, as the counter is shared;
        // rewind resets it so that a replay alternates alike.
        particle->spinDirection = (m_emitted & 1u) != 0 ? 1 : 0;
        ++m_emitted;
        particle->spinAngle = hashFloat(seed * (e + 1u) * k);
        particle->color =
            emitter.m_colorTable.GetCount() > 0 ? emitter.m_colorTable[0] : emitter.m_color;
        ++emitter.m_liveCount;
        ++m_liveTotal;
    }
    return S_OK;
}

// Runs one step for each emitter in array order. Ageing comes before emission, so places freed in
// this step can be filled at once, and new particles stay at their starting point until the next
// step.
KResult CKFxParticleSystem::simulate(float dt) {
    for (std::int32_t e = 0; e < m_emitters.GetCount(); ++e) {
        CKParticleEmitter* emitter = m_emitters[e];
        if (!emitter) {
            continue;
        }
        emitter->m_emitterTime += dt;
        Age(*emitter, dt);
        // At most one burst per step, and the wait restarts from the current time rather than from
        // when the burst was due. With steps of 0.02 s and an interval of 0.05 s, bursts come
        // every third step, 0.06 s apart.
        if (emitter->m_emitterTime - emitter->m_lastEmissionTime > emitter->m_burstInterval) {
            emitter->m_lastEmissionTime = emitter->m_emitterTime;
            const KResult emitted = EmitBurst(*emitter, static_cast<std::uint32_t>(e));
            if (Failed(emitted)) {
                return emitted;
            }
        }
    }
    return S_OK;
}

// Makes room for n sprites and hands out where to write them; false means that nothing may be
// written. On success the caller writes the sprites and then calls FinishQuads with the number
// really written.
bool CKFxParticleSystem::ReserveQuads(std::uint32_t n, sParticle_t*& vertices,
                                      std::uint32_t*& indices) {
    vertices = nullptr;
    indices = nullptr;
    if (!m_vertexBuffer || !m_indexBuffer) {
        return false;
    }
    const std::int32_t vertexSegment = m_vertexBuffer->FindSegment("Main");
    const std::int32_t indexSegment = m_indexBuffer->FindSegment("Main");
    // Four vertices and six indices a quad (eight and eighteen an outline), counted in 32 bits by
    // the segments.
    const std::uint32_t vertexCount = m_outlines.Empty() ? 4u : 8u;
    const std::uint32_t indexCount = 3u * PrimitivesPerSprite();
    // Indices outnumber vertices in both layouts, so bounding their count keeps both products
    // within 32 signed bits: at most 357,913,941 quads of six indices.
    if (vertexSegment < 0 || indexSegment < 0 || n > 0x7FFFFFFFu / indexCount) {
        return false;
    }
    vertices =
        m_vertexBuffer->ReserveSegment(vertexSegment, static_cast<std::int32_t>(vertexCount * n));
    indices =
        m_indexBuffer->ReserveSegment(indexSegment, static_cast<std::int32_t>(indexCount * n));
    return vertices && indices;
}

// Here b is the first vertex, a multiple of four, not the sprite's number. For b = 8 the indices
// start at 12 and form the triangles 8-11-10 and 8-9-11.
void CKFxParticleSystem::WriteQuad(sParticle_t* vertices, std::uint32_t* indices, std::uint32_t b,
                                   const Platform::Vector3& centre, float size, float angle,
                                   std::uint32_t color, const Platform::Matrix& view) {
    static constexpr float kCorners[4][2] = {
        {-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
    static constexpr float kUV[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const float x = kCorners[i][0] * size;
        const float y = kCorners[i][1] * size;
        // Turns the corner clockwise as the viewer sees it: at a quarter turn the lower left
        // corner goes to the upper left.
        const float xt = x * c + y * s;
        const float yt = -x * s + y * c;
        // The view's rows take the view-space corner back to world space: the quad faces the
        // camera whatever way it looks.
        vertices[b + i] = {centre.x + view.m[0][0] * xt + view.m[0][1] * yt,
                           centre.y + view.m[1][0] * xt + view.m[1][1] * yt,
                           centre.z + view.m[2][0] * xt + view.m[2][1] * yt,
                           color,
                           kUV[i][0],
                           kUV[i][1]};
    }
    std::uint32_t* q = indices + b / 4 * 6;
    q[0] = b;
    q[1] = b + 3;
    q[2] = b + 2;
    q[3] = b;
    q[4] = b + 1;
    q[5] = b + 3;
}

// Sets how many triangles are drawn from the sprites actually written, which may be fewer than
// were reserved: 10 sprites make 20 triangles as quads and 60 as outlines. It needs both buffers,
// so call it only after ReserveQuads has succeeded.
void CKFxParticleSystem::FinishQuads(std::uint32_t quads) {
    const std::int32_t indexSegment = m_indexBuffer->FindSegment("Main");
    m_indexBuffer->Segment(indexSegment).primitiveCount =
        static_cast<std::int32_t>(PrimitivesPerSprite() * quads);
    m_vertexBuffer->m_changed = true;
    m_indexBuffer->m_changed = true;
}

// Rebuilds all sprites each frame, even when no step was due, because the camera may have turned.
// When reserving fails, the buffers' previous counts stay as they were.
void CKFxParticleSystem::BuildQuads(CKD3DWindow* window) {
    KeepOutlinesCurrent();
    sParticle_t* vertices = nullptr;
    std::uint32_t* indices = nullptr;
    if (!ReserveQuads(m_liveTotal, vertices, indices)) {
        return;
    }
    const sSpriteView view = SpriteViewOf(window);
    std::uint32_t written = 0;
    for (CKParticleEmitter* emitter : m_emitters) {
        if (!emitter) {
            continue;
        }
        std::uint32_t taken = 0;
        for (const sSimParticle* p = emitter->m_liveList;
             p && taken < emitter->m_liveCount && written < m_liveTotal; p = p->next) {
            WriteSprite(vertices, indices, written, p->position, p->size, p->spinAngle,
                        ColorFromFloats(p->color), view);
            ++taken;
            ++written;
        }
    }
    FinishQuads(written);
}

// Whole steps contained in a time. NaN, zero and negative times give 0, and infinity is cut to the
// maximum, so the conversion to an integer is always defined.
std::int64_t CKFxParticleSystem::StepsIn(double seconds) {
    // Beyond a year of steps the clock is not a time anyone played to.
    constexpr double kMostSeconds = 365.0 * 24.0 * 3600.0;
    if (!(seconds > 0.0)) {
        return 0;
    }
    // The small addition makes up for rounding: a time that comes out as 2.9999999 steps counts as
    // 3, not 2.
    const double steps = std::floor(std::min(seconds, kMostSeconds) * kStepsPerSecond + 1e-6);
    return static_cast<std::int64_t>(steps);
}

// Replaces the clock for the next Update only: that call then skips adding its frame time and
// clears the flag. An owner that dictates the time has to call this before each Update.
void CKFxParticleSystem::SetActiveTime(double seconds) {
    m_activeTime = seconds;
    m_activeTimeSet = true;
}

// Back to step 0 without freeing memory: live particles go to the free lists for reuse. The step
// and emission counters start over with the emitters, so that the following steps draw the same
// random values again.
void CKFxParticleSystem::rewind() {
    for (CKParticleEmitter* emitter : m_emitters) {
        if (!emitter) {
            continue;
        }
        while (sSimParticle* particle = emitter->m_liveList) {
            emitter->m_liveList = particle->next;
            particle->next = emitter->m_freeList;
            emitter->m_freeList = particle;
        }
        emitter->m_liveCount = 0;
        emitter->rewind();
    }
    m_liveTotal = 0;
    m_stepsRun = 0;
    m_emitted = 0;
}

// Brings the simulation to the step for the given time, so the result depends on the time and not
// on the frame rate. Steps cannot be undone: from step 300 to step 120 it rewinds and runs 120
// steps from the start, which makes a jump back cost more the later its target lies.
KResult CKFxParticleSystem::advanceTo(double seconds) {
    const std::int64_t target = StepsIn(seconds);
    if (target < m_stepsRun) {
        rewind();
    }
    while (m_stepsRun < target) {
        const KResult stepped = simulate(kStepSeconds);
        if (Failed(stepped)) {
            return stepped;
        }
        ++m_stepsRun;
    }
    return S_OK;
}

KResult CKFxParticleSystem::Update(CKD3DWindow* window, float, const float*, const int*, float,
                                   float frameTime, float) {
    // Frame time is in milliseconds, the clock in seconds. One NaN or infinite frame time would
    // spoil the running sum for good, so such frames add nothing, and negative ones cannot turn
    // the clock back.
    if (!m_activeTimeSet && std::isfinite(frameTime) && frameTime > 0.0f) {
        m_activeTime += static_cast<double>(frameTime) / 1000.0;
    }
    m_activeTimeSet = false;
    const KResult simulated = advanceTo(m_activeTime);
    if (Failed(simulated)) {
        return simulated;
    }
    BuildQuads(window);
    return S_OK;
}

KResult CKFxParticleSystem::Render(CKD3DWindow* window) {
    // Tested before the window, so a system without live particles reports nothing to draw even
    // when there is no device.
    if (m_liveTotal == 0) {
        return kNothingToDraw;
    }
    if (!window || !window->m_device) {
        return E_POINTER;
    }
    m_renderStateBlock.Apply(window);
    SceneDrawing::BindSceneTargets(window);
    // Particles are in world space.
    SceneDrawing::SetWorldTransform(window, Platform::Matrix::Identity());
    return SceneDrawing::DrawMain(m_vertexBuffer.get(), m_indexBuffer.get());
}

// Only device objects are let go; particles, clock and step count stay, so the simulation goes on
// from where it was after the reset.
KResult CKFxParticleSystem::OnLostDevice() {
    SceneDrawing::ReleaseDeviceObjects(m_vertexBuffer.get(), m_indexBuffer.get(),
                                       m_renderStateBlock);
    return S_OK;
}

KResult CKFxParticleSystem::OnResetDevice(CKD3DWindow* window) {
    return SceneDrawing::RestoreDeviceObjects(window, m_vertexBuffer.get(), m_indexBuffer.get(),
                                              m_renderStateBlock);
}
