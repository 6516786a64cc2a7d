// The selection of a batch run, as the user asks for it on the command line: ordered point and
// polygon indices and ranges ("4,9,2", "0-11", "all"), the polygons of a group or surface by
// name, the points and polygons whose UVs lie in a box, and the foreground layers. Applied to
// a mesh it fills the mesh's selection and background lists, as a user would select in Modeler.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "../hostsim/mesh.h"

namespace orbhost {

struct SelectionRequest {
    std::vector<std::string> points;   // each a list of --points
    std::vector<std::string> polygons; // each a list of --polygons
    std::vector<std::string> groups;   // --group names: surfaces, OBJ groups and objects, parts
    std::optional<std::string> uvBox;  // "U0,V0,U1,V1" in the current map
    std::optional<std::string> layers; // layer numbers as Modeler shows them (from 1), or "all"
};

// The refusal of a selection that no mesh can take: a list, a layer number or a box that does
// not parse ("--points: expected indices ..."), as ApplySelection words it; or none.
std::optional<std::string> SelectionTextRefusal(const SelectionRequest &request);

// Selects in `mesh`; on bad input returns "--points: expected ..." and leaves it unchanged.
std::optional<std::string> ApplySelection(hostsim::Mesh &mesh, const SelectionRequest &request);

// A run with nothing to work on, refused before it plays: the tool works on every polygon of
// the foreground layers (selected or not), UV_Sym_Pol on the selected polygons, every other
// command on the selected points. Returns the refusal naming what to give, or none.
std::optional<std::string> NothingToWorkOn(const hostsim::Mesh &mesh, const std::string &server, bool tool,
                                           const SelectionRequest &request);

// "4,9,2", "0-3,7", "5-2" (counting down) or "all" for `count` elements, in the order given.
std::optional<std::string> ParseIndexList(const std::string &text, size_t count, std::vector<uint32_t> &out);

} // namespace orbhost
