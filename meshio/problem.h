// Why a mesh file was refused: the file, the place in it (a byte offset or a line) and what was
// expected there. Readers and writers return false and fill one of these; they never throw
// past their interface and never crash on bad input.
#pragma once

#include <cstddef>
#include <string>

namespace meshio {

struct Problem {
    std::string file;
    std::string place; // "byte 1234", "line 5", or empty when it concerns the whole file
    std::string message;

    // "FILE: byte 1234: MESSAGE", the form the runner prints.
    std::string Text() const {
        std::string text = file;
        if (!place.empty()) text += ": " + place;
        return text + ": " + message;
    }
};

inline std::string BytePlace(size_t offset) { return "byte " + std::to_string(offset); }
inline std::string LinePlace(size_t line) { return "line " + std::to_string(line); }

} // namespace meshio
