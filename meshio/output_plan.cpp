#include "meshio/output_plan.h"

namespace meshio {

OutputGuard OutputPlan::PictureGuard() const {
    OutputGuard guard = guard_;
    guard.inputRefusal = "a picture is never written over it";
    return guard;
}

OutputGuard OutputPlan::MeshGuard() const {
    OutputGuard guard = guard_;
    for (GuardedInput &input : guard.inputs) input.replaceable = mesh_.inPlace;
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
    return true;
}

bool OutputPlan::Commit(Problem &problem) {
    if (!Check(problem)) return false;
    if (!picture_.path.empty()) {
        if (!WriteOutput(picture_.path, picture_.produce, PictureGuard(), problem, &picturePlaced_)) return false;
        pictureWritten_ = true;
    }
    if (!mesh_.path.empty() && mesh_.write) {
        if (!WriteMeshFile(input_, mesh_.path, MeshGuard(), problem, &meshPlaced_)) return false;
        meshWritten_ = true;
    }
    return true;
}

} // namespace meshio
