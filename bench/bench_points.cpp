// The point commands over N selected points, each run as a scenario step runs it (panels
// confirmed as they open), against the host's own loops over the same points: scan-and-write
// with the ID scan and with the classic scan, and scan-and-read (classic scan) for the
// commands that only read; for the mirror commands scan-and-write of half the points (the
// targets), and for UV_GetAngle scan-and-read that stops after its three points.
#include <benchmark/benchmark.h>

#include "driver.h"
#include "meshes.h"
#include "sizes.h"

namespace bench {

namespace {

const char *const kPointCommands[] = {"UV_SetAlign",  "UV_XSymmetrize", "UV_YSymmetrize", "RoundUVValue",
                                      "UV_GetLength", "UV_GetAngle",    "UV_RotX",        "UV_RotY"};

// A grid of about N quads with its first N points selected.
hostsim::Mesh Selected(int64_t points) { return GridMesh(points, points); }

void PointCommand(benchmark::State &state, const char *name) {
    const int64_t points = state.range(0);
    ActivateFunc *activate = FindActivation("CommandSequence", name);
    hostsim::Host host({}, Selected(points));
    host.RunCommand(0, name, activate, ServerData(), nullptr); // warms the heap, untimed
    for (auto _ : state) {
        hostsim::StepRecord step = host.RunCommand(0, name, activate, ServerData(), nullptr);
        benchmark::DoNotOptimize(step);
    }
    state.counters["points"] = double(points);
}

void HostScanAndWrite(benchmark::State &state, bool classic) {
    const int64_t points = state.range(0);
    hostsim::Host host({}, Selected(points));
    ScanAndWrite(host, classic); // warms the heap, untimed
    for (auto _ : state) benchmark::DoNotOptimize(ScanAndWrite(host, classic));
    state.counters["points"] = double(points);
}

void HostScanAndWriteHalf(benchmark::State &state) {
    const int64_t points = state.range(0);
    hostsim::Host host({}, Selected(points));
    ScanAndWriteHalf(host); // warms the heap, untimed
    for (auto _ : state) benchmark::DoNotOptimize(ScanAndWriteHalf(host));
    state.counters["points"] = double(points);
}

// `limit` values at most (-1: all), as host_scan_read_classic and host_scan_read_first3.
void HostScanAndRead(benchmark::State &state, int64_t limit) {
    const int64_t points = state.range(0);
    hostsim::Host host({}, Selected(points));
    uint32_t checksum = 0;
    ScanAndRead(host, &checksum, limit); // warms the heap, untimed
    for (auto _ : state) {
        benchmark::DoNotOptimize(ScanAndRead(host, &checksum, limit));
        benchmark::DoNotOptimize(checksum);
    }
    state.counters["points"] = double(points);
}

} // namespace

void RegisterPointBenchmarks() {
    for (int64_t points : QuadSweep()) {
        benchmark::RegisterBenchmark("host_scan_write", HostScanAndWrite, false)
            ->Arg(points)
            ->ArgName("points")
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->ComputeStatistics("min", LeastOf);
        benchmark::RegisterBenchmark("host_scan_write_classic", HostScanAndWrite, true)
            ->Arg(points)
            ->ArgName("points")
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->ComputeStatistics("min", LeastOf);
        benchmark::RegisterBenchmark("host_scan_write_half", HostScanAndWriteHalf)
            ->Arg(points)
            ->ArgName("points")
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->ComputeStatistics("min", LeastOf);
        benchmark::RegisterBenchmark("host_scan_read_first3", HostScanAndRead, int64_t(3))
            ->Arg(points)
            ->ArgName("points")
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->ComputeStatistics("min", LeastOf);
        benchmark::RegisterBenchmark("host_scan_read_classic", HostScanAndRead, int64_t(-1))
            ->Arg(points)
            ->ArgName("points")
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->ComputeStatistics("min", LeastOf);
        for (const char *name : kPointCommands)
            benchmark::RegisterBenchmark((std::string("point/") + name).c_str(), PointCommand, name)
                ->Arg(points)
                ->ArgName("points")
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->ComputeStatistics("min", LeastOf);
    }
}

} // namespace bench
