#include "FX/CKFxParticleSystem.h"
#include "FX/CKParticleEmitterComplex.h"
#include "Generic/HashRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Returns pointers, not copies, so a test can keep the list and watch the values change over later
// steps. Births go to the head, so the newest comes first.
std::vector<const sSimParticle*> Live(const CKParticleEmitter& emitter) {
    std::vector<const sSimParticle*> live;
    for (const sSimParticle* p = emitter.m_liveList; p; p = p->next) {
        live.push_back(p);
    }
    return live;
}

int FreeCount(const CKParticleEmitter& emitter) {
    int n = 0;
    for (const sSimParticle* p = emitter.m_freeList; p; p = p->next) {
        ++n;
    }
    return n;
}

// A system with the pull off and one emitter of the given burst, its simulation stepped by
// hand in milliseconds.
struct Rig {
    CKFxParticleSystem system;
    CKParticleEmitter emitter;
    Rig(std::uint32_t burstSize, float burstInterval, float lifetime, std::uint32_t limit) {
        system.m_pullOn = 0;
        system.m_particleLimit = limit;
        emitter.m_burstSize = burstSize;
        emitter.m_burstInterval = burstInterval;
        emitter.m_lifetime = lifetime;
        emitter.m_size = 2.0f;
        EXPECT_EQ(system.addEmitter(&emitter), S_OK);
    }
    KResult Step(float milliseconds) { return system.simulate(milliseconds / 1000.0f); }
};

} // namespace

TEST(CKFxParticleSystemTest, AnEmitterAtItsLimitWaitsForADeath) {
    Rig rig(10, 0.05f, 1.0f, 9);
    // The burst of 10 does not fit under the limit of 9. It is cut short, not refused as a whole.
    ASSERT_EQ(rig.Step(250), S_OK);
    EXPECT_EQ(rig.emitter.m_liveCount, 9u);
    EXPECT_EQ(rig.system.m_liveTotal, 9u);
    // These steps end at 1.0 s, when the particles born at 0.25 s are 0.75 s old, still short of
    // their lifetime of 1 s.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(rig.Step(250), S_OK);
        EXPECT_EQ(rig.emitter.m_liveCount, 9u);
    }
    EXPECT_EQ(FreeCount(rig.emitter), 0);
    // All nine reach their lifetime together; their places go to nine new ones, recycled.
    const sSimParticle* oldest = Live(rig.emitter).back();
    // At 1.25 s the age is 1.25 - 0.25 = 1.0. The deaths make room before this step's burst, so
    // the count reads 9 again and only the birth times tell the difference.
    ASSERT_EQ(rig.Step(250), S_OK);
    EXPECT_EQ(rig.emitter.m_liveCount, 9u);
    EXPECT_EQ(rig.system.m_liveTotal, 9u);
    EXPECT_EQ(FreeCount(rig.emitter), 0);
    bool recycled = false;
    for (const sSimParticle* p : Live(rig.emitter)) {
        recycled |= p == oldest;
        EXPECT_EQ(p->birthTime, 1.25f);
    }
    EXPECT_TRUE(recycled);
}

TEST(CKFxParticleSystemTest, BurstIntervalZeroAndBurstSizeZero) {
    // An interval of zero means one burst for each update in which time passes, not an endless run
    // of them.
    Rig every(1, 0.0f, 100.0f, 100);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(every.Step(10), S_OK);
    }
    EXPECT_EQ(every.emitter.m_liveCount, 5u);
    // No time passes: nothing is emitted.
    ASSERT_EQ(every.Step(0), S_OK);
    EXPECT_EQ(every.emitter.m_liveCount, 5u);

    Rig none(0, 0.05f, 100.0f, 100);
    ASSERT_EQ(none.Step(100), S_OK);
    EXPECT_EQ(none.emitter.m_liveCount, 0u);
    // An empty burst still moves the emission time on, so raising the burst size later does not
    // release a backlog.
    EXPECT_FLOAT_EQ(none.emitter.m_lastEmissionTime, 0.1f);
    EXPECT_EQ(none.emitter.m_freeList, nullptr);
}

TEST(CKFxParticleSystemTest, AParticleDiesWhenItsAgeEqualsItsLifetime) {
    // Steps of 0.25 s are exact in binary, so the age reaches the lifetime without rounding and
    // the comparisons can be exact.
    Rig rig(1, 0.0f, 0.5f, 1);
    ASSERT_EQ(rig.Step(250), S_OK); // born at 0.25
    ASSERT_EQ(rig.emitter.m_liveCount, 1u);
    const sSimParticle* particle = rig.emitter.m_liveList;
    ASSERT_EQ(rig.Step(250), S_OK); // age 0.25
    EXPECT_EQ(rig.emitter.m_liveList, particle);
    EXPECT_EQ(particle->birthTime, 0.25f);
    ASSERT_EQ(rig.Step(250), S_OK); // age 0.5: dies, and the same particle is born again
    EXPECT_EQ(rig.emitter.m_liveCount, 1u);
    EXPECT_EQ(rig.emitter.m_liveList, particle);
    EXPECT_EQ(particle->birthTime, 0.75f);
    EXPECT_EQ(rig.emitter.m_freeList, nullptr);

    // With no burst to replace it the system ends up empty and draws nothing.
    rig.emitter.m_burstSize = 0;
    // Born at 0.75 s, the particle is 0.5 s old at 1.25 s and dies. It moves to the free list and
    // is kept for later use, not deleted.
    ASSERT_EQ(rig.Step(500), S_OK);
    EXPECT_EQ(rig.emitter.m_liveCount, 0u);
    EXPECT_EQ(rig.system.m_liveTotal, 0u);
    EXPECT_EQ(rig.emitter.m_freeList, particle);
    EXPECT_EQ(rig.system.Render(nullptr), CKFxParticleSystem::kNothingToDraw);
}

TEST(CKFxParticleSystemTest, ColourTableSpreadsOverTheLife) {
    Rig rig(1, 0.0f, 1.0f, 1);
    *rig.emitter.appendColor() = {0.0f, 1.0f, 0.2f, 1.0f};
    *rig.emitter.appendColor() = {1.0f, 0.5f, 0.6f, 0.0f};
    ASSERT_EQ(rig.Step(250), S_OK);
    const sSimParticle* p = rig.emitter.m_liveList;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->color.g, 1.0f);    // born with the first entry
    ASSERT_EQ(rig.Step(500), S_OK); // half its life
    // The place in the table is age / lifetime x (entries - 1), here 0.5 x 1, midway between the
    // two entries: green (1.0 + 0.5) / 2 = 0.75 and blue (0.2 + 0.6) / 2 = 0.4.
    EXPECT_FLOAT_EQ(p->color.r, 0.5f);
    EXPECT_FLOAT_EQ(p->color.g, 0.75f);
    EXPECT_FLOAT_EQ(p->color.b, 0.4f);
    EXPECT_FLOAT_EQ(p->color.a, 0.5f);

    // Three entries: at three quarters of the life, halfway between the last two.
    Rig three(1, 0.0f, 1.0f, 1);
    *three.emitter.appendColor() = {0, 0, 0, 1};
    *three.emitter.appendColor() = {1, 0, 0, 1};
    *three.emitter.appendColor() = {1, 1, 0, 1};
    ASSERT_EQ(three.Step(250), S_OK);
    ASSERT_EQ(three.Step(750), S_OK);
    // 0.75 x 2 = 1.5, so the colour is halfway between entries 1 and 2: red is 1 in both, and
    // green is halfway from 0 to 1.
    EXPECT_FLOAT_EQ(three.emitter.m_liveList->color.r, 1.0f);
    EXPECT_FLOAT_EQ(three.emitter.m_liveList->color.g, 0.5f);

    // A new entry is opaque black; an empty table leaves the emitter colour.
    CKParticleEmitter fresh;
    const Platform::ColorValue* entry = fresh.appendColor();
    EXPECT_EQ(entry->r, 0.0f);
    EXPECT_EQ(entry->a, 1.0f);
    Rig plain(1, 0.0f, 1.0f, 1);
    plain.emitter.m_color = {0.35686275f, 0.65294117f, 0.9882353f, 1.0f};
    ASSERT_EQ(plain.Step(250), S_OK);
    ASSERT_EQ(plain.Step(500), S_OK);
    EXPECT_EQ(plain.emitter.m_liveList->color.b, 0.9882353f);
}

TEST(CKFxParticleSystemTest, SpinAlternatesWithinEachSystem) {
    Rig first(2, 0.0f, 10.0f, 2);
    first.system.m_seed = 12345;
    ASSERT_EQ(first.Step(250), S_OK);
    const std::vector<const sSimParticle*> live = Live(first.emitter);
    ASSERT_EQ(live.size(), 2u);
    // Newest first: k = 2 at the head.
    EXPECT_EQ(live[1]->spinDirection, 0); // the system's first turns backwards
    EXPECT_EQ(live[0]->spinDirection, 1);
    const std::uint32_t seed = 12346;
    EXPECT_EQ(live[1]->spinAngle, hashFloat(seed * 1 * 1));
    EXPECT_EQ(live[0]->spinAngle, hashFloat(seed * 1 * 2));
    const float before0 = live[0]->spinAngle, before1 = live[1]->spinAngle;
    ASSERT_EQ(first.Step(100), S_OK);
    EXPECT_FLOAT_EQ(live[0]->spinAngle, before0 + 0.1f);
    EXPECT_FLOAT_EQ(live[1]->spinAngle, before1 - 0.1f);

    // Another system's first turns backwards too, whatever the first one emitted: a particle's
    // turn is its place in its own system's sequence.
    Rig second(1, 0.0f, 10.0f, 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(second.Step(250), S_OK);
    }
    const std::vector<const sSimParticle*> turns = Live(second.emitter);
    ASSERT_EQ(turns.size(), 3u);
    EXPECT_EQ(turns[2]->spinDirection, 0);
    EXPECT_EQ(turns[1]->spinDirection, 1);
    EXPECT_EQ(turns[0]->spinDirection, 0);
}

TEST(CKFxParticleSystemTest, MotionAccelerationPullAndRandomSpeed) {
    CKFxParticleSystem system;
    system.m_seed = 7;
    system.m_particleLimit = 10;
    system.m_acceleration = {0.0f, -2.0f, 0.0f};
    system.m_targetVelocity = {4.0f, 0.0f, 0.0f};
    CKParticleEmitter quiet, random;
    for (CKParticleEmitter* e : {&quiet, &random}) {
        e->m_burstSize = 1;
        e->m_burstInterval = 1.0f;
        e->m_lifetime = 100.0f;
        e->m_initialVelocity = {0.0f, 1.0f, 0.0f};
        e->m_emissionPosition = {1.0f, 2.0f, 3.0f};
        ASSERT_EQ(system.addEmitter(e), S_OK);
    }
    random.m_burstInterval = 0.0f;
    random.m_randomSpeed = 3.0f;
    // 1.5 s: the bursts of this step use T = 1.
    ASSERT_EQ(system.simulate(1.5f), S_OK);
    const sSimParticle* q = quiet.m_liveList;
    const sSimParticle* r = random.m_liveList;
    ASSERT_NE(q, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(q->position.x, 1.0f);
    EXPECT_EQ(q->size, 0.0f);
    const sFloat3 u = hashUnitVector(8u * 2u * 1u * 1u);
    EXPECT_FLOAT_EQ(r->velocity.x, 3.0f * u.x);
    EXPECT_FLOAT_EQ(r->velocity.y, 1.0f + 3.0f * u.y);
    EXPECT_FLOAT_EQ(r->velocity.z, 3.0f * u.z);
    // One step of 0.25 s: acceleration first, then the pull, then the move.
    ASSERT_EQ(system.simulate(0.25f), S_OK);
    const float vy = (1.0f - 2.0f * 0.25f) * (1.0f - 0.25f);
    const float vx = 4.0f * 0.25f;
    EXPECT_FLOAT_EQ(q->velocity.x, vx);
    EXPECT_FLOAT_EQ(q->velocity.y, vy);
    EXPECT_FLOAT_EQ(q->position.x, 1.0f + vx * 0.25f);
    EXPECT_FLOAT_EQ(q->position.y, 2.0f + vy * 0.25f);
}

TEST(CKFxParticleSystemTest, PlanesBounceStickAndKill) {
    struct Case {
        std::int32_t response;
        float y, vy;
        bool alive;
    };
    // Born at y = 0.0005 moving down 1 unit a second: after 0.5 s it is 0.4995 behind the floor.
    const Case cases[] = {{kCollisionBounce, 0.0005f, 0.75f, true},
                          {kCollisionStick, 0.0005f, 0.0f, true},
                          {kCollisionKill, -0.4995f, -1.0f, false},
                          {7, -0.4995f, -1.0f, true}};
    for (const Case& c : cases) {
        Rig rig(1, 0.0f, 10.0f, 1);
        rig.emitter.m_emissionPosition = {0.0f, 0.0005f, 0.0f};
        rig.emitter.m_initialVelocity = {0.0f, -1.0f, 0.0f};
        ASSERT_EQ(rig.system.addCollisionPlane({0, 1, 0}, {0, 0, 0}, 0.75f, c.response), S_OK);
        ASSERT_EQ(rig.Step(100), S_OK);
        const sSimParticle* p = rig.emitter.m_liveList;
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(rig.Step(500), S_OK);
        // A killed particle is still in place after this update. Had it been freed before the
        // burst, it would have been born again at 0.0005.
        EXPECT_FLOAT_EQ(p->position.y, c.y) << c.response;
        EXPECT_FLOAT_EQ(p->velocity.y, c.vy) << c.response;
        // With bursts off a freed particle is not replaced in the same update, so the live count
        // shows whether it died.
        rig.emitter.m_burstSize = 0;
        ASSERT_EQ(rig.Step(10), S_OK);
        EXPECT_EQ(rig.emitter.m_liveCount, c.alive ? 1u : 0u) << c.response;
    }
    // Within the tolerance a particle is left alone.
    Rig near(1, 0.0f, 10.0f, 1);
    near.emitter.m_emissionPosition = {0.0f, 0.0f, 0.0f};
    near.emitter.m_initialVelocity = {0.0f, -0.001f, 0.0f};
    ASSERT_EQ(near.system.addCollisionPlane({0, 1, 0}, {0, 0, 0}, 1.0f, kCollisionStick), S_OK);
    ASSERT_EQ(near.Step(100), S_OK);
    ASSERT_EQ(near.Step(500), S_OK);
    // It ends 0.001 x 0.5 = 0.0005 behind the plane. A stick response would have set the speed to
    // 0, so the unchanged speed shows that the plane did not act.
    EXPECT_FLOAT_EQ(near.emitter.m_liveList->velocity.y, -0.001f);
}

TEST(CKFxParticleSystemTest, ReservedParticlesAreUsedFirst) {
    CKFxParticleSystem system;
    system.m_particleLimit = 9;
    CKParticleEmitter a, b;
    a.m_burstSize = b.m_burstSize = 1;
    a.m_lifetime = b.m_lifetime = 10.0f;
    ASSERT_EQ(system.addEmitter(&a), S_OK);
    ASSERT_EQ(system.addEmitter(&b), S_OK);
    ASSERT_EQ(system.reserveParticles(), S_OK);
    const sSimParticle* reserved = a.m_freeList;
    ASSERT_NE(reserved, nullptr);
    EXPECT_EQ(FreeCount(b), 1);
    EXPECT_EQ(reserved->color.a, 1.0f);
    ASSERT_EQ(system.simulate(0.1f), S_OK);
    EXPECT_EQ(a.m_liveList, reserved);
    EXPECT_EQ(a.m_freeList, nullptr);
    EXPECT_EQ(system.m_liveTotal, 2u);
}

TEST(CKFxParticleSystemTest, ComplexEmitterHandsOutItsPointsInTurn) {
    CKParticleEmitterComplex emitter;
    emitter.m_emissionPosition = {0.0f, 0.0f, 3.0f};
    // With no points in the list the emission position is used alone.
    EXPECT_EQ(emitter.getEmissionPosition().z, 3.0f);
    for (float x : {1.0f, 2.0f, 3.0f}) {
        emitter.m_points.Append({x, 0.0f, 0.0f});
    }
    // The index moves on before it is used, so the first call returns the second point and the
    // first point comes up only after wrapping. The points are added to the emission position,
    // which is why z stays 3.
    const float expected[] = {2, 3, 1, 2};
    for (float x : expected) {
        const Platform::Vector3 p = emitter.getEmissionPosition();
        EXPECT_EQ(p.x, x);
        EXPECT_EQ(p.z, 3.0f);
    }
    CKParticleEmitterComplex single;
    single.m_points.Append({5.0f, 0.0f, 0.0f});
    // With a single point the index wraps straight back to it.
    EXPECT_EQ(single.getEmissionPosition().x, 5.0f);
    EXPECT_EQ(single.getEmissionPosition().x, 5.0f);
}

TEST(CKFxParticleSystemTest, EitherSideMayBeDestroyedFirst) {
    // The emitter goes first (its owner is released before the system): the system forgets it.
    auto system = std::make_unique<CKFxParticleSystem>();
    system->m_particleLimit = 5;
    {
        CKParticleEmitter emitter;
        emitter.m_burstSize = 5;
        emitter.m_lifetime = 10.0f;
        ASSERT_EQ(system->addEmitter(&emitter), S_OK);
        ASSERT_EQ(system->Update(nullptr, 0, nullptr, nullptr, 0, 100.0f, 0), S_OK);
        EXPECT_EQ(system->m_liveTotal, 5u);
    }
    EXPECT_EQ(system->m_emitters.GetCount(), 0);
    EXPECT_EQ(system->m_liveTotal, 0u);
    ASSERT_EQ(system->Update(nullptr, 0, nullptr, nullptr, 0, 100.0f, 0), S_OK);

    // The system goes first: the emitter's lists are emptied and it can join another system.
    auto emitter = std::make_unique<CKParticleEmitter>();
    emitter->m_burstSize = 3;
    emitter->m_lifetime = 10.0f;
    ASSERT_EQ(system->addEmitter(emitter.get()), S_OK);
    CKFxParticleSystem other;
    EXPECT_EQ(other.addEmitter(emitter.get()), -1);
    ASSERT_EQ(system->Update(nullptr, 0, nullptr, nullptr, 0, 100.0f, 0), S_OK);
    system.reset();
    EXPECT_EQ(emitter->m_liveList, nullptr);
    EXPECT_EQ(emitter->m_liveCount, 0u);
    EXPECT_EQ(other.addEmitter(emitter.get()), S_OK);
}

// ---- The clock: fixed steps, whatever the frames, and any moment reached any way ----

namespace {

// Two complex emitters with birth points, motion, a plane, a colour table and random speed,
// lifetimes short enough that particles die and are born again: every part of the state moves.
struct ClockRig {
    CKFxParticleSystem system;
    CKParticleEmitterComplex emitters[2];
    ClockRig() {
        system.m_seed = 12345;
        system.m_particleLimit = 6;
        system.m_acceleration = {0.0f, -1.0f, 0.0f};
        system.m_targetVelocity = {0.5f, 0.0f, 0.0f};
        EXPECT_EQ(system.addCollisionPlane({0, 1, 0}, {0, -0.3f, 0}, 0.5f, kCollisionBounce), S_OK);
        for (int e = 0; e < 2; ++e) {
            CKParticleEmitterComplex& emitter = emitters[e];
            emitter.m_burstSize = 2;
            emitter.m_burstInterval = 0.05f;
            emitter.m_lifetime = 0.7f + 0.2f * static_cast<float>(e);
            emitter.m_size = 1.0f;
            emitter.m_randomSpeed = 1.5f;
            emitter.m_initialVelocity = {0.0f, 1.0f, 0.0f};
            *emitter.appendColor() = {1, 0, 0, 1};
            *emitter.appendColor() = {0, 0, 1, 0};
            for (float x : {0.0f, 1.0f, 2.0f}) {
                emitter.m_points.Append({x, 0.0f, static_cast<float>(e)});
            }
            EXPECT_EQ(system.addEmitter(&emitter), S_OK);
        }
    }
    // A frame at `seconds` of the clock, as the demo gives it.
    void FrameAt(double seconds) {
        system.SetActiveTime(seconds);
        ASSERT_EQ(system.Update(nullptr, 0, nullptr, nullptr, 0, 16.0f, 0), S_OK);
    }
    // Frames at i / rate up to `seconds`.
    void PlayTo(double seconds, int rate) {
        for (int i = 0; i <= static_cast<int>(std::lround(seconds * rate)); ++i) {
            FrameAt(static_cast<double>(i) / rate);
        }
    }
    // Everything the next frames depend on: the emitters' clocks and cursors and every live
    // particle, in drawing order.
    std::vector<float> State() const {
        std::vector<float> state;
        for (const CKParticleEmitterComplex& e : emitters) {
            state.insert(state.end(),
                         {e.m_emitterTime, e.m_lastEmissionTime, static_cast<float>(e.m_cursor),
                          static_cast<float>(e.m_liveCount)});
            for (const sSimParticle* p : Live(e)) {
                state.insert(state.end(),
                             {p->position.x, p->position.y, p->position.z, p->velocity.x,
                              p->velocity.y, p->velocity.z, p->birthTime, p->size, p->color.r,
                              p->color.g, p->color.b, p->color.a, p->spinAngle,
                              static_cast<float>(p->spinDirection)});
            }
        }
        return state;
    }
    std::vector<const sSimParticle*> Allocated() const {
        std::vector<const sSimParticle*> all;
        for (const CKParticleEmitterComplex& e : emitters) {
            for (const sSimParticle* p : {e.m_liveList, e.m_freeList}) {
                for (; p; p = p->next) {
                    all.push_back(p);
                }
            }
        }
        std::sort(all.begin(), all.end());
        return all;
    }
};

} // namespace

TEST(CKFxParticleSystemTest, EveryFrameRateAndEveryWayToAMomentGiveTheSameParticles) {
    ClockRig at60;
    at60.PlayTo(2.5, 60);
    EXPECT_EQ(at60.system.StepsRun(), 300);
    const std::vector<float> expected = at60.State();
    EXPECT_GT(expected.size(), 8u + 6u * 14u);

    struct Way {
        const char* name;
        std::function<void(ClockRig&)> reach;
    };
    const Way ways[] = {
        {"30 frames/s", [](ClockRig& r) { r.PlayTo(2.5, 30); }},
        {"144 Hz", [](ClockRig& r) { r.PlayTo(2.5, 144); }},
        {"straight there", [](ClockRig& r) { r.FrameAt(2.5); }},
        {"from 1 s",
         [](ClockRig& r) {
             r.FrameAt(1.0);
             r.FrameAt(2.5);
         }},
        {"back from 4 s",
         [](ClockRig& r) {
             r.PlayTo(4.0, 60);
             r.FrameAt(2.5);
         }},
        // Without a clock from its owner the system sums the frame times, carrying what is left
        // of a step: 10 ms frames make one step each and a second one every fifth frame.
        {"250 frames of 10 ms",
         [](ClockRig& r) {
             for (int i = 0; i < 250; ++i) {
                 ASSERT_EQ(r.system.Update(nullptr, 0, nullptr, nullptr, 0, 10.0f, 0), S_OK);
             }
         }},
    };
    for (const Way& way : ways) {
        ClockRig rig;
        way.reach(rig);
        EXPECT_EQ(rig.system.StepsRun(), 300) << way.name;
        EXPECT_EQ(rig.State(), expected) << way.name;
    }
}

TEST(CKFxParticleSystemTest, GoingBackStartsAgainFromTheStartWithTheParticlesItHas) {
    ClockRig rig;
    rig.PlayTo(3.0, 60);
    const std::vector<const sSimParticle*> before = rig.Allocated();
    rig.FrameAt(1.0);
    ClockRig fresh;
    fresh.FrameAt(1.0);
    EXPECT_EQ(rig.State(), fresh.State());
    EXPECT_EQ(rig.system.StepsRun(), 120);
    // Every particle it holds now it held before: starting again allocates nothing.
    const std::vector<const sSimParticle*> after = rig.Allocated();
    EXPECT_TRUE(std::includes(before.begin(), before.end(), after.begin(), after.end()));
    // The clock's start shows nothing, and a clock that is no time stays there.
    rig.FrameAt(0.0);
    EXPECT_EQ(rig.system.m_liveTotal, 0u);
    EXPECT_EQ(rig.system.StepsRun(), 0);
    for (double bad : {-1.0, std::nan("")}) {
        rig.FrameAt(bad);
        EXPECT_EQ(rig.system.StepsRun(), 0) << bad;
    }
}

// ---- Quads and frames on the headless device ----

#include "FxRenderDevice.h"

TEST(CKFxParticleSystemTest, QuadsFaceTheCameraSpinAndCarryTheColour) {
    ASSERT_FX_DEVICE();
    const Platform::Matrix view =
        Platform::MatrixLookAtLH({3.0f, 2.0f, -4.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    FxRender::Frame frame(view);
    CKFxParticleSystem system;
    system.m_particleLimit = 3;
    system.m_pullOn = 0;
    system.m_seed = 99;
    ASSERT_EQ(system.Init(frame.window.get()), S_OK);
    CKParticleEmitterComplex emitter;
    emitter.m_burstSize = 3;
    emitter.m_lifetime = 10.0f;
    emitter.m_size = 2.0f;
    emitter.m_color = {1.0f, 0.5f, 0.0f, 1.0f};
    for (float x : {0.0f, 1.0f, 2.0f}) {
        emitter.m_points.Append({x, -x, 0.5f * x});
    }
    ASSERT_EQ(system.addEmitter(&emitter), S_OK);
    ASSERT_EQ(system.Update(frame.window.get(), 0, nullptr, nullptr, 0, 100.0f, 0), S_OK);
    ASSERT_EQ(system.m_liveTotal, 3u);

    const auto* vertices =
        reinterpret_cast<const CKFxParticleSystem::sParticle_t*>(system.m_vertexBuffer->m_data);
    const auto* indices = reinterpret_cast<const std::uint32_t*>(system.m_indexBuffer->m_data);
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(system.m_indexBuffer->Segment(0).primitiveCount, 6);
    EXPECT_TRUE(system.m_vertexBuffer->m_changed);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    std::uint32_t b = 0;
    for (const sSimParticle* p = emitter.m_liveList; p; p = p->next, b += 4) {
        const float c = std::cos(p->spinAngle), s = std::sin(p->spinAngle);
        for (int i = 0; i < 4; ++i) {
            const CKFxParticleSystem::sParticle_t& v = vertices[b + i];
            // Back in view space the corner is the turned corner in the view plane.
            const Platform::Vector3 offset = Platform::Vec3TransformNormal(
                {v.x - p->position.x, v.y - p->position.y, v.z - p->position.z}, view);
            const float x = corners[i][0], y = corners[i][1];
            EXPECT_NEAR(offset.x, x * c + y * s, 1e-5f) << b << "/" << i;
            EXPECT_NEAR(offset.y, -x * s + y * c, 1e-5f) << b << "/" << i;
            EXPECT_NEAR(offset.z, 0.0f, 1e-5f) << b << "/" << i;
            EXPECT_EQ(v.color, 0xFFFF7F00u);
            EXPECT_EQ(v.u, uv[i][0]);
            EXPECT_EQ(v.v, uv[i][1]);
        }
        const std::uint32_t expected[6] = {b, b + 3, b + 2, b, b + 1, b + 3};
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(indices[b / 4 * 6 + k], expected[k]);
        }
    }
    EXPECT_EQ(b, 12u);
    // Born at points 1, 2 and 0 in turn; newest first.
    EXPECT_EQ(emitter.m_liveList->position.x, 0.0f);
    EXPECT_EQ(emitter.m_liveList->next->position.x, 2.0f);
    EXPECT_EQ(emitter.m_liveList->next->next->position.x, 1.0f);

    frame.Begin(0xFF000000);
    EXPECT_EQ(system.Render(frame.window.get()), S_OK);
    frame.End();
    // Lost and reset: the memory copies come back.
    EXPECT_EQ(system.OnLostDevice(), S_OK);
    EXPECT_EQ(system.m_vertexBuffer->m_deviceBuffer, nullptr);
    EXPECT_EQ(system.OnResetDevice(frame.window.get()), S_OK);
    EXPECT_NE(system.m_vertexBuffer->m_deviceBuffer, nullptr);
}
