// Runs a program (orbhost, for what only its main() does) as a child process, its stdout and
// stderr captured. POSIX only: the tests that use it stay out of the Windows builds.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testfiles {

struct ProcessOutcome {
    int status = -1; // the exit status, or 128 + the signal that ended it
    std::string out, err;
};

// A program started and not yet waited for: its process and the files its output goes to.
struct StartedProgram {
    pid_t pid = -1;
    std::string outFile, errFile;
};

// `program ARGS...` started in `workdir` (the current folder when empty), its output going to
// two files of `folder` named after `tag` (so that programs running at once keep theirs apart);
// stopped by SIGALRM after `seconds` if it hangs.
inline StartedProgram StartProgram(const std::string &program, const std::vector<std::string> &args,
                                   const std::string &folder, const std::string &workdir = "", unsigned seconds = 20,
                                   const std::string &tag = "program") {
    namespace fs = std::filesystem;
    StartedProgram started;
    started.outFile = (fs::path(folder) / (tag + ".out")).string();
    started.errFile = (fs::path(folder) / (tag + ".err")).string();
    started.pid = fork();
    if (started.pid == 0) {
        const int out = open(started.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(started.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(100);
        if (!workdir.empty() && chdir(workdir.c_str()) != 0) _exit(100);
        std::vector<char *> argv = {const_cast<char *>(program.c_str())};
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        alarm(seconds);
        execv(program.c_str(), argv.data());
        _exit(101);
    }
    return started;
}

// Waits for a started program to end; its output files are removed once read.
inline ProcessOutcome FinishProgram(const StartedProgram &started) {
    namespace fs = std::filesystem;
    int status = 0;
    waitpid(started.pid, &status, 0);
    auto slurp = [](const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    ProcessOutcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), slurp(started.outFile),
                           slurp(started.errFile)};
    std::error_code ignored;
    fs::remove(started.outFile, ignored);
    fs::remove(started.errFile, ignored);
    return outcome;
}

// `program ARGS...` run to its end, as StartProgram starts it.
inline ProcessOutcome RunProgram(const std::string &program, const std::vector<std::string> &args,
                                 const std::string &folder, const std::string &workdir = "", unsigned seconds = 20) {
    return FinishProgram(StartProgram(program, args, folder, workdir, seconds));
}

} // namespace testfiles
