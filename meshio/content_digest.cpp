#include "meshio/content_digest.h"

// Compiled in here, so that the build needs the header only (the Windows build included).
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace meshio {

ContentDigest DigestOf(const uint8_t *data, size_t size) {
    const XXH128_hash_t hash = XXH3_128bits(size == 0 ? "" : static_cast<const void *>(data), size);
    return {hash.low64, hash.high64};
}

} // namespace meshio
