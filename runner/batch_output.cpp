// The outputs of one file's run: the mesh and the picture, each checked before either is
// written, and the picture of `orbhost draw`.
#include <iostream>

#include "../meshio/meshfile.h"
#include "batch_run.h"
#include "draw_png.h"
#include "draw_request.h"

namespace orbhost::batch {

// The SVG and the mesh, each checked before either is written: neither goes over the input
// (the mesh only when in place), nor onto the other.
// The file's mesh holds the result already; `before` the mesh as read (its maps at least).
std::optional<std::string> FileRun::WriteOutputs(const BatchCommands &c, meshio::MeshFile &file,
                                                 const hostsim::Mesh &before, bool write,
                                                 const std::vector<DrawCall> &tool) {
    meshio::Problem problem;
    const std::string target = c.inPlace ? file.path : c.out.value_or("");
    UVPicture picture;
    picture.before = &before;
    picture.tool = tool;
    picture.file = file.path;
    picture.note = c.server;
    ParseLabels(c.labels, picture.labels); // checked when the run began
    if (!c.svg.empty() && !target.empty() && meshio::SameOutput(c.svg, target))
        return c.svg + ": is also the mesh output; --svg needs a file of its own";
    meshio::OutputGuard guard = meshio::InputGuard(file, false);
    guard.inputRefusal = "a picture is never written over it";
    if (!c.svg.empty() && !meshio::CheckOutput(c.svg, guard, problem)) return problem.Text();
    if (write && !meshio::CheckMeshOutput(file, target, c.inPlace, problem)) return problem.Text();
    if (!c.svg.empty()) {
        picture.mesh = &file.mesh;
        std::vector<uint8_t> bytes;
        std::string error;
        if (!PictureBytes(c.svg, picture, bytes, error)) return error;
        if (!meshio::WriteOutput(c.svg, bytes, guard, problem)) return problem.Text();
        if (gRecord) gRecord->svg = c.svg;
    }
    if (!write) return std::nullopt;
    if (!meshio::WriteMeshFile(file, target, c.inPlace, problem)) return problem.Text();
    if (gRecord) gRecord->mesh = target;
    return std::nullopt;
}

int FileRun::RunDraw(BatchCommands &c) {
    meshio::MeshFile file;
    if (auto error = LoadMesh(c, file)) return Refuse(*error);
    UVPicture picture;
    picture.mesh = &file.mesh;
    picture.file = file.path;
    ParseLabels(c.labels, picture.labels); // checked when the run began
    if (auto error = DrawnPolygons(file.mesh, c.selection, picture.only)) return Refuse(*error);
    const std::string target = c.out.value_or(meshio::kStandardOutput);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!PictureBytes(target, picture, bytes, error)) return Refuse(error);
    if (target == meshio::kStandardOutput) {
        std::cout.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        return kBatchKept;
    }
    meshio::Problem problem;
    meshio::OutputGuard guard = meshio::InputGuard(file, false);
    guard.inputRefusal = "a picture is never written over it";
    if (!meshio::WriteOutput(target, bytes, guard, problem)) return Refuse(problem.Text());
    if (gRecord) gRecord->svg = target;
    return kBatchKept;
}

} // namespace orbhost::batch
