// Every output of one run, checked together before any is written and then written one after
// the other: the edited mesh (to a new file, over the input in place, or OBJ on standard
// output), the buffer files beside a .gltf mesh output, and a picture of it. Nothing is written while any output would be refused, so a
// refusal found before the writes leaves every target as it was. The plan holds the one guard
// of the input (InputGuard: its stamp and digest as read), which every output is checked
// against, and each write goes through file_output.h (its checks, the target's lock, the
// temporary file and the rename): the bytes go into the temporary file as they are made.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "meshio/file_output.h"
#include "meshio/meshfile.h"
#include "meshio/problem.h"

namespace meshio {

// The mesh output: the file's mesh in the format of the name's extension ("-": OBJ on standard
// output). An empty path is none.
struct MeshOutput {
    std::string path;
    bool inPlace = false; // it may replace the input
    // False when the run keeps nothing to write (its command changed nothing): no file is
    // written, but the name is still the mesh output's, which the picture may not take.
    bool write = true;
};

// A picture of the run ("-": standard output), never written over the input nor onto the mesh
// output. An empty path is none.
struct PictureOutput {
    std::string path;
    // Makes the picture's bytes once every check has passed.
    OutputProducer produce;
    // Why a picture named as the mesh output is refused, after "is also the mesh output; ".
    std::string ownFile = "a picture needs a file of its own";
};

class OutputPlan {
public:
    // The outputs of a run on `input`, which must outlive the plan; a file read from a path is
    // guarded (never replaced unless in place, unchanged until each output is put in place).
    explicit OutputPlan(const MeshFile &input) : input_(input), guard_(InputGuard(input, false)) {}

    void SetMesh(MeshOutput mesh) { mesh_ = std::move(mesh); }
    void SetPicture(PictureOutput picture) { picture_ = std::move(picture); }
    // Existing targets are left as they are (OutputGuard::keepExisting), the picture's and the
    // mesh's.
    void KeepExisting(bool keep) { guard_.keepExisting = keep; }

    // Every refusal that can be known before anything is written, in this order: a picture
    // named as the mesh output, the picture's target, the mesh output's name and target.
    bool Check(Problem &problem) const;

    // Checks as above, then writes the picture, then the mesh. A refusal or failure of either
    // stops there with `problem` filled; what was written before stays (PictureWritten()).
    bool Commit(Problem &problem);

    // Whether each write ended without a refusal, and what it did with its target.
    bool PictureWritten() const { return pictureWritten_; }
    bool MeshWritten() const { return meshWritten_; }
    Placement PicturePlacement() const { return picturePlaced_; }
    Placement MeshPlacement() const { return meshPlaced_; }
    // The buffer files of a .gltf mesh output written before it (GltfBufferOutputs), in order.
    const std::vector<std::pair<std::string, Placement>> &BuffersWritten() const { return buffersWritten_; }

private:
    // The one guard of the input, as each output is checked against it.
    OutputGuard PictureGuard() const;
    OutputGuard MeshGuard() const;
    // The mesh output's buffer files, found and checked (into buffers_).
    bool CheckBuffers(Problem &problem) const;

    const MeshFile &input_;
    OutputGuard guard_;
    MeshOutput mesh_;
    PictureOutput picture_;
    mutable std::vector<BufferOutput> buffers_;
    std::vector<std::pair<std::string, Placement>> buffersWritten_;
    std::vector<std::string> replaced_; // the buffer files (as read) written over in place
    bool pictureWritten_ = false, meshWritten_ = false;
    Placement picturePlaced_ = Placement::kWritten, meshPlaced_ = Placement::kWritten;
};

} // namespace meshio
