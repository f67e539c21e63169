// Progress goes to standard error only when that is a terminal, and never
// changes a byte of standard output or of the log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/converter/converterrun.h"

namespace {

using namespace convertertest;

// A grid of quads, long enough for the reader to report along the way.
std::string gridmodel(int n) {
    std::string mqo =
        "Metasequoia Document\nFormat Text Ver 1.0\n\nMaterial 1 {\n\t\"m\" col(1 1 1 1)\n}\n"
        "Object \"g\" {\n\tvertex " +
        std::to_string((n + 1) * (n + 1)) + " {\n";
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            mqo += "\t\t" + std::to_string(i) + " " + std::to_string((i * j) % 7) + " " + std::to_string(j) + "\n";
    mqo += "\t}\n\tface " + std::to_string(n * n) + " {\n";
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i;
            mqo += "\t\t4 V(" + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + n + 2) +
                   " " + std::to_string(a + n + 1) + ") M(0) UV(0 0 1 0 1 1 0 1)\n";
        }
    }
    return mqo + "\t}\n}\nEof\n";
}

struct terminalrun {
    int exitcode = -1;
    std::string terminal;  // what reached the terminal: standard error only
    std::string console;   // standard output, sent to a file
};

// Runs the converter in dir with standard error on a pseudo-terminal and
// standard output in a file.
terminalrun runonterminal(const fs::path& dir, const std::vector<std::string>& arguments) {
    terminalrun r;
    const fs::path out = dir.string() + ".stdout";
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0) _exit(126);
        dup2(o, 1);
        alarm(qxtest::processlimits{}.seconds);
        std::vector<char*> argv{const_cast<char*>("gurdo_mqo_to_zmd")};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(executable.c_str(), argv.data());
        _exit(127);
    }
    if (child < 0) return r;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) {
            r.terminal.append(buffer, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the child has closed its side
        }
    }
    close(master);
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) r.exitcode = WEXITSTATUS(status);
    r.console = readfile(out);
    return r;
}

TEST(progress, ShownOnATerminalOnly) {
    const std::string mqo = gridmodel(100);
    const fs::path onterminal = scratch("progress_terminal");
    writefile(onterminal / "model.mqo", mqo);
    const terminalrun t = runonterminal(onterminal, {"model", "100"});
    fs::path piped;
    const runresult p = convertmodel("progress_pipe", mqo, &piped);
    ASSERT_EQ(t.exitcode, 0);
    ASSERT_EQ(p.exitcode, 0);

    // the same output and log, byte for byte apart from the times
    EXPECT_EQ(masktimes(t.console), masktimes(p.console));
    EXPECT_EQ(masktimes(readfile(onterminal / "qx_mqo.log")), masktimes(readfile(piped / "qx_mqo.log")));
    EXPECT_EQ(readfile(onterminal / "model.zmd.txt"), readfile(piped / "model.zmd.txt"));
    EXPECT_EQ(readfile(onterminal / "model.zmd"), readfile(piped / "model.zmd"));
    EXPECT_EQ(p.errors, "") << "nothing on standard error when it is not a terminal";

    // on the terminal: each step, the share done, updated in place, and a blank line at the end
    for (const char* step : {"reading", "writing the text dump", "serialising", "compressing", "writing files"})
        EXPECT_NE(t.terminal.find(step), std::string::npos) << step << "\n" << t.terminal;
    EXPECT_NE(t.terminal.find("reading                     100%\r"), std::string::npos) << t.terminal;
    EXPECT_NE(t.terminal.find("compressing                 100%\r"), std::string::npos) << t.terminal;
    EXPECT_GT(countof(t.terminal, "%\r"), 3u);
    EXPECT_EQ(t.terminal.find('\n'), std::string::npos) << "the line never moves on";
    const std::string cleared = std::string(32, ' ') + "\r";
    ASSERT_GE(t.terminal.size(), cleared.size());
    EXPECT_EQ(t.terminal.substr(t.terminal.size() - cleared.size()), cleared);
}

TEST(progress, NothingBeforeTheModelIsFound) {
    const fs::path folder = scratch("progress_missing");
    const terminalrun t = runonterminal(folder, {"model", "100"});
    EXPECT_EQ(t.exitcode, 1);
    EXPECT_EQ(t.terminal, "");
    EXPECT_NE(t.console.find("ERROR:  (mqo file 'model.mqo' not found)"), std::string::npos);
}

}  // namespace
