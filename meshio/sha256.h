// SHA-256 (FIPS 180-4), to tell whether a file still holds the bytes it held when it was read:
// a change that keeps the size and the modification time still changes the digest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace meshio {

using Sha256Digest = std::array<uint8_t, 32>;

// The digest of `size` bytes at `data` (null allowed when size is 0), with the processor's SHA
// instructions where it has them.
Sha256Digest Sha256(const uint8_t *data, size_t size);
// The same in plain code, whatever the processor: what Sha256 does elsewhere.
Sha256Digest Sha256Portable(const uint8_t *data, size_t size);

} // namespace meshio
