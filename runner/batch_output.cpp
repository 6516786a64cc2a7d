// The outputs of one file's run: the mesh and the picture, each checked before either is
// written, and the picture of `orbhost draw`.
#include "../meshio/meshfile.h"
#include "../meshio/output_plan.h"
#include "batch_report.h"
#include "batch_run.h"
#include "draw_png.h"
#include "draw_request.h"

namespace orbhost::batch {
namespace {

// FileRecord's word for what a write did: empty for new bytes written.
std::string PlacementWord(meshio::Placement placed) {
    switch (placed) {
    case meshio::Placement::kUnchanged:
        return "unchanged";
    case meshio::Placement::kLeft:
        return "exists";
    case meshio::Placement::kWritten:
        break;
    }
    return "";
}

} // namespace

// The SVG and the mesh, each checked before either is written: neither goes over the input
// (the mesh only when in place), nor onto the other.
// The file's mesh holds the result already; `before` the mesh as read (its maps at least).
std::optional<std::string> FileRun::WriteOutputs(const BatchCommands &c, meshio::MeshFile &file,
                                                 const hostsim::Mesh &before, bool write,
                                                 const std::vector<DrawCall> &tool, const char *&code) {
    const std::string target = c.inPlace ? file.path : c.out.value_or("");
    UVPicture picture;
    picture.before = &before;
    picture.tool = tool;
    picture.file = file.path;
    picture.note = c.server;
    picture.mesh = &file.mesh;
    ParseLabels(c.labels, picture.labels); // checked when the run began
    ParsePictureSize(c.size, picture.size);
    meshio::OutputPlan plan(file);
    plan.KeepExisting(c.noClobber);
    plan.SetMesh({target, c.inPlace, write});
    std::string drawError; // a picture that cannot be made tells why in the runner's words
    plan.SetPicture({c.svg,
                     [&](meshio::ByteSink &sink, meshio::Problem &) {
                         std::vector<uint8_t> bytes;
                         if (!PictureBytes(c.svg, picture, bytes, drawError)) return false;
                         sink.Put(bytes);
                         return true;
                     },
                     "--svg needs a file of its own"});
    meshio::Problem problem;
    const bool written = plan.Commit(problem);
    if (plan.PictureWritten()) {
        record_.svg = c.svg;
        record_.svgState = PlacementWord(plan.PicturePlacement());
    }
    for (const auto &[path, placed] : plan.BuffersWritten()) {
        record_.buffers.emplace_back(path, PlacementWord(placed));
        if (placed == meshio::Placement::kWritten) Say("buffer file " + path + " written");
    }
    if (plan.MeshWritten()) {
        record_.mesh = target;
        record_.meshState = PlacementWord(plan.MeshPlacement());
    }
    // A glTF file that needed more than its values put in place says what changed, a new one
    // what it left out.
    if (plan.MeshWritten())
        for (const std::string &line : file.notes) Say(line);
    if (!written) {
        code = drawError.empty() ? code::kOutputRefused : code::kPictureFailed;
        return drawError.empty() ? problem.Text() : drawError;
    }
    return std::nullopt;
}

// The file written in another format (or its own), as it is: no module, no selection.
int FileRun::RunConvert(BatchCommands &c) {
    meshio::MeshFile file;
    if (!LoadAndName(file)) return kBatchBadInput;
    const std::string target = c.out.value_or("");
    meshio::OutputPlan plan(file);
    plan.KeepExisting(c.noClobber);
    plan.SetMesh({target, false, true});
    meshio::Problem problem;
    const bool committed = plan.Commit(problem);
    for (const auto &[path, placed] : plan.BuffersWritten()) record_.buffers.emplace_back(path, PlacementWord(placed));
    if (!committed) return Refuse(problem.Text(), code::kOutputRefused);
    record_.mesh = target;
    record_.meshState = PlacementWord(plan.MeshPlacement());
    if (target != meshio::kStandardOutput)
        Show(record_.meshState.empty() ? "converted to " + target : OutputStateNote(target, record_.meshState));
    if (plan.MeshWritten())
        for (const std::string &line : file.notes) Say(line);
    return kBatchKept;
}

int FileRun::RunDraw(BatchCommands &c) {
    meshio::MeshFile file;
    if (!LoadAndName(file)) return kBatchBadInput;
    UVPicture picture;
    picture.mesh = &file.mesh;
    picture.file = file.path;
    ParseLabels(c.labels, picture.labels); // checked when the run began
    ParsePictureSize(c.size, picture.size);
    if (auto error = DrawnPolygons(file.mesh, c.selection, picture.only))
        return Refuse(*error, code::kSelectionInvalid);
    const std::string target = c.out.value_or(meshio::kStandardOutput);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!PictureBytes(target, picture, bytes, error)) return Refuse(error, code::kPictureFailed);
    meshio::OutputPlan plan(file);
    plan.KeepExisting(c.noClobber);
    plan.SetPicture({target, [&bytes](meshio::ByteSink &sink, meshio::Problem &) {
                         sink.Put(bytes);
                         return true;
                     }});
    meshio::Problem problem;
    if (!plan.Commit(problem)) return Refuse(problem.Text(), code::kOutputRefused);
    if (target != meshio::kStandardOutput) {
        record_.svg = target;
        record_.svgState = PlacementWord(plan.PicturePlacement());
        if (!record_.svgState.empty()) Say(OutputStateNote(target, record_.svgState));
    }
    return kBatchKept;
}

} // namespace orbhost::batch
