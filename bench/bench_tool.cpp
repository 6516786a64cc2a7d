// UV_Sym_Tool: the first build (the collection), one APPLY adjust, and write-back builds, with
// the collection's peak memory and the std::sort of its samples as the yardsticks. The
// collection is timed twice: on a fresh heap, as a user's first activation meets it, and on a
// warm one (memory already faulted in and reused), where what is left beside the host's reads
// is the module's own work.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "collection.h"
#include "driver.h"
#include "frame/memory.h"
#include "meshes.h"
#include "sizes.h"

namespace bench {

namespace {

// The latest grid made; the sweeps ask for one size many times in a row.
const hostsim::Mesh &Grid(int64_t quads) {
    static int64_t madeFor = -1;
    static hostsim::Mesh mesh;
    if (madeFor != quads) {
        mesh = GridMesh(quads);
        madeFor = quads;
    }
    return mesh;
}

} // namespace

// The samples of a collection in the order the tool finds them: values of their own corner by
// corner, then shared values point by point.
std::vector<Sample> CollectionSamples(const hostsim::Host &host, const hostsim::Mesh &mesh) {
    std::vector<Sample> samples;
    const hostsim::UVMap &map = mesh.maps[0];
    for (uint32_t p = 0; p < mesh.polygons.size(); ++p)
        for (uint32_t point : mesh.polygons[p]) {
            auto it = map.corners.find({p, point});
            if (it != map.corners.end())
                samples.push_back({it->second.u, it->second.v, host.ids().Polygon(p), host.ids().Point(point)});
        }
    map.points.ForEach([&](uint32_t point, const hostsim::UV &uv) {
        samples.push_back({uv.u, uv.v, nullptr, host.ids().Point(point)});
    });
    return samples;
}

// The bytes of the arrays a collection holds at once by the reference algorithm: the polygon
// list, the corner counts, the corners, the samples, the run table, the refs and the handles.
double PrescribedBytes(const hostsim::Mesh &mesh, int64_t samples, int64_t handles) {
    const double n = double(mesh.polygons.size());
    double corners = 0;
    for (const auto &polygon : mesh.polygons) corners += double(polygon.size());
    const double s = double(samples);
    const double h = double(handles);
    const double pointer = sizeof(void *);
    return n * pointer + (n + 1) * 4 + (corners + 1) * (16 + 2 * pointer) + (s + 1) * (8 + 2 * pointer) + s * 8 +
           (s + h) * 2 * pointer + (h + 1) * (16 + pointer) + double(mesh.maps[0].name.size() + 1);
}

namespace {

void Collect(benchmark::State &state) {
    const int64_t quads = state.range(0);
    UseReference(int(state.range(1)));
    hostsim::Host host({}, Grid(quads));
    size_t peak = 0;
    int handles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<ToolSession>(host);
        hostsim::Edit *edit = session->BeginEdit();
        ModuleAllocResetPeak();
        const size_t base = ModuleAllocLiveBytes();
        state.ResumeTiming();
        LWError problem = session->BuildOn(edit);
        state.PauseTiming();
        if (problem != nullptr) state.SkipWithError(problem);
        peak = ModuleAllocPeakBytes() - base;
        handles = session->HandleCount();
        session.reset();
        state.ResumeTiming();
    }
    const double samples = double(CollectionSamples(host, host.mesh()).size());
    const double prescribed = PrescribedBytes(host.mesh(), int64_t(samples), handles);
    state.counters["quads"] = double(quads);
    state.counters["samples"] = samples;
    state.counters["handles"] = handles;
    state.counters["peak_bytes"] = double(peak);
    state.counters["prescribed_bytes"] = prescribed;
    state.counters["peak_ratio"] = double(peak) / prescribed;
    UseReference(0);
}

// The host's share of a collection: the reads it cannot do without, on the same edits.
void CollectHostReads(benchmark::State &state) {
    const int64_t quads = state.range(0);
    hostsim::Host host({}, Grid(quads));
    const std::string map = *host.mesh().currentMap;
    for (auto _ : state) {
        state.PauseTiming();
        host.BeginStep(0, nullptr);
        hostsim::Edit *edit = host.BeginEdit(0, false);
        state.ResumeTiming();
        benchmark::DoNotOptimize(CollectionReads(edit->Op(), map.c_str()));
        state.PauseTiming();
        edit->Discard();
        state.ResumeTiming();
    }
    state.counters["quads"] = double(quads);
}

} // namespace

void TouchPrescribed(const hostsim::Mesh &mesh, double bytes) {
    // One block per array, in the proportions of the reference collection.
    const double n = double(mesh.polygons.size()), corners = 4 * n;
    const double parts[] = {n * 8 + (n + 1) * 4, (corners + 1) * 32};
    std::vector<void *> blocks;
    double rest = bytes;
    for (double part : parts) {
        void *b = ModuleAllocArray(size_t(part), 1);
        std::memset(b, 0, size_t(part));
        blocks.push_back(b);
        rest -= part;
    }
    void *b = ModuleAllocArray(size_t(rest), 1);
    std::memset(b, 0, size_t(rest));
    blocks.push_back(b);
    for (void *block : blocks) ModuleFree(block);
}

namespace {

// What writing the reference algorithm's arrays costs alone: blocks of their sizes from the
// module's allocator, every byte written, released. Fresh blocks of this size come from the
// system as untouched pages, so this is mostly the page faults every collection pays.
void TouchArrays(benchmark::State &state) {
    const int64_t quads = state.range(0);
    const hostsim::Mesh &mesh = Grid(quads);
    hostsim::Host host({}, mesh);
    int handles = 0;
    {
        ToolSession session(host);
        session.Build();
        handles = session.HandleCount();
    }
    const double bytes = PrescribedBytes(host.mesh(), int64_t(CollectionSamples(host, host.mesh()).size()), handles);
    for (auto _ : state) {
        TouchPrescribed(mesh, bytes);
        benchmark::ClobberMemory();
    }
    state.counters["quads"] = double(quads);
    state.counters["bytes"] = bytes;
}

} // namespace

void SortByU(std::vector<Sample> *work) {
    std::sort(work->begin(), work->end(), [](const Sample &a, const Sample &b) {
        int c = a.u < b.u ? -1 : (a.u > b.u ? 1 : 0);
        return c < 0;
    });
    benchmark::DoNotOptimize(work->data());
}

namespace {

// The sort of the collection's samples by U alone, with the comparator of the grouping.
void SortSamples(benchmark::State &state) {
    const int64_t quads = state.range(0);
    hostsim::Host host({}, Grid(quads));
    const std::vector<Sample> samples = CollectionSamples(host, host.mesh());
    std::vector<Sample> work;
    for (auto _ : state) {
        state.PauseTiming();
        work = samples;
        state.ResumeTiming();
        SortByU(&work);
    }
    state.counters["quads"] = double(quads);
    state.counters["samples"] = double(samples.size());
}

// While alive, freed memory stays in the process's heap, faulted in, for the next allocation to
// reuse: no block gets a mapping of its own (which would be handed back at free) and the heap's
// top is never trimmed. The warm figures below are each made under one; it restores glibc's
// default limits and hands the memory back when it ends. glibc's sliding threshold for blocks
// of their own stays off once a limit has been set, which is why the warm benchmarks are
// registered after every other.
class WarmHeap {
public:
    WarmHeap() {
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, -1);
    }
    ~WarmHeap() {
        mallopt(M_MMAP_MAX, kDefaultMmapMax);
        mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold);
        malloc_trim(0);
    }
    WarmHeap(const WarmHeap &) = delete;
    WarmHeap &operator=(const WarmHeap &) = delete;

private:
    static constexpr int kDefaultMmapMax = 65536;
    static constexpr int kDefaultTrimThreshold = 128 * 1024;
};

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The collection on a warm heap, with its two yardsticks made in the same iterations, so that
// whatever else the machine runs weighs on all three alike: each iteration times the host's
// reads, a collection and the sort of the samples, in turn, each after one untimed round. The
// benchmark's own time is the collection's; the counters are the least of the iterations,
// each in milliseconds: collect_ms, reads_ms, sort_ms, and own_ms, the collection less the
// reads, the module's own work.
void CollectWarm(benchmark::State &state) {
    WarmHeap warm;
    const int64_t quads = state.range(0);
    hostsim::Host host({}, Grid(quads));
    const std::string map = *host.mesh().currentMap;
    const std::vector<Sample> samples = CollectionSamples(host, host.mesh());
    std::vector<Sample> work = samples;
    int handles = 0;
    auto reads = [&] {
        host.BeginStep(0, nullptr);
        hostsim::Edit *edit = host.BeginEdit(0, false);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(CollectionReads(edit->Op(), map.c_str()));
        const double ms = MsSince(start);
        edit->Discard();
        return ms;
    };
    auto collect = [&] {
        auto session = std::make_unique<ToolSession>(host);
        hostsim::Edit *edit = session->BeginEdit();
        const auto start = std::chrono::steady_clock::now();
        LWError problem = session->BuildOn(edit);
        const double ms = MsSince(start);
        if (problem != nullptr) state.SkipWithError(problem);
        handles = session->HandleCount();
        return ms;
    };
    auto sort = [&] {
        work = samples;
        const auto start = std::chrono::steady_clock::now();
        SortByU(&work);
        return MsSince(start);
    };
    reads();
    collect();
    sort();
    double least[3] = {INFINITY, INFINITY, INFINITY};
    for (auto _ : state) {
        least[1] = std::min(least[1], reads());
        const double collection = collect();
        least[0] = std::min(least[0], collection);
        least[2] = std::min(least[2], sort());
        state.SetIterationTime(collection / 1e3);
    }
    state.counters["quads"] = double(quads);
    state.counters["samples"] = double(samples.size());
    state.counters["handles"] = handles;
    state.counters["collect_ms"] = least[0];
    state.counters["reads_ms"] = least[1];
    state.counters["sort_ms"] = least[2];
    state.counters["own_ms"] = least[0] - least[1];
}

// A collected tool with handle 0 marked and the APPLY press made.
std::unique_ptr<ToolSession> MarkedSession(hostsim::Host &host) {
    auto session = std::make_unique<ToolSession>(host);
    session->Build();
    session->Press(true, false);
    session->Adjust(0);
    session->Press(false, false);
    return session;
}

void Apply(benchmark::State &state) {
    const int64_t quads = state.range(0);
    UseReference(int(state.range(1)));
    hostsim::Host host({}, Grid(quads));
    auto session = MarkedSession(host);
    const int target = session->HandleCount() / 2;
    for (auto _ : state) benchmark::DoNotOptimize(session->Adjust(target));
    state.counters["quads"] = double(quads);
    session.reset();
    UseReference(0);
}

void WriteBack(benchmark::State &state) {
    const int64_t quads = state.range(0);
    const int64_t changed = state.range(1);
    hostsim::Host host({}, Grid(quads));
    auto session = MarkedSession(host);
    const int64_t handles = session->HandleCount();
    for (int64_t i = 0; i < changed; ++i) session->Adjust(int(i * handles / changed));
    for (auto _ : state) {
        state.PauseTiming();
        hostsim::Edit *edit = session->BeginEdit();
        state.ResumeTiming();
        session->BuildOn(edit);
    }
    state.counters["quads"] = double(quads);
    state.counters["changed"] = double(changed);
    session.reset();
}

} // namespace

namespace {

// The grids past the sweep that the full run adds: 3 x 10^6 and 10^7 quads, up to the cap, and
// only when the sweep itself reaches 10^6.
std::vector<int64_t> ScaleQuads() {
    std::vector<int64_t> sizes;
    if (RunSizes().maxQuads < 1000000) return sizes;
    for (int64_t quads : {int64_t(3000000), int64_t(10000000)})
        if (quads <= RunSizes().maxScaleQuads) sizes.push_back(quads);
    return sizes;
}

} // namespace

void RegisterToolBenchmarks() {
    for (int64_t quads : QuadSweep())
        for (int reference = 0; reference <= 1; ++reference) {
            benchmark::RegisterBenchmark("collect", Collect)
                ->Args({quads, reference})
                ->ArgNames({"quads", "ref"})
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->ComputeStatistics("min", LeastOf);
        }
    for (int64_t quads : QuadSweep())
        benchmark::RegisterBenchmark("collect_host_reads", CollectHostReads)
            ->Arg(quads)
            ->ArgName("quads")
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->ComputeStatistics("min", LeastOf);
    for (int64_t quads : QuadSweep())
        benchmark::RegisterBenchmark("collect_touch_arrays", TouchArrays)
            ->Arg(quads)
            ->ArgName("quads")
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->ComputeStatistics("min", LeastOf);
    for (int64_t quads : QuadSweep())
        benchmark::RegisterBenchmark("sort_samples", SortSamples)
            ->Arg(quads)
            ->ArgName("quads")
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->ComputeStatistics("min", LeastOf);
    for (int64_t quads : QuadSweep())
        for (int reference = 0; reference <= 1; ++reference)
            benchmark::RegisterBenchmark("apply", Apply)
                ->Args({quads, reference})
                ->ArgNames({"quads", "ref"})
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime()
                ->ComputeStatistics("min", LeastOf);
    for (int64_t quads : QuadSweep())
        for (int64_t changed : {int64_t(1), int64_t(100), int64_t(10000)})
            if (changed <= quads) // a grid has more handles than quads
                benchmark::RegisterBenchmark("write_back", WriteBack)
                    ->Args({quads, changed})
                    ->ArgNames({"quads", "changed"})
                    ->Unit(benchmark::kMicrosecond)
                    ->UseRealTime()
                    ->ComputeStatistics("min", LeastOf);
}

void RegisterWarmToolBenchmarks() {
    std::vector<int64_t> sizes = QuadSweep();
    const std::vector<int64_t> scale = ScaleQuads();
    sizes.insert(sizes.end(), scale.begin(), scale.end());
    // Size by size, so that each grid is made once.
    for (int64_t quads : sizes) {
        benchmark::RegisterBenchmark("collect_warm", CollectWarm)
            ->Arg(quads)
            ->ArgName("quads")
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->ComputeStatistics("min", LeastOf);
        if (quads > RunSizes().maxQuads)
            benchmark::RegisterBenchmark("apply", Apply)
                ->Args({quads, 0})
                ->ArgNames({"quads", "ref"})
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime()
                ->ComputeStatistics("min", LeastOf);
    }
}

} // namespace bench
