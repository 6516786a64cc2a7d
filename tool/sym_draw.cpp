// The tool's wireframe in the view along Z, where X reads U and Y reads V: the symmetry line,
// the outlines of the collected polygons and a circle round the marked handle.
#include "sym_tool.h"

namespace {

constexpr int kViewAlongZ = 2;
constexpr float kLineDepth = -0.01f;
constexpr float kLineStart = -0.2f;
constexpr float kLineEnd = 1.2f;
constexpr double kMarkRadius = 0.5;
constexpr int kMarkFlag = 101;

void DrawSymmetryLine(const SymToolInstance *tool, LWWireDrawAccess *access) {
    const int a = tool->symAxis;
    const int b = 1 - a;
    float p[3];
    p[a] = static_cast<float>(a == 0 ? tool->centerU : tool->centerV);
    p[b] = kLineStart;
    p[2] = kLineDepth;
    access->moveTo(access->data, p, 1);
    p[b] = kLineEnd;
    access->lineTo(access->data, p, 0);
}

void DrawOutlines(const SymToolInstance *tool, LWWireDrawAccess *access) {
    const SymCollection &collection = tool->collection;
    int32_t first = 0;
    for (int32_t k = 0; k < collection.polygonCount; ++k) {
        const int32_t n = collection.polyCornerCounts[k];
        // A polygon without corners has no outline; the next one starts at the same corner.
        if (n > 0) {
            const SymCorner *corners = collection.corners.get() + first;
            // The drawing takes three coordinates; the corners keep two, the third is 0.
            float start[3] = {corners[0].position[0], corners[0].position[1], 0.0f};
            access->moveTo(access->data, start, 0);
            for (int32_t j = 1; j < n; ++j) {
                float p[3] = {corners[j].position[0], corners[j].position[1], 0.0f};
                access->lineTo(access->data, p, 0);
            }
            access->lineTo(access->data, start, 0);
        }
        first += n;
    }
}

void DrawMark(const SymToolInstance *tool, LWWireDrawAccess *access) {
    if (tool->markedHandle < 0) return;
    const SymHandle &marked = tool->collection.handles[tool->markedHandle];
    const float p[3] = {marked.u, marked.v, kLineDepth};
    access->moveTo(access->data, p, 0);
    access->circle(access->data, kMarkRadius, kMarkFlag);
}

} // namespace

void SymToolDraw(LWInstance instance, LWWireDrawAccess *access) {
    const auto *tool = static_cast<const SymToolInstance *>(instance);
    if (!tool->collection.collected || access->axis != kViewAlongZ) return;
    DrawSymmetryLine(tool, access);
    DrawOutlines(tool, access);
    DrawMark(tool, access);
}
