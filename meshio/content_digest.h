// A 128-bit digest of a block of bytes (xxHash's XXH3), to tell whether a file still holds the
// bytes it held when it was read: a change that keeps the size and the modification time still
// changes the digest, but for a 2^-128 chance. It guards against accidents (another program
// rewriting the file), not against someone who forges a collision: whoever can do that can
// write the file anyway.
#pragma once

#include <cstddef>
#include <cstdint>

namespace meshio {

struct ContentDigest {
    uint64_t low = 0, high = 0;
    bool operator==(const ContentDigest &) const = default;
};

// The digest of `size` bytes at `data` (null allowed when size is 0).
ContentDigest DigestOf(const uint8_t *data, size_t size);

} // namespace meshio
