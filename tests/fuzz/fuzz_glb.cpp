// Fuzz target: the glTF reader on GLB files. The input is the JSON chunk's length (two bytes,
// little-endian) and the JSON text, the rest the BIN chunk: wrapped in a GLB header and chunk
// headers that are right, so that the fuzzer spends its time on what the JSON says of the
// binary data. An input that starts with GLB's magic is taken as it is, to reach the
// container's own checks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_gltf_check.h"

namespace {

void Put32(std::vector<uint8_t> &out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<uint8_t> bytes;
    if (size >= 4 && data[0] == 'g' && data[1] == 'l' && data[2] == 'T' && data[3] == 'F') {
        bytes.assign(data, data + size);
    } else if (size >= 2) {
        size_t json = size_t(data[0] | data[1] << 8);
        if (json > size - 2) json = size - 2;
        std::vector<uint8_t> text(data + 2, data + 2 + json), bin(data + 2 + json, data + size);
        while (text.size() % 4) text.push_back(' ');
        while (bin.size() % 4) bin.push_back(0);
        Put32(bytes, 0x46546C67);
        Put32(bytes, 2);
        Put32(bytes, uint32_t(12 + 8 + text.size() + (bin.empty() ? 0 : 8 + bin.size())));
        Put32(bytes, uint32_t(text.size()));
        Put32(bytes, 0x4E4F534A);
        bytes.insert(bytes.end(), text.begin(), text.end());
        if (!bin.empty()) {
            Put32(bytes, uint32_t(bin.size()));
            Put32(bytes, 0x004E4942);
            bytes.insert(bytes.end(), bin.begin(), bin.end());
        }
    } else {
        return 0;
    }
    fuzzmesh::CheckGltf("fuzz_glb", bytes);
    return 0;
}
