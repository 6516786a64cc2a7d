// A tiny LWO2 file builder for tests, independent of meshio's writer: chunks are assembled
// from raw fields so that tests can also build the malformed files a reader must refuse.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lwo2test {

using Bytes = std::vector<uint8_t>;

struct Data {
    Bytes bytes;
    Data &U2(uint32_t v) {
        bytes.push_back(uint8_t(v >> 8));
        bytes.push_back(uint8_t(v));
        return *this;
    }
    Data &U4(uint32_t v) { return U2(v >> 16).U2(v & 0xFFFF); }
    Data &F4(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return U4(v);
    }
    Data &Id(const char *id) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(id[i]));
        return *this;
    }
    Data &VX(uint32_t v) { return v < 0xFF00 ? U2(v) : U4(v | 0xFF000000u); }
    Data &VX4(uint32_t v) { return U4(v | 0xFF000000u); } // the long form, even for small values
    Data &S0(const std::string &s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
        if (bytes.size() % 2) bytes.push_back(0);
        return *this;
    }
    Data &Raw(const Bytes &b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
};

struct File {
    Bytes body; // the chunks after "LWO2"

    File &Chunk(const char *id, const Data &data) {
        Data header;
        header.Id(id).U4(uint32_t(data.bytes.size()));
        body.insert(body.end(), header.bytes.begin(), header.bytes.end());
        body.insert(body.end(), data.bytes.begin(), data.bytes.end());
        if (data.bytes.size() % 2) body.push_back(0);
        return *this;
    }
    Bytes Form() const {
        Data out;
        out.Id("FORM").U4(uint32_t(body.size() + 4)).Id("LWO2").Raw(body);
        return out.bytes;
    }
};

inline Data Layer(uint16_t number, const std::string &name) {
    Data d;
    d.U2(number).U2(0).F4(0).F4(0).F4(0).S0(name);
    return d;
}

inline Data Points(const std::vector<std::array<float, 3>> &points) {
    Data d;
    for (const auto &p : points) d.F4(p[0]).F4(p[1]).F4(p[2]);
    return d;
}

inline Data Polygons(const char *type, const std::vector<std::vector<uint32_t>> &polygons) {
    Data d;
    d.Id(type);
    for (const auto &polygon : polygons) {
        d.U2(uint32_t(polygon.size()));
        for (uint32_t p : polygon) d.VX(p);
    }
    return d;
}

struct UVEntry {
    uint32_t point;
    uint32_t polygon; // VMAD only
    float u, v;
};

inline Data UVMap(const std::string &name, const std::vector<UVEntry> &entries, bool perPolygon) {
    Data d;
    d.Id("TXUV").U2(2).S0(name);
    for (const UVEntry &e : entries) {
        d.VX(e.point);
        if (perPolygon) d.VX(e.polygon);
        d.F4(e.u).F4(e.v);
    }
    return d;
}

// An independent check of the rule a reader enforces on a layer's indices: every POLS, PTAG,
// VMAP and VMAD names only points and polygons that the layer's PNTS and POLS chunks before it
// define. Returns the first breach ("VMAP at byte 120 names point 5 of 4"), or "" when there is
// none or the file is too broken to tell.
inline std::string LayerIndexBreach(const Bytes &file) {
    auto u2 = [&](size_t at) { return uint32_t(file[at]) << 8 | file[at + 1]; };
    auto u4 = [&](size_t at) { return u2(at) << 16 | u2(at + 2); };
    auto id = [&](size_t at) { return std::string(file.begin() + long(at), file.begin() + long(at) + 4); };
    uint64_t points = 0, polygons = 0;
    for (size_t p = 12; p + 8 <= file.size();) {
        const std::string chunk = id(p);
        const size_t length = u4(p + 4), begin = p + 8, end = begin + length;
        if (end > file.size()) return "";
        size_t at = begin;
        auto vx = [&]() {
            uint32_t value = file[at] == 0xFF ? u4(at) & 0xFFFFFF : u2(at);
            at += file[at] == 0xFF ? 4 : 2;
            return value;
        };
        auto breach = [&](const char *what, uint64_t index, uint64_t count) {
            return chunk + " at byte " + std::to_string(p) + " names " + what + " " + std::to_string(index) + " of " +
                   std::to_string(count);
        };
        if (chunk == "LAYR") {
            points = polygons = 0;
        } else if (chunk == "PNTS") {
            points += length / 12;
        } else if (chunk == "POLS") {
            for (at = begin + 4; at + 2 <= end;) {
                const uint32_t n = u2(at) & 0x3FF;
                at += 2;
                for (uint32_t k = 0; k < n && at < end; ++k)
                    if (uint32_t v = vx(); v >= points) return breach("point", v, points);
                ++polygons;
            }
        } else if (chunk == "PTAG") {
            for (at = begin + 4; at + 2 < end; at += 2)
                if (uint32_t v = vx(); v >= polygons) return breach("polygon", v, polygons);
        } else if (chunk == "VMAP" || chunk == "VMAD") {
            at = begin + 6;
            while (at < end && file[at] != 0) ++at;
            at += 2 - (at - begin) % 2; // the name's NUL and pad
            const uint32_t dimension = u2(begin + 4);
            while (at < end) {
                if (uint32_t v = vx(); v >= points) return breach("point", v, points);
                if (chunk == "VMAD")
                    if (uint32_t v = vx(); v >= polygons) return breach("polygon", v, polygons);
                at += 4 * size_t(dimension);
            }
        }
        p = end + (length & 1);
    }
    return "";
}

} // namespace lwo2test
