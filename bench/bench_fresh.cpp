// The collection as a user's first activation meets it: in a process of its own, on a heap that
// holds no freed memory, against its one-core floor. Each figure is one child, orbbench run
// again with --orb_fresh_child=SHAPE:QUADS, which makes the grid and the host, then:
//   - times the host's reads of a collection (collect_host_reads' calls) after one untimed
//     round, so that they are the host's calls alone, on memory already written;
//   - hands every freed page back to the system (malloc_trim(0)), so that every block the
//     collection then takes is first written by it, as in a process that never freed one, and
//     times one collection;
//   - hands the pages back again and times the first write of the arrays the reference
//     algorithm prescribes (TouchPrescribed, of the bytes of this collection's samples and
//     handles);
//   - times the radix sort of the samples' (U, V) keys with their indices on buffers already
//     written, with 8- and with 11-bit digits (each the least of three after one untimed; the
//     quicker is the floor's), and std::sort by U (information).
// The floor is the sort plus the first write: no collection can order its samples for less,
// nor hold the prescribed arrays without writing them. Each repetition of the run is one child.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "child.h"
#include "collection.h"
#include "driver.h"
#include "meshes.h"
#include "radix_sort.h"
#include "sizes.h"

namespace bench {

namespace {

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

const char *const kShapes[] = {"grid", "distinct"};

void CollectFresh(benchmark::State &state) {
    const int64_t quads = state.range(0);
    const char *shape = kShapes[state.range(1)];
    const std::string self = SelfPath();
    // One child per iteration: each one's collection is a first activation, so repetitions
    // must be processes; the run's repetitions give the least of them.
    std::map<std::string, double> figures;
    for (auto _ : state) {
        const ChildRun run = RunChild({self, "--orb_fresh_child=" + std::string(shape) + ":" + std::to_string(quads)},
                                      true);
        if (run.status != 0) {
            state.SkipWithError("the fresh collection's child failed");
            return;
        }
        std::istringstream in(run.output);
        for (std::string key; in >> key;) {
            double value = 0;
            in >> value;
            figures[key] = value;
        }
        state.SetIterationTime(figures["collect_ms"] / 1e3);
    }
    for (const auto &[key, value] : figures) state.counters[key] = value;
    state.counters["quads"] = double(quads);
    state.counters["own_ms"] = figures["collect_ms"] - figures["reads_ms"];
    state.counters["floor_ms"] = figures["radix_ms"] + figures["touch_ms"];
}

} // namespace

int FreshChild(const char *request) {
    const char *colon = std::strchr(request, ':');
    if (colon == nullptr) return 2;
    const std::string shape(request, colon);
    const int64_t quads = std::atoll(colon + 1);
    if (quads <= 0 || (shape != "grid" && shape != "distinct")) return 2;
    hostsim::Host host({}, shape == "grid" ? GridMesh(quads) : DistinctGridMesh(quads));
    const std::string map = *host.mesh().currentMap;

    double reads = INFINITY;
    for (int round = 0; round < 2; ++round) {
        host.BeginStep(0, nullptr);
        hostsim::Edit *edit = host.BeginEdit(0, false);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(CollectionReads(edit->Op(), map.c_str()));
        if (round > 0) reads = MsSince(start);
        edit->Discard();
    }

    malloc_trim(0);
    int handles = 0;
    double collect = 0;
    {
        auto session = std::make_unique<ToolSession>(host);
        hostsim::Edit *edit = session->BeginEdit();
        const auto start = std::chrono::steady_clock::now();
        if (session->BuildOn(edit) != nullptr) return 1;
        collect = MsSince(start);
        handles = session->HandleCount();
    }

    const std::vector<Sample> samples = CollectionSamples(host, host.mesh());
    const double bytes = PrescribedBytes(host.mesh(), int64_t(samples.size()), handles);
    malloc_trim(0);
    auto start = std::chrono::steady_clock::now();
    TouchPrescribed(host.mesh(), bytes);
    const double touch = MsSince(start);

    std::vector<KeyIndex> keys(samples.size()), work, scratch;
    for (size_t i = 0; i < samples.size(); ++i)
        keys[i] = {uint64_t(OrderedBits(samples[i].u)) << 32 | OrderedBits(samples[i].v), i};
    // Each digit width, the least of three after one untimed; the floor is the quicker width.
    double radix[2] = {INFINITY, INFINITY};
    for (int width = 0; width < 2; ++width) {
        for (int round = 0; round < 4; ++round) {
            work = keys;
            start = std::chrono::steady_clock::now();
            RadixSort(work, scratch, width == 0 ? 8 : 11);
            benchmark::DoNotOptimize(work.data());
            if (round > 0) radix[width] = std::min(radix[width], MsSince(start));
        }
        for (size_t i = 1; i < work.size(); ++i)
            if (work[i - 1].key > work[i].key) return 1; // the floor must sort
    }

    // The grid of distinct values holds what it says: no U twice, no V twice (its sort does all
    // its work). Checked on the sorted keys, U's bits then V's, and again V's bits first.
    if (shape == "distinct") {
        for (int half = 0; half < 2; ++half) {
            if (half == 1) {
                for (KeyIndex &k : work) k.key = k.key << 32 | k.key >> 32;
                RadixSort(work, scratch, 11);
            }
            for (size_t i = 1; i < work.size(); ++i)
                if (work[i - 1].key >> 32 == work[i].key >> 32) {
                    std::fprintf(stderr, "orbbench: the grid of distinct values has a %s twice\n", half ? "V" : "U");
                    return 1;
                }
        }
    }

    double sort = INFINITY;
    std::vector<Sample> byU;
    for (int round = 0; round < 2; ++round) {
        byU = samples;
        start = std::chrono::steady_clock::now();
        SortByU(&byU);
        if (round > 0) sort = MsSince(start);
    }
    std::printf("collect_ms %.6f\nreads_ms %.6f\ntouch_ms %.6f\nradix_ms %.6f\nradix8_ms %.6f\nradix11_ms %.6f\n"
                "sort_ms %.6f\nsamples %zu\nhandles %d\nprescribed_bytes %.0f\n",
                collect, reads, touch, std::min(radix[0], radix[1]), radix[0], radix[1], sort, samples.size(), handles,
                bytes);
    return 0;
}

void RegisterFreshBenchmarks() {
    std::vector<int64_t> sizes = QuadSweep();
    if (RunSizes().maxQuads >= 1000000 && RunSizes().maxScaleQuads >= 10000000) sizes.push_back(10000000);
    for (int64_t quads : sizes)
        for (int shape = 0; shape < 2; ++shape)
            benchmark::RegisterBenchmark("collect_fresh", CollectFresh)
                ->Args({quads, shape})
                ->ArgNames({"quads", "distinct"})
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(1)
                ->ComputeStatistics("min", LeastOf);
}

} // namespace bench
