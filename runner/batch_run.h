// One file's batch run: the file it names in every line it prints, the record it fills for the
// result document (batch_result.h), and the playing of `run`, `tool` or `draw` on the file
// (batch_play.cpp; its outputs in batch_output.cpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "../hostsim/step_record.h"
#include "../meshio/meshfile.h"
#include "batch.h"
#include "batch_result.h"
#include "codes.h"
#include "draw_svg.h"
#include "scenario.h"

namespace orbhost::batch {

// The mesh file read, its current map chosen and the selection made; or why not.
// `code`, when given, is set to the cause (codes.h).
std::optional<std::string> LoadMesh(const BatchCommands &c, meshio::MeshFile &file, const char **code = nullptr);
// The same on a mesh already read: the current map chosen (several checked) and the selection made.
std::optional<std::string> PrepareMesh(const BatchCommands &c, meshio::MeshFile &file, const char **code = nullptr);
// The maps a run plays on one after another (--map all, --map given several times), or none
// for one run on the current map.
std::vector<std::string> MapsToRun(const BatchCommands &c, const hostsim::Mesh &mesh);

class FileRun {
public:
    // The run of the file `commands.mesh` names; `record` is filled as it runs.
    FileRun(BatchCommands &commands, FileRecord &record);
    FileRun(const FileRun &) = delete;
    FileRun &operator=(const FileRun &) = delete;

    // Runs the verb given on the file: the exit status.
    int Run();

private:
    void Show(const std::string &text) const;
    std::string Say(const std::string &text);
    // The file's error with its cause (codes.h), and the exit status.
    int Fail(const std::string &text, int status, const char *code);
    int Refuse(const std::string &text, const char *code) { return Fail(text, kBatchBadInput, code); }
    void PrintMessages(const hostsim::StepRecord &record, const std::string &prefix = "");
    void PrintResult(const char *kind, const std::string &text);
    // LoadMesh, the refusal made, and the current map kept in the record: false when refused.
    bool LoadAndName(meshio::MeshFile &file);
    int PlayOnFile(const std::vector<Step> &steps, meshio::MeshFile &file, bool isTool);
    std::optional<std::string> FindInModel(hostsim::Mesh &mesh, const std::string &prefix);
    int RunCommand();
    int RunOn(meshio::MeshFile &file);
    int RunSteps();
    int RunTool();
    // batch_output.cpp
    std::optional<std::string> WriteOutputs(const BatchCommands &c, meshio::MeshFile &file, const hostsim::Mesh &before,
                                            bool write, const std::vector<DrawCall> &tool, const char *&code);
    int RunDraw(BatchCommands &c);
    int RunConvert(BatchCommands &c);

    BatchCommands &c_;
    FileRecord &record_;
    const std::string input_; // the file as the user named it, which every line begins with
};

} // namespace orbhost::batch
