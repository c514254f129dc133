/*
 * Builds a solid mesh from a string: glyph outlines are flattened to polygons in ems, triangulated
 * into a front and a back face, and joined by walls. A glyph with contours goes through the GLU
 * tessellator twice, first to get the outline of their union, then to fill it. The same cleaned
 * loops feed faces and walls, which lets their edges match. Create keeps the vertices and indices
 * in memory, and Upload copies them into device buffers; SetColor and DrawSubset call it again
 * when colours change or a buffer is no longer valid.
 */
#include "Platform/Text/TextMesh.h"

#include "Generic/Utf8.h"
#include "Platform/GL/Device.h"
#include "Platform/GL/DeviceConstants.h"
#include "Platform/GL/IndexBuffer.h"
#include "Platform/GL/VertexBuffer.h"
#include "Platform/Text/FontFace.h"

#include FT_OUTLINE_H
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <new>
#include <string_view>

namespace Platform {
namespace {

// Double precision is kept through all the geometry; coordinates become floats only when vertices
// are written.
struct Point {
    double x, y;
};

// A point in the middle of a straight run would make the tessellator join the run's ends
// across it, leaving the face and the wall meeting at a T; such points (and back-tracking
// spikes) go.
void RemoveStraightCorners(std::vector<Point>& c) {
    // Removing a point can bring points already passed into line, so passes repeat until one
    // removes nothing. A loop may end with fewer than three points, so callers check its size
    // afterwards.
    bool removed = true;
    while (removed && c.size() >= 3) {
        removed = false;
        for (std::size_t i = 0; i < c.size() && c.size() >= 3; ++i) {
            const Point& a = c[(i + c.size() - 1) % c.size()];
            const Point& b = c[i];
            const Point& d = c[(i + 1) % c.size()];
            const double cross = (b.x - a.x) * (d.y - b.y) - (b.y - a.y) * (d.x - b.x);
            const double scale =
                std::hypot(b.x - a.x, b.y - a.y) * std::hypot(d.x - b.x, d.y - b.y);
            // The cross product is both edge lengths times the sine of the turn, so this tests the
            // angle whatever the size. For (0,0), (1,0), (2,0) it is 0 and the middle point goes;
            // with (2,1) as the last point it is 1 and the point stays. A repeated point makes
            // both sides 0 and goes too.
            if (std::fabs(cross) <= 1e-9 * scale) {
                c.erase(c.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
                // The same slot now holds the next point. At 0 the unsigned index wraps, and the
                // loop's increment brings it back to 0.
                --i;
            }
        }
    }
}

// Flattens one glyph outline (font units) into closed polygons in ems.
class OutlineFlattener {
public:
    // The scale turns font units into ems; the offset (the pen position) and the tolerance (the
    // gap aimed at between curve and chord) are already in ems.
    OutlineFlattener(double scale, double offsetX, double tolerance)
        : m_scale(scale), m_offsetX(offsetX), m_tolerance(tolerance) {}

    bool Flatten(FT_Outline* outline) {
        FT_Outline_Funcs funcs{};
        funcs.move_to = &MoveTo;
        funcs.line_to = &LineTo;
        funcs.conic_to = &ConicTo;
        funcs.cubic_to = &CubicTo;
        const bool ok = FT_Outline_Decompose(outline, &funcs, this) == 0;
        // MoveTo closes the contour before it, so the last one has to be closed here.
        Close();
        return ok;
    }

    std::vector<std::vector<Point>> contours;

private:
    Point ToEm(const FT_Vector* v) const {
        return Point{static_cast<double>(v->x) * m_scale + m_offsetX,
                     static_cast<double>(v->y) * m_scale};
    }
    void Add(Point p) {
        std::vector<Point>& c = m_current;
        if (!c.empty() && c.back().x == p.x && c.back().y == p.y) {
            return;
        }
        c.push_back(p);
    }
    void Close() {
        std::vector<Point>& c = m_current;
        // Contours close implicitly from the last point to the first, so a final point back at the
        // start is dropped: a square given as five points keeps four.
        while (c.size() > 1 && c.back().x == c.front().x && c.back().y == c.front().y) {
            c.pop_back();
        }
        RemoveStraightCorners(c);
        if (c.size() >= 3) {
            contours.push_back(c);
        }
        c.clear();
    }
    // Subdivides until the control points lie within the tolerance of the chord.
    void Quadratic(Point a, Point b, Point c, int depth) {
        const double dx = c.x - a.x, dy = c.y - a.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        // Distance of the control point from the line through the ends. When the ends coincide
        // there is no line, and the distance to that point is used.
        const double distance = length > 0 ? std::fabs((b.x - a.x) * dy - (b.y - a.y) * dx) / length
                                           : std::hypot(b.x - a.x, b.y - a.y);
        // The curve lies within half the control point's distance from the chord.
        if (depth >= 12 || distance * 0.5 <= m_tolerance) {
            // Only the end is added, since the start is already in the contour. The depth limit
            // caps one curve at 4096 edges.
            Add(c);
            return;
        }
        // Splits the curve at its middle. With a=(0,0), b=(0.5,0.1), c=(1,0) it strays 0.05 from
        // the chord; a tolerance of 0.02 splits it at m=(0.5,0.05), and each half then strays
        // about 0.012, so two edges result.
        const Point ab{(a.x + b.x) / 2, (a.y + b.y) / 2};
        const Point bc{(b.x + c.x) / 2, (b.y + c.y) / 2};
        const Point m{(ab.x + bc.x) / 2, (ab.y + bc.y) / 2};
        Quadratic(a, ab, m, depth + 1);
        Quadratic(m, bc, c, depth + 1);
    }
    void Cubic(Point a, Point b, Point c, Point d, int depth) {
        const double dx = d.x - a.x, dy = d.y - a.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        auto off = [&](Point p) {
            return length > 0 ? std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / length
                              : std::hypot(p.x - a.x, p.y - a.y);
        };
        // The weights of the two inner control points add up to 3t(1-t), at most 0.75, so the
        // curve strays no farther than that share of the larger distance.
        if (depth >= 12 || std::max(off(b), off(c)) * 0.75 <= m_tolerance) {
            Add(d);
            return;
        }
        const Point ab{(a.x + b.x) / 2, (a.y + b.y) / 2};
        const Point bc{(b.x + c.x) / 2, (b.y + c.y) / 2};
        const Point cd{(c.x + d.x) / 2, (c.y + d.y) / 2};
        const Point abc{(ab.x + bc.x) / 2, (ab.y + bc.y) / 2};
        const Point bcd{(bc.x + cd.x) / 2, (bc.y + cd.y) / 2};
        const Point m{(abc.x + bcd.x) / 2, (abc.y + bcd.y) / 2};
        Cubic(a, ab, abc, m, depth + 1);
        Cubic(m, bcd, cd, d, depth + 1);
    }

    static int MoveTo(const FT_Vector* to, void* user) {
        auto* self = static_cast<OutlineFlattener*>(user);
        self->Close();
        self->Add(self->ToEm(to));
        return 0;
    }
    static int LineTo(const FT_Vector* to, void* user) {
        auto* self = static_cast<OutlineFlattener*>(user);
        self->Add(self->ToEm(to));
        return 0;
    }
    static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
        auto* self = static_cast<OutlineFlattener*>(user);
        // A curve needs a start point. The nonzero return stops FT_Outline_Decompose, and Flatten
        // then returns false.
        if (self->m_current.empty()) {
            return 1;
        }
        // The last point is passed by value, so it survives Add growing the vector it came from.
        self->Quadratic(self->m_current.back(), self->ToEm(control), self->ToEm(to), 0);
        return 0;
    }
    static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* self = static_cast<OutlineFlattener*>(user);
        if (self->m_current.empty()) {
            return 1;
        }
        self->Cubic(self->m_current.back(), self->ToEm(c1), self->ToEm(c2), self->ToEm(to), 0);
        return 0;
    }

    double m_scale;
    double m_offsetX;
    double m_tolerance;
    std::vector<Point> m_current;
};

// Collects the triangles of the GLU tessellator as indices into a growing point list.
struct Tessellation {
    std::deque<std::array<double, 3>> coordinates; // stable addresses for the tessellator
    // Triangle corners, or with boundaryOnly the corners of each loop.
    std::vector<std::uint32_t> triangles;
    // Where each loop begins in triangles, filled only in boundary mode; a loop ends where the
    // next begins or at the end of the list.
    std::vector<std::size_t> loopStarts;
    bool boundaryOnly = false;
    // Set by OnError, as the callbacks have no return value to report through.
    bool failed = false;
};

// In boundary mode GLU begins one primitive per loop, so the current length of the corner list is
// that loop's start.
void APIENTRY OnBegin(GLenum, void* user) {
    auto* t = static_cast<Tessellation*>(user);
    if (t->boundaryOnly) {
        t->loopStarts.push_back(t->triangles.size());
    }
}
// Registered although empty: with an edge-flag callback GLU emits no fans or strips, so the
// corners that OnVertex stores group in threes.
void APIENTRY OnEdgeFlag(GLboolean, void*) {} // asks for plain triangles
void APIENTRY OnVertex(void* vertex, void* user) {
    auto* t = static_cast<Tessellation*>(user);
    // The pointer carries an index into coordinates, not an address; Tessellate and OnCombine both
    // encode it that way.
    t->triangles.push_back(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(vertex)));
}
// GLU calls this where edges cross or points merge. The new point is appended, so earlier indices
// stay valid, and its own index is handed back as the vertex data.
void APIENTRY OnCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* user) {
    auto* t = static_cast<Tessellation*>(user);
    t->coordinates.push_back({coords[0], coords[1], 0.0});
    *out = reinterpret_cast<void*>(static_cast<std::uintptr_t>(t->coordinates.size() - 1));
}
void APIENTRY OnError(GLenum, void* user) {
    static_cast<Tessellation*>(user)->failed = true;
}

// The tessellator may join three corners that lie on one line (a stem with a notch beside it):
// such slivers have no area, and the triangles beside them meet the line's corners in a T, so the
// faces would not close against the walls. Slivers go; a triangle whose edge passes through a
// corner is split there.
void MendCaps(const Tessellation& t, std::vector<std::uint32_t>& triangles) {
    auto at = [&](std::uint32_t i) { return Point{t.coordinates[i][0], t.coordinates[i][1]}; };
    auto cross = [](Point a, Point b, Point c) {
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    };
    // Triangles still to be checked. The halves of a split come back here, so one with a further
    // corner on an edge is split again.
    std::vector<std::array<std::uint32_t, 3>> work;
    for (std::size_t i = 0; i + 2 < t.triangles.size(); i += 3) {
        work.push_back({t.triangles[i], t.triangles[i + 1], t.triangles[i + 2]});
    }
    // The corners that triangles really use, each once; sorting brings duplicates together for
    // unique.
    std::vector<std::uint32_t> used(t.triangles.begin(), t.triangles.end());
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    triangles.clear();
    std::size_t guard = 0;
    // The counter bounds the work, so the loop ends whatever the geometry.
    while (!work.empty() && ++guard < 100000) {
        const std::array<std::uint32_t, 3> tri = work.back();
        work.pop_back();
        const Point a = at(tri[0]), b = at(tri[1]), c = at(tri[2]);
        const double size =
            std::max({std::hypot(b.x - a.x, b.y - a.y), std::hypot(c.x - b.x, c.y - b.y),
                      std::hypot(a.x - c.x, a.y - c.y)});
        // The cross product is twice the area; set against the longest edge squared it measures
        // thinness independently of size.
        if (std::fabs(cross(a, b, c)) <= 1e-9 * size * size) {
            continue;
        }
        bool split = false;
        for (int e = 0; e < 3 && !split; ++e) {
            // Edge i to j with k opposite. A corner p on the edge gives i-p-k and p-j-k, which
            // share the new edge p to k and keep the winding.
            const std::uint32_t i = tri[e], j = tri[(e + 1) % 3], k = tri[(e + 2) % 3];
            const Point pi = at(i), pj = at(j);
            const double length2 = (pj.x - pi.x) * (pj.x - pi.x) + (pj.y - pi.y) * (pj.y - pi.y);
            for (std::uint32_t p : used) {
                if (p == i || p == j || p == k) {
                    continue;
                }
                const Point pp = at(p);
                // Position along the edge as a fraction, 0 at pi and 1 at pj. On the edge (0,0) to
                // (4,0) a corner at (1,0) gives 4/16 = 0.25 with a cross product of 0, so it
                // splits; one that coincides with an end does not.
                const double along =
                    ((pp.x - pi.x) * (pj.x - pi.x) + (pp.y - pi.y) * (pj.y - pi.y)) / length2;
                if (along > 1e-9 && along < 1 - 1e-9 &&
                    std::fabs(cross(pi, pj, pp)) <= 1e-9 * length2) {
                    work.push_back({i, p, k});
                    work.push_back({p, j, k});
                    split = true;
                    break;
                }
            }
        }
        if (!split) {
            triangles.insert(triangles.end(), tri.begin(), tri.end());
        }
    }
}

struct TessDeleter {
    void operator()(GLUtesselator* tess) const { gluDeleteTess(tess); }
};

// Expects an empty out, because the indices handed to GLU count from the start of its coordinates.
bool Tessellate(const std::vector<std::vector<Point>>& contours, bool evenOdd, bool boundaryOnly,
                Tessellation& out) {
    out.boundaryOnly = boundaryOnly;
    std::unique_ptr<GLUtesselator, TessDeleter> tess(gluNewTess());
    if (!tess) {
        return false;
    }
    using Callback = void(APIENTRY*)();
    gluTessCallback(tess.get(), GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&OnBegin));
    gluTessCallback(tess.get(), GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&OnEdgeFlag));
    gluTessCallback(tess.get(), GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&OnVertex));
    gluTessCallback(tess.get(), GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&OnCombine));
    gluTessCallback(tess.get(), GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&OnError));
    gluTessProperty(tess.get(), GLU_TESS_WINDING_RULE,
                    evenOdd ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
    gluTessProperty(tess.get(), GLU_TESS_BOUNDARY_ONLY, boundaryOnly ? GL_TRUE : GL_FALSE);
    // The fixed normal sets the orientation: seen with y up, boundary loops run counter-clockwise
    // around filled areas and clockwise around holes, which the wall normals in Create depend on.
    gluTessNormal(tess.get(), 0, 0, 1);
    // Every input point is stored before the polygon begins, so the running count below equals its
    // index, and points from OnCombine follow after them.
    for (const auto& contour : contours) {
        for (const Point& p : contour) {
            out.coordinates.push_back({p.x, p.y, 0.0});
        }
    }
    gluTessBeginPolygon(tess.get(), &out);
    std::size_t next = 0;
    for (const auto& contour : contours) {
        gluTessBeginContour(tess.get());
        for (std::size_t i = 0; i < contour.size(); ++i, ++next) {
            gluTessVertex(tess.get(), out.coordinates[next].data(),
                          reinterpret_cast<void*>(static_cast<std::uintptr_t>(next)));
        }
        gluTessEndContour(tess.get());
    }
    gluTessEndPolygon(tess.get());
    return !out.failed && (boundaryOnly || out.triangles.size() % 3 == 0);
}

// Vertices are not shared: each triangle adds three of its own with one flat normal, so faces and
// walls meet in hard edges and the indices simply count up.
struct MeshBuilder {
    std::vector<TextMeshVertex> vertices;
    std::vector<std::uint32_t> indices;

    // Orders the corners so that the triangle faces along its normal: clockwise as seen from
    // that side in the left-handed frame, the winding the device draws as front-facing.
    void Triangle(const float (&a)[3], const float (&b)[3], const float (&c)[3],
                  const float (&n)[3]) {
        const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
        const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
        const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
        // A cross product pointing along the normal means the order is right; otherwise b and c
        // swap. (0,0,0), (1,0,0), (0,1,0) give (0,0,1): kept for the normal (0,0,1), swapped for
        // (0,0,-1).
        const bool flip = cx * n[0] + cy * n[1] + cz * n[2] < 0;
        const float(*corners[3])[3] = {&a, flip ? &c : &b, flip ? &b : &c};
        for (const float(*p)[3] : corners) {
            indices.push_back(static_cast<std::uint32_t>(vertices.size()));
            vertices.push_back(
                TextMeshVertex{(*p)[0], (*p)[1], (*p)[2], n[0], n[1], n[2], 0xFFFFFFFFu});
        }
    }
};

} // namespace

// The mesh is handed out only on success and is null otherwise. Text that yields no triangles,
// such as spaces alone, ends in E_FAIL.
KResult TextMesh::Create(Device& device, const FontDesc& desc, const char16_t* text,
                         float deviation, float extrusion, std::unique_ptr<TextMesh>& mesh) {
    mesh.reset();
    // The comparisons are written negated so that NaN is rejected as well.
    if (!text || !text[0] || !(deviation > 0.0f) || !std::isfinite(deviation) ||
        !(extrusion >= 0.0f) || !std::isfinite(extrusion)) {
        return E_INVALIDARG;
    }
    std::unique_ptr<FontFace> face;
    KResult result = FontFace::Open(desc, face);
    if (Failed(result)) {
        return result;
    }
    FT_Face ft = face->Get();
    // The fallback avoids a division by zero. With 2048 units to the em, an advance of 1024 moves
    // the pen by 0.5.
    const double scale = 1.0 / static_cast<double>(ft->units_per_EM ? ft->units_per_EM : 2048);
    MeshBuilder builder;
    double pen = 0.0;
    const float front = -extrusion;
    const std::u16string_view units(text);
    for (std::size_t index = 0; index < units.size();) {
        // The loop header has no increment; DecodeUtf16 has to move index on.
        const char32_t code = DecodeUtf16(units, index);
        // FT_LOAD_NO_SCALE leaves outline and advance in font units, as the scale expects. A
        // character that does not load as an outline is skipped without moving the pen.
        if (FT_Load_Char(ft, code, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) !=
                0 ||
            ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
            continue;
        }
        FT_Outline* outline = &ft->glyph->outline;
        OutlineFlattener flattener(scale, pen, deviation);
        // The flattener has already taken the old pen position. Advancing before the check for
        // empty contours lets a space leave its gap.
        pen += static_cast<double>(ft->glyph->advance.x) * scale;
        if (!flattener.Flatten(outline)) {
            return E_FAIL;
        }
        if (flattener.contours.empty()) {
            continue;
        }
        // Glyphs may be drawn with overlapping contours; the outline of their union is what
        // bounds the solid.
        Tessellation boundary;
        // First pass, under the fill rule the outline itself asks for; only the loops are wanted.
        if (!Tessellate(flattener.contours, (outline->flags & FT_OUTLINE_EVEN_ODD_FILL) != 0, true,
                        boundary)) {
            return E_FAIL;
        }
        std::vector<std::vector<Point>> loops;
        for (std::size_t l = 0; l < boundary.loopStarts.size(); ++l) {
            // With starts 0 and 4 and seven corners in all, the loops have four and three corners.
            const std::size_t end = l + 1 < boundary.loopStarts.size() ? boundary.loopStarts[l + 1]
                                                                       : boundary.triangles.size();
            std::vector<Point> loop;
            for (std::size_t k = boundary.loopStarts[l]; k < end; ++k) {
                const auto& c = boundary.coordinates[boundary.triangles[k]];
                loop.push_back(Point{c[0], c[1]});
            }
            // The union can leave points on straight runs again, and they must go before faces and
            // walls are built from the loop.
            RemoveStraightCorners(loop);
            if (loop.size() >= 3) {
                loops.push_back(std::move(loop));
            }
        }
        Tessellation tessellation;
        // Second pass, filling the loops. The nonzero rule suits their directions: inside a hole
        // the windings add up to 1 - 1 = 0, so it stays empty. A glyph that fails here is left
        // out, though the pen has moved past it.
        if (loops.empty() || !Tessellate(loops, false, false, tessellation)) {
            continue;
        }
        std::vector<std::uint32_t> caps;
        MendCaps(tessellation, caps);
        // The two faces.
        const float back[3] = {0, 0, 1};
        const float toward[3] = {0, 0, -1};
        for (std::size_t t = 0; t + 2 < caps.size(); t += 3) {
            // Side 0 is the back face at z = 0, side 1 the front at z = -extrusion. They share
            // corners, and Triangle gives each its winding.
            float p[2][3][3];
            for (int k = 0; k < 3; ++k) {
                const auto& c = tessellation.coordinates[caps[t + k]];
                for (int side = 0; side < 2; ++side) {
                    p[side][k][0] = static_cast<float>(c[0]);
                    p[side][k][1] = static_cast<float>(c[1]);
                    p[side][k][2] = side == 0 ? 0.0f : front;
                }
            }
            builder.Triangle(p[0][0], p[0][1], p[0][2], back);
            builder.Triangle(p[1][0], p[1][1], p[1][2], toward);
        }
        // The walls, each edge's normal pointing away from the filled side.
        // The union's outer loops run counter-clockwise (y up), its holes clockwise: the solid
        // is on the left of each edge.
        for (const auto& contour : loops) {
            for (std::size_t k = 0; k < contour.size(); ++k) {
                const Point& a = contour[k];
                const Point& b = contour[(k + 1) % contour.size()];
                const double dx = b.x - a.x, dy = b.y - a.y;
                const double length = std::sqrt(dx * dx + dy * dy);
                if (!(length > 0)) {
                    continue;
                }
                // The edge direction turned a quarter clockwise, away from the solid on its left:
                // a bottom edge from (0,0) to (1,0) gets the normal (0,-1).
                const float n[3] = {static_cast<float>(dy / length),
                                    static_cast<float>(-dx / length), 0.0f};
                const float a0[3] = {static_cast<float>(a.x), static_cast<float>(a.y), 0.0f};
                const float b0[3] = {static_cast<float>(b.x), static_cast<float>(b.y), 0.0f};
                const float a1[3] = {a0[0], a0[1], front};
                const float b1[3] = {b0[0], b0[1], front};
                // The wall is a rectangle cut along the diagonal from a0 to b1.
                builder.Triangle(a0, b0, b1, n);
                builder.Triangle(a0, b1, a1, n);
            }
        }
    }
    if (builder.indices.empty()) {
        return E_FAIL;
    }
    std::unique_ptr<TextMesh> made(new (std::nothrow) TextMesh(device));
    if (!made) {
        return E_OUTOFMEMORY;
    }
    made->m_vertices = std::move(builder.vertices);
    made->m_indices = std::move(builder.indices);
    result = made->Upload();
    if (Failed(result)) {
        return result;
    }
    mesh = std::move(made);
    return S_OK;
}

TextMesh::~TextMesh() = default;

// Creates whichever buffer is missing or invalid, then refills the vertices every time because
// SetColor changes them. Indices are written only into a new index buffer, as a recolouring leaves
// them alone.
KResult TextMesh::Upload() {
    const std::uint32_t vertexBytes =
        static_cast<std::uint32_t>(m_vertices.size() * sizeof(TextMeshVertex));
    const std::uint32_t indexBytes = static_cast<std::uint32_t>(m_indices.size() * 4);
    KResult result = S_OK;
    if (!m_vertexBuffer || !m_vertexBuffer->IsValid()) {
        result = m_device->CreateVertexBuffer(
            vertexBytes, Usage::WriteOnly, TextMeshVertex::kFormat, Pool::Managed, m_vertexBuffer);
        if (Failed(result)) {
            return result;
        }
    }
    if (!m_indexBuffer || !m_indexBuffer->IsValid()) {
        result = m_device->CreateIndexBuffer(indexBytes, Usage::WriteOnly, Format::Index32,
                                             Pool::Managed, m_indexBuffer);
        if (Failed(result)) {
            return result;
        }
        void* data = nullptr;
        result = m_indexBuffer->Lock(0, 0, &data, 0);
        if (Failed(result)) {
            return result;
        }
        std::memcpy(data, m_indices.data(), indexBytes);
        m_indexBuffer->Unlock();
    }
    void* data = nullptr;
    result = m_vertexBuffer->Lock(0, 0, &data, 0);
    if (Failed(result)) {
        return result;
    }
    std::memcpy(data, m_vertices.data(), vertexBytes);
    return m_vertexBuffer->Unlock();
}

KResult TextMesh::SetColor(std::uint32_t color) {
    // Colour is stored per vertex, so the copy in memory is changed first; buffers recreated later
    // then keep the colour.
    for (TextMeshVertex& vertex : m_vertices) {
        vertex.color = color;
    }
    return Upload();
}

KResult TextMesh::DrawSubset(std::uint32_t subset) {
    // The whole mesh is subset 0; other numbers draw nothing and still succeed.
    if (subset != 0) {
        return S_OK;
    }
    // Buffers that are gone are rebuilt from the copies in memory before drawing.
    if (!m_vertexBuffer || !m_vertexBuffer->IsValid() || !m_indexBuffer ||
        !m_indexBuffer->IsValid()) {
        const KResult result = Upload();
        if (Failed(result)) {
            return result;
        }
    }
    // The bindings made here stay set on the device after the draw.
    m_device->SetVertexDeclaration(nullptr);
    m_device->SetFVF(TextMeshVertex::kFormat);
    m_device->SetStreamSource(0, m_vertexBuffer, 0, sizeof(TextMeshVertex));
    m_device->SetIndices(m_indexBuffer);
    return m_device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, GetVertexCount(), 0,
                                          GetFaceCount());
}

} // namespace Platform
