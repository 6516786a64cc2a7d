// OBJ files whose faces are in many groups: one "g" line naming G groups, then F triangles.
// Each step of a batch run's file work is timed on its own: reading, selecting a group,
// writing back over the source, writing anew as OBJ and as LWO2 (the groups become parts).
// At a given F the times should not grow with G beyond the cost of the longer "g" line.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "file_runs.h"
#include "meshio/meshfile.h"
#include "runner/batch_selection.h"
#include "sizes.h"
#include "tests/memory/costly_files.h"

namespace bench {

namespace {

enum Step { kRead, kSelect, kWriteOver, kWriteObj, kWriteLwo2 };

void ObjGroups(benchmark::State &state, Step step) {
    const int64_t names = state.range(0), faces = state.range(1);
    const std::vector<uint8_t> bytes = costly::ManyGroupsFile(size_t(names), size_t(faces));
    meshio::MeshFile file;
    meshio::Problem problem;
    if (!meshio::ReadMeshBytes("groups.obj", meshio::Format::kObj, bytes, file, problem)) {
        state.SkipWithError(problem.Text().c_str());
        return;
    }
    orbhost::SelectionRequest request;
    request.groups = {"g" + std::to_string(names - 1)};
    std::vector<uint8_t> out;
    for (auto _ : state) {
        bool ok = true;
        switch (step) {
        case kRead: {
            meshio::MeshFile again;
            ok = meshio::ReadMeshBytes("groups.obj", meshio::Format::kObj, bytes, again, problem);
            benchmark::DoNotOptimize(again.mesh.groups.data());
            break;
        }
        case kSelect:
            ok = !orbhost::ApplySelection(file.mesh, request);
            break;
        case kWriteOver:
            ok = meshio::EncodeMeshFile(file, meshio::Format::kObj, out, problem);
            break;
        case kWriteObj:
            ok = meshio::WriteObjFresh(file.mesh, out, problem);
            break;
        case kWriteLwo2:
            ok = meshio::EncodeMeshFile(file, meshio::Format::kLwo2, out, problem);
            break;
        }
        if (!ok) {
            state.SkipWithError("the step failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["names"] = double(names);
    state.counters["faces"] = double(faces);
    state.counters["file_bytes"] = double(bytes.size());
}

} // namespace

void RegisterObjBenchmarks() {
    const std::pair<const char *, Step> steps[] = {{"obj_groups/read", kRead},
                                                   {"obj_groups/select", kSelect},
                                                   {"obj_groups/write_over", kWriteOver},
                                                   {"obj_groups/write_obj", kWriteObj},
                                                   {"obj_groups/write_lwo2", kWriteLwo2}};
    std::vector<std::pair<int64_t, int64_t>> shapes; // names, faces
    for (int64_t faces : QuadSweep()) {
        shapes.push_back({1, faces});
        shapes.push_back({faces, faces});
        shapes.push_back({10 * faces, faces});
    }
    for (const auto &[name, step] : steps)
        for (const auto &[names, faces] : shapes)
            benchmark::RegisterBenchmark(name, ObjGroups, step)
                ->Args({names, faces})
                ->ArgNames({"names", "faces"})
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->ComputeStatistics("min", LeastOf);
    RegisterFileRunBenchmarks();
}

} // namespace bench
