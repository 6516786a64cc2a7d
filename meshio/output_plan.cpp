/*
 * Takes the outputs of one run through a check pass and then a write pass. Commit starts with
 * Check, which also fills buffers_, so the write loop walks the very list that was just checked.
 * Each check or write gets its own adjusted copy of guard_, and replaced_ carries what the buffer
 * writes did into the mesh guards built after them.
 */
#include "meshio/output_plan.h"

#include <algorithm>

namespace meshio {

OutputGuard OutputPlan::PictureGuard() const {
    OutputGuard guard = guard_;
    guard.inputRefusal = "a picture is never written over it";
    return guard;
}

// Built anew for each call because replaced_ grows between writes: once two buffer files are
// replaced in place, the guard for the .gltf lists neither.
OutputGuard OutputPlan::MeshGuard() const {
    OutputGuard guard = guard_;
    for (GuardedInput &input : guard.inputs) input.replaceable = mesh_.inPlace;
    // A buffer file this plan replaced in place holds its new bytes now: no longer an input.
    std::erase_if(guard.inputs, [&](const GuardedInput &input) {
        return std::any_of(replaced_.begin(), replaced_.end(),
                           [&](const std::string &path) { return path == input.path; });
    });
    return guard;
}

bool OutputPlan::Check(Problem &problem) const {
    const bool picture = !picture_.path.empty(), mesh = !mesh_.path.empty();
    if (picture && mesh && SameOutput(picture_.path, mesh_.path)) {
        problem = {picture_.path, "", "is also the mesh output; " + picture_.ownFile};
        return false;
    }
    if (picture && !CheckOutput(picture_.path, PictureGuard(), problem)) return false;
    if (mesh && mesh_.write && !CheckMeshOutput(input_, mesh_.path, MeshGuard(), problem)) return false;
    if (mesh && mesh_.write && !CheckBuffers(problem)) return false;
    return true;
}

bool OutputPlan::CheckBuffers(Problem &problem) const {
    // Check may run on its own and again inside Commit, so each pass starts from an empty list.
    buffers_.clear();
    if (!GltfBufferOutputs(input_, mesh_.path, buffers_, problem)) return false;
    for (const BufferOutput &buffer : buffers_) {
        for (const std::string &other : {mesh_.path, picture_.path})
            if (!other.empty() && SameOutput(buffer.path, other)) {
                problem = {buffer.path, "", "is a buffer file of the mesh output and another output at once"};
                return false;
            }
        if (!CheckOutput(buffer.path, MeshGuard(), problem)) return false;
    }
    return true;
}

bool OutputPlan::Commit(Problem &problem) {
    if (!Check(problem)) return false;
    if (!picture_.path.empty()) {
        if (!WriteOutput(picture_.path, picture_.produce, PictureGuard(), problem, &picturePlaced_)) return false;
        pictureWritten_ = true;
    }
    if (!mesh_.path.empty() && mesh_.write) {
        // The buffer files before the .gltf that names them.
        bool left = false;
        for (const BufferOutput &buffer : buffers_) {
            Placement placed = Placement::kWritten;
            if (!WriteGltfBuffer(input_, buffer, MeshGuard(), problem, &placed)) return false;
            buffersWritten_.push_back({buffer.path, placed});
            // One kept file does not end the loop: with three buffers and the second kept, the
            // first and third are still written and all three recorded.
            left = left || placed == Placement::kLeft;
            // A kept file still has its old bytes, so it stays guarded. The path as read is
            // stored, since MeshGuard compares paths as plain text.
            if (placed == Placement::kWritten && mesh_.inPlace)
                replaced_.push_back(input_.gltf->files[buffer.file].path);
        }
        // A buffer file that --no-clobber left is not the one the .gltf needs: the .gltf is left
        // as well, never written to name another file's bytes.
        if (left) {
            meshPlaced_ = Placement::kLeft;
            meshWritten_ = true;
            return true;
        }
        if (!WriteMeshFile(input_, mesh_.path, MeshGuard(), problem, &meshPlaced_, true)) return false;
        meshWritten_ = true;
    }
    return true;
}

} // namespace meshio
