#include <gtest/gtest.h>

#include <string>

#include "meshio/sha256.h"

namespace {

std::string Hex(const meshio::Sha256Digest &digest) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : digest) text += {kDigits[byte >> 4], kDigits[byte & 15]};
    return text;
}

// The padding takes one block or two depending on what is left past the last whole block: the
// lengths around 55, 56 and 64 bytes cross those edges. Both ways of compressing (the
// processor's instructions, where it has them, and plain code) give the same digests.
TEST(Sha256, KnownDigests) {
    const struct {
        std::string text;
        const char *digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        {std::string(120, 'a'), "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto &c : cases) {
        const auto *data = reinterpret_cast<const uint8_t *>(c.text.data());
        EXPECT_EQ(Hex(meshio::Sha256(data, c.text.size())), c.digest) << c.text.size() << " bytes";
        EXPECT_EQ(Hex(meshio::Sha256Portable(data, c.text.size())), c.digest) << c.text.size() << " bytes";
    }
}

} // namespace
