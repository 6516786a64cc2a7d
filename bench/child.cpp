/*
 * Spawns a program, times it and collects its exit status and peak resident memory. RunChild does
 * the work at two levels: RunMeasured has it start this same executable with --orb_child_run and
 * capture the output, and in that process ChildRunMain has it run the real program uncaptured. The
 * figures travel back as one line of text, so the printf there and the sscanf here must keep the
 * same order of fields.
 */
#include "child.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdio>

extern char **environ;

namespace bench {

ChildRun RunChild(const std::vector<std::string> &argv, bool capture) {
    ChildRun run;
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    // Close-on-exec keeps both original ends out of the child, which holds just the copy that dup2
    // puts on its stdout.
    if (capture && ::pipe2(pipeEnds, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (capture)
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end, the read below would never see the end of the output.
    if (capture) ::close(pipeEnds[1]);
    if (spawned != 0) {
        if (capture) ::close(pipeEnds[0]);
        return run;
    }
    // Drained before the wait, since a child blocked on a full pipe could not exit.
    if (capture) {
        char buffer[4096];
        for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;)
            if (got > 0)
                run.output.append(buffer, size_t(got));
            else if (errno != EINTR)
                break;
        ::close(pipeEnds[0]);
    }
    int status = 0;
    struct rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
    run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Linux counts ru_maxrss in KiB: 2048 becomes 2097152 bytes.
    run.peakRss = double(usage.ru_maxrss) * 1024.0;
    return run;
}

// The link itself, not where it points: the child runs this very image even after a rebuild
// has replaced the file.
std::string SelfPath() { return "/proc/self/exe"; }

ChildRun RunMeasured(const std::vector<std::string> &argv) {
    std::vector<std::string> all = {SelfPath(), "--orb_child_run"};
    all.insert(all.end(), argv.begin(), argv.end());
    const ChildRun helper = RunChild(all, true);
    ChildRun run;
    if (helper.status != 0 || std::sscanf(helper.output.c_str(), "%d %lf %lf", &run.status, &run.ms, &run.peakRss) != 3)
        run.status = -1;
    return run;
}

int ChildRunMain(int argc, char **argv) {
    if (argc < 1) return 2;
    const ChildRun run = RunChild(std::vector<std::string>(argv, argv + argc));
    std::printf("%d %.6f %.0f\n", run.status, run.ms, run.peakRss);
    // 0 even when the program failed, since its own status travels in the printed line.
    return 0;
}

} // namespace bench
