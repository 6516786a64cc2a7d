// Big-endian reading with bounds checks, and big-endian writing, for IFF files. The reader
// never reads past its end: every getter reports whether the bytes were there.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace meshio {

class BeReader {
public:
    BeReader(const uint8_t *data, size_t begin, size_t end) : data_(data), pos_(begin), end_(end) {}

    size_t Pos() const { return pos_; }
    size_t End() const { return end_; }
    size_t Left() const { return end_ - pos_; }
    bool AtEnd() const { return pos_ >= end_; }

    bool U2(uint32_t &value) {
        if (Left() < 2) return false;
        value = uint32_t(data_[pos_]) << 8 | data_[pos_ + 1];
        pos_ += 2;
        return true;
    }
    bool U4(uint32_t &value) {
        if (Left() < 4) return false;
        value = uint32_t(data_[pos_]) << 24 | uint32_t(data_[pos_ + 1]) << 16 | uint32_t(data_[pos_ + 2]) << 8 |
                data_[pos_ + 3];
        pos_ += 4;
        return true;
    }
    bool F4(float &value) {
        uint32_t bits;
        if (!U4(bits)) return false;
        std::memcpy(&value, &bits, 4);
        return true;
    }
    // A VX index: two bytes below 0xFF00, else four bytes whose low 24 bits are the index.
    bool VX(uint32_t &value) {
        if (Left() < 1) return false;
        if (data_[pos_] == 0xFF) {
            if (!U4(value)) return false;
            value &= 0xFFFFFF;
            return true;
        }
        return U2(value);
    }
    // An S0: NUL-terminated, padded to an even length. A string that ends the chunk may leave
    // its pad byte out.
    bool S0(std::string &value) {
        const void *nul = std::memchr(data_ + pos_, 0, Left());
        if (!nul) return false;
        size_t length = static_cast<const uint8_t *>(nul) - (data_ + pos_);
        value.assign(reinterpret_cast<const char *>(data_ + pos_), length);
        size_t padded = (length + 2) & ~size_t(1);
        pos_ = padded <= Left() ? pos_ + padded : end_;
        return true;
    }
    void Skip(size_t count) { pos_ = count <= Left() ? pos_ + count : end_; }

private:
    const uint8_t *data_;
    size_t pos_;
    size_t end_;
};

class BeWriter {
public:
    explicit BeWriter(std::vector<uint8_t> &out) : out_(out) {}

    void U2(uint32_t value) {
        out_.push_back(uint8_t(value >> 8));
        out_.push_back(uint8_t(value));
    }
    void U4(uint32_t value) {
        U2(value >> 16);
        U2(value & 0xFFFF);
    }
    void F4(float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        U4(bits);
    }
    void VX(uint32_t value) {
        if (value < 0xFF00)
            U2(value);
        else
            U4(value | 0xFF000000u);
    }
    void S0(const std::string &value) {
        out_.insert(out_.end(), value.begin(), value.end());
        out_.push_back(0);
        if ((value.size() + 1) % 2) out_.push_back(0);
    }
    void Id(uint32_t id) { U4(id); }
    void Bytes(const uint8_t *data, size_t count) { out_.insert(out_.end(), data, data + count); }

private:
    std::vector<uint8_t> &out_;
};

// Appends a chunk: ID, U4 length, data and the pad byte an odd length needs.
inline void AppendChunk(std::vector<uint8_t> &out, uint32_t id, const std::vector<uint8_t> &data) {
    BeWriter w(out);
    w.Id(id);
    w.U4(uint32_t(data.size()));
    w.Bytes(data.data(), data.size());
    if (data.size() % 2) out.push_back(0);
}

inline std::string IdText(uint32_t id) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) text[i] = char(id >> (24 - 8 * i));
    return text;
}

} // namespace meshio
