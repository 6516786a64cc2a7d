// Picture files: an SVG as it is, or rendered to PNG (librsvg and cairo) when the file's name
// ends in .png. The Windows build has no renderer and refuses PNG names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "draw_svg.h"

namespace orbhost {

// Whether `path` names a PNG picture: its extension is ".png", in any case.
bool IsPngPath(const std::string &path);

// Why this build cannot write the picture `path` (a PNG without a renderer), or none.
std::optional<std::string> PictureRefusal(const std::string &path);

// The SVG document rendered at its own width and height (one pixel per unit), on the
// document's background; false with `error` filled when it cannot be (no renderer, a document
// it cannot read, no memory).
bool RenderPng(const std::string &svg, std::vector<uint8_t> &png, std::string &error);

// The bytes of the picture file `path` (or "-"): the picture's SVG, rendered when the name is a
// PNG's. False with `error` naming the file when it cannot be made (no memory among the causes).
bool PictureBytes(const std::string &path, const UVPicture &picture, std::vector<uint8_t> &bytes, std::string &error);

} // namespace orbhost
