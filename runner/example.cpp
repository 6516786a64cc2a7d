// `orbhost example OUTDIR`: the README's main job. Writes the project's example model (a strip
// symmetric about X = 0 with a seam), runs a sequence of commands and the tool on it as batch
// runs, each on the previous result, writes every result mesh and a before-and-after SVG, and
// prints a table of what changed.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>

#include "../meshio/meshfile.h"
#include "../meshio/path_text.h"
#include "batch.h"
#include "draw_svg.h"
#include "example_mesh.h"

namespace orbhost {
namespace {

namespace fs = std::filesystem;

// `name` in the folder, as a name the program holds (UTF-8 on Windows).
std::string InFolder(const std::string &folder, const std::string &name) {
    return meshio::TextOf(meshio::PathOf(folder) / meshio::PathOf(name));
}

// Shared and per-polygon values that differ between two meshes' current maps.
int ChangedValues(const hostsim::Mesh &a, const hostsim::Mesh &b) {
    const hostsim::UVMap *x = a.FindMap("Texture"), *y = b.FindMap("Texture");
    if (!x || !y) return 0;
    int n = 0;
    for (uint32_t p = 0; p < a.points.size(); ++p) n += x->points.Get(p) != y->points.Get(p);
    for (const auto &[key, value] : y->corners) {
        auto it = x->corners.find(key);
        n += it == x->corners.end() || !(it->second == value);
    }
    for (const auto &[key, value] : x->corners) n += !y->corners.count(key);
    return n;
}

struct ExampleStep {
    const char *title;
    std::vector<std::string> args; // after "run"/"tool"; "IN", "OUT" and "SVG" are filled in
};

// Every file the example writes, in the order it writes them.
std::vector<std::string> ExampleOutputs(const std::string &folder, const std::vector<std::string> &names) {
    std::vector<std::string> files;
    for (const char *name : {"strip.lwo", "strip.obj", "0-strip.svg"}) files.push_back(InFolder(folder, name));
    for (const std::string &name : names)
        for (const char *extension : {".lwo", ".svg"}) files.push_back(InFolder(folder, name + extension));
    return files;
}

// None of the files may be another of them by a second name (a link), since each is read after
// it is written; each must be a file the example may replace.
bool CheckExampleOutputs(const std::vector<std::string> &files) {
    meshio::Problem problem;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!meshio::CheckOutput(files[i], meshio::OutputGuard{}, problem)) {
            std::cerr << "orbhost: " << problem.Text() << "\n";
            return false;
        }
        for (size_t j = 0; j < i; ++j)
            if (meshio::SameOutput(files[i], files[j])) {
                std::cerr << "orbhost: " << files[i] << ": is the same file as " << files[j]
                          << "; the example writes both\n";
                return false;
            }
    }
    return true;
}

} // namespace

void AddExampleCommand(CLI::App &app, std::string &folder, std::string &modulePath, CLI::App *&command) {
    command = app.add_subcommand("example",
                                 "Run the bundled example: commands and the tool on the project's own model");
    command->add_option("OUTDIR", folder, "Folder for the result meshes and pictures")->required();
    command->add_option("--module", modulePath, "Module to load (default: the one beside orbhost)");
}

int RunExample(const std::string &folder, const std::string &modulePath) {
    std::error_code error;
    fs::create_directories(meshio::PathOf(folder), error);
    if (error || !fs::is_directory(meshio::PathOf(folder), error)) {
        std::cerr << "orbhost: " << folder << ": cannot be made a folder" << (error ? ": " + error.message() : "")
                  << "\n";
        return kBatchBadInput;
    }
    // The right column is lined up, one of its positions mirrored from the left with the tool;
    // then the right half takes the left half's UVs mirrored about point 2's U (polygons 1 and 2,
    // 0 and 3, 5 and 6, 4 and 7 are mirror twins across X = 0), and everything is snapped.
    const ExampleStep steps[] = {
        {"line up the right column", {"run", "UV_SetAlign", "--points", "4,9,14", "--mode", "u"}},
        {"mirror one position with the tool",
         {"tool", "--axis", "u", "--centre", "0.5", "--mark", "0.1,0.5", "--apply", "0.91,0.5", "--accept"}},
        {"mirror the right half",
         {"run", "UV_Sym_Pol", "--points", "2", "--polygons", "1,2,0,3,5,6,4,7", "--mirror-axis", "x", "--uv-axis",
          "u"}},
        {"snap to a 64 texel grid",
         {"run", "RoundUVValue", "--points", "all", "--resolution", "64", "--snap", "border", "--axis", "uv"}},
        {"measure the bottom row", {"run", "UV_GetLength", "--points", "0,1,2,3,4"}},
    };
    std::vector<std::string> names;
    for (const ExampleStep &step : steps)
        names.push_back(std::to_string(names.size() + 1) + "-" + (step.args[0] == "tool" ? "tool" : step.args[1]));
    if (!CheckExampleOutputs(ExampleOutputs(folder, names))) return kBatchBadInput;

    meshio::MeshFile model;
    model.mesh = ExampleMesh();
    meshio::Problem problem;
    const std::string start = InFolder(folder, "strip.lwo");
    UVPicture picture;
    picture.mesh = &model.mesh;
    picture.file = "strip.lwo";
    picture.labels = Labels::All; // the indices the steps below name
    const std::string before = DrawUVSvg(picture);
    if (!meshio::WriteMeshFile(model, start, false, problem) ||
        !meshio::WriteMeshFile(model, InFolder(folder, "strip.obj"), false, problem) ||
        !meshio::WriteFileAtomically(InFolder(folder, "0-strip.svg"),
                                     std::vector<uint8_t>(before.begin(), before.end()), problem)) {
        std::cerr << "orbhost: " << problem.Text() << "\n";
        return kBatchBadInput;
    }

    std::string input = start;
    std::vector<std::string> rows;
    int number = 1;
    int worst = kBatchKept;
    for (const ExampleStep &step : steps) {
        const std::string &name = names[size_t(number - 1)];
        const std::string output = InFolder(folder, name + ".lwo");
        std::vector<std::string> args = step.args;
        args.insert(args.begin() + (args[0] == "tool" ? 1 : 2),
                    {"--mesh", input, "-o", output, "--svg", InFolder(folder, name + ".svg"), "--module", modulePath});
        CLI::App app;
        BatchCommands commands;
        AddBatchCommands(app, commands, modulePath);
        std::vector<const char *> argv = {"orbhost"};
        for (const std::string &a : args) argv.push_back(a.c_str());
        int status = kBatchBadInput;
        try {
            app.parse(int(argv.size()), argv.data());
            std::cerr << "== " << step.title << "\n";
            status = RunBatchCommand(commands).value_or(kBatchBadInput);
        } catch (const CLI::ParseError &e) {
            std::cerr << e.what() << "\n";
        }
        int changed = 0;
        meshio::MeshFile a, b;
        const bool wrote = status == kBatchKept && fs::exists(meshio::PathOf(output), error);
        if (wrote && meshio::ReadMeshFile(input, a, problem) && meshio::ReadMeshFile(output, b, problem))
            changed = ChangedValues(a.mesh, b.mesh);
        char row[256];
        std::snprintf(row, sizeof row, "%-2d %-34s %-14s %6d   %7d   %s", number, step.title,
                      step.args[0] == "tool" ? "UV_Sym_Tool" : step.args[1].c_str(), status, changed,
                      wrote ? meshio::TextOf(meshio::PathOf(output).filename()).c_str() : "-");
        rows.push_back(row);
        if (wrote) input = output;
        ++number;
        if (status == kBatchBadInput) { // a refused output: the steps after it would work on the wrong file
            worst = status;
            break;
        }
    }
    std::cout << "   step                               server         status   changed   result\n";
    for (const std::string &row : rows) std::cout << row << "\n";
    std::cout << "(status: 0 kept, 3 no change, 2 bad input, 1 host violation; meshes and SVGs in " << folder << ")\n";
    return worst;
}

} // namespace orbhost
