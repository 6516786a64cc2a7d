/*
 * Turns the text of picture options into values for the drawing code: each function first resets
 * its output, so an option not given keeps the default, then returns a message on refusal or
 * nullopt on success.
 */
#include "draw_request.h"

#include <charconv>

namespace orbhost {

std::optional<std::string> ParseLabels(const std::optional<std::string> &text, Labels &labels) {
    labels = Labels::Auto;
    if (!text) return std::nullopt;
    if (*text == "none")
        labels = Labels::None;
    else if (*text == "selection")
        labels = Labels::Selection;
    else if (*text == "all")
        labels = Labels::All;
    else
        return "--labels: expected one of none, selection, all, found \"" + *text + "\"";
    return std::nullopt;
}

std::optional<std::string> ParsePictureSize(const std::optional<std::string> &text, std::optional<int> &size) {
    size.reset();
    if (!text) return std::nullopt;
    int pixels = 0;
    const char *end = text->data() + text->size();
    // Parsing stops at the first character that is not a digit, so "640px" yields 640 without an
    // error and only the comparison of at with end refuses it.
    const auto [at, error] = std::from_chars(text->data(), end, pixels);
    if (text->empty() || error != std::errc() || at != end || pixels < kMinPictureSize || pixels > kMaxPictureSize)
        return "--size: expected the picture's longer side in pixels, " + std::to_string(kMinPictureSize) + " to " +
               std::to_string(kMaxPictureSize) + ", found \"" + *text + "\"";
    size = pixels;
    return std::nullopt;
}

std::optional<std::string> DrawnPolygons(const hostsim::Mesh &mesh, const SelectionRequest &request,
                                         std::optional<std::vector<uint32_t>> &only) {
    only.reset();
    // Layers given alone do not narrow the picture.
    if (request.polygons.empty() && request.groups.empty()) return std::nullopt;
    SelectionRequest polygons;
    polygons.polygons = request.polygons;
    polygons.groups = request.groups;
    polygons.layers = request.layers;
    // The selection is applied to a copy, since the caller's mesh must keep its own selected
    // polygons to be highlighted.
    hostsim::Mesh chosen = mesh;
    if (auto error = ApplySelection(chosen, polygons)) return error;
    only = std::move(chosen.selectedPolygons);
    return std::nullopt;
}

} // namespace orbhost
