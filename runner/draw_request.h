// What a batch run's picture options ask for: the labels (--labels), the size (--size) and, for
// `orbhost draw`,
// the polygons drawn (--polygons and --group).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch_selection.h"
#include "draw_svg.h"

namespace orbhost {

// --labels none|selection|all; none given leaves Labels::Auto. A refusal names the choices.
std::optional<std::string> ParseLabels(const std::optional<std::string> &text, Labels &labels);

// The pictures' longer side, in pixels: --size PX, a whole number from kMinPictureSize to
// kMaxPictureSize; none given leaves it as drawn. A refusal names the option and the range.
constexpr int kMinPictureSize = 100, kMaxPictureSize = 8192;
std::optional<std::string> ParsePictureSize(const std::optional<std::string> &text, std::optional<int> &size);

// The polygons `orbhost draw` draws: the ones --polygons and --group name (in that order, each
// once; the background layers' left out as when selecting), or none, meaning every polygon,
// when neither is given. A refusal is the selection's own.
std::optional<std::string> DrawnPolygons(const hostsim::Mesh &mesh, const SelectionRequest &request,
                                         std::optional<std::vector<uint32_t>> &only);

} // namespace orbhost
