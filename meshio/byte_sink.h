// Where an encoder's bytes go, in pieces as they are made, so that an output need never be
// held whole: a vector (VectorSink) or a file being written (file_output.h).
//
// A sink remembers its first failure and drops every piece after it, so an encoder never
// checks after a piece: whoever owns the sink asks Failed() once the encoder is done, and
// tells what failed. Size() counts every byte put, dropped or not.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace meshio {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    ByteSink(const ByteSink &) = delete;
    ByteSink &operator=(const ByteSink &) = delete;

    void Put(const void *data, size_t size) {
        if (size && !failed_ && !Take(static_cast<const uint8_t *>(data), size)) failed_ = true;
        size_ += size;
    }
    void Put(std::string_view text) { Put(text.data(), text.size()); }
    void Put(const std::vector<uint8_t> &bytes) { Put(bytes.data(), bytes.size()); }
    void PutByte(uint8_t byte) { Put(&byte, 1); }

    // Writes `size` bytes over bytes put before, from `offset` counted from the sink's first
    // byte: for a header whose content is known only at the end. A range past Size() fails
    // the sink.
    void Patch(uint64_t offset, const void *data, size_t size) {
        const bool within = offset <= size_ && size <= size_ - offset;
        if (size && !failed_ && (!within || !Overwrite(offset, static_cast<const uint8_t *>(data), size)))
            failed_ = true;
    }

    // A hint that about this many more bytes will come: a vector grows once.
    virtual void Expect(uint64_t) {}

    uint64_t Size() const { return size_; }
    bool Failed() const { return failed_; }

protected:
    ByteSink() = default;
    // For a failure found outside Take and Overwrite (bytes a sink held back).
    void Fail() { failed_ = true; }
    // False when the bytes could not be taken: the sink has failed.
    virtual bool Take(const uint8_t *data, size_t size) = 0;
    virtual bool Overwrite(uint64_t offset, const uint8_t *data, size_t size) = 0;

private:
    uint64_t size_ = 0;
    bool failed_ = false;
};

// Appends to a vector, after what it holds already; it never fails (growing the vector may
// throw std::bad_alloc, as any vector does).
class VectorSink final : public ByteSink {
public:
    explicit VectorSink(std::vector<uint8_t> &out) : out_(out), start_(out.size()) {}

    void Expect(uint64_t more) override {
        if (more <= out_.max_size() - out_.size()) out_.reserve(out_.size() + size_t(more));
    }

protected:
    bool Take(const uint8_t *data, size_t size) override {
        out_.insert(out_.end(), data, data + size);
        return true;
    }
    bool Overwrite(uint64_t offset, const uint8_t *data, size_t size) override {
        std::memcpy(out_.data() + start_ + size_t(offset), data, size);
        return true;
    }

private:
    std::vector<uint8_t> &out_;
    size_t start_;
};

} // namespace meshio
