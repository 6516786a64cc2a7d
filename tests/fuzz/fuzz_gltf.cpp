// Fuzz target: the glTF reader on JSON text (a .gltf; its buffers data URIs), and the write back
// over it (fuzz_gltf_check.h).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_gltf_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzmesh::CheckGltf("fuzz_gltf", std::vector<uint8_t>(data, data + size));
    return 0;
}
