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

// `program ARGS...` run in `workdir` (the current folder when empty), its output kept in two
// files of `folder` while it runs; stopped by SIGALRM after `seconds` if it hangs.
inline ProcessOutcome RunProgram(const std::string &program, const std::vector<std::string> &args,
                                 const std::string &folder, const std::string &workdir = "", unsigned seconds = 20) {
    namespace fs = std::filesystem;
    const std::string outFile = (fs::path(folder) / "program.out").string();
    const std::string errFile = (fs::path(folder) / "program.err").string();
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(100);
        if (!workdir.empty() && chdir(workdir.c_str()) != 0) _exit(100);
        std::vector<char *> argv = {const_cast<char *>(program.c_str())};
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        alarm(seconds);
        execv(program.c_str(), argv.data());
        _exit(101);
    }
    int status = 0;
    waitpid(child, &status, 0);
    auto slurp = [](const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    ProcessOutcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), slurp(outFile),
                           slurp(errFile)};
    std::error_code ignored;
    fs::remove(outFile, ignored);
    fs::remove(errFile, ignored);
    return outcome;
}

} // namespace testfiles
