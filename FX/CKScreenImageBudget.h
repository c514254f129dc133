#pragma once
// How many screen images the image overlays of one owner may hold at once. Each is a texture of
// the picture's size (3.7 MB at 1280 x 720), and an owner whose scenes show several overlays at a
// time has a memory limit to keep; an overlay that finds none left draws from its image, the same
// picture at the cost of filtering between two of its levels. The owner (the demo) holds one for
// all of its overlays, so that which overlay has one follows from the frames drawn alone.
#include <cstdint>

class CKScreenImageBudget {
public:
    explicit CKScreenImageBudget(std::int32_t most) : m_most(most < 0 ? 0 : most) {}
    CKScreenImageBudget(const CKScreenImageBudget&) = delete;
    CKScreenImageBudget& operator=(const CKScreenImageBudget&) = delete;

    // One screen image more is held: true while fewer than the most are, else false and nothing
    // is counted.
    bool Take();
    // One screen image taken before is let go of; one too many is ignored.
    void Give();
    std::int32_t Held() const { return m_held; }
    std::int32_t Most() const { return m_most; }

private:
    std::int32_t m_most;
    std::int32_t m_held = 0;
};
