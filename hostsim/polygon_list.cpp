/*
 * Streams a polygon list as nested braces, a polygon without corners as {}: {{0, 1, 2}, {}}, and
 * an empty list as {}.
 */
#include "polygon_list.h"

#include <ostream>

namespace hostsim {

void PrintTo(const PolygonList &list, std::ostream *out) {
    *out << '{';
    for (size_t i = 0; i < list.size(); ++i) {
        *out << (i == 0 ? "{" : ", {");
        for (size_t c = 0; c < list[i].size(); ++c) *out << (c == 0 ? "" : ", ") << list[i][c];
        *out << '}';
    }
    *out << '}';
}

} // namespace hostsim
