// Runs the real program in a fresh folder, as a user would, and checks what
// it prints, what it leaves in its log and how it exits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string program = QX_BINARY_DIR "/converter/gurdo_mqo_to_zmd";

struct runresult {
    int exitcode = -1;
    std::string console;
};

// Runs the program in folder with the arguments; a run that takes over 30 s
// is killed and counts as a failure.
runresult run(const std::string& folder, const std::vector<std::string>& arguments) {
    runresult result;
    int out[2];
    if (pipe(out) != 0) return result;
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        if (chdir(folder.c_str()) != 0) _exit(126);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    bool done = false;
    for (;;) {
        char buffer[4096];
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n > 0) {
            result.console.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (!done && waitpid(child, &status, WNOHANG) == child) done = true;
        if (n == 0 && done) break;
        if (n == 0) {  // output closed, process still running
            waitpid(child, &status, 0);
            done = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            close(out[0]);
            ADD_FAILURE() << "the program did not end";
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    close(out[0]);
    if (WIFEXITED(status)) result.exitcode = WEXITSTATUS(status);
    return result;
}

std::string readbytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The time field is the first 12 columns of every line.
std::string masktimes(const std::string& text) {
    std::string out = text;
    size_t linestart = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        if (i - linestart < 12 && out[i] >= '0' && out[i] <= '9') out[i] = '#';
        if (out[i] == '\n') linestart = i + 1;
    }
    return out;
}

const std::string prefix = "        #.##:" + std::string(25, ' ');

std::string line(const std::string& text) { return prefix + text + "\n"; }

// The 18 banner lines as the program shows them, each padded to 79 columns
// but the title.
const char* const bannerlines[] = {
    "// ----------------------------------------------------------------------------",
    "//              gurdo mqo to zmd file converter version 1.0.3",
    "//                                                                             ",
    "//  gurdo_mqo_to_zmd, version 1.0.3                                            ",
    "//                                                                             ",
    "//  Converts a 3-D model in the Metasequoia MQO text format into a scene:      ",
    "//  a compressed binary scene file (.zmd) and a readable text dump of the      ",
    "//  same scene (.zmd.txt), both written to the current folder.                 ",
    "//                                                                             ",
    "//  Texture images beside the model that follow the naming convention are      ",
    "//  bound to the material channels they name. Every step is reported on        ",
    "//  the console and in the log file qx_mqo.log.                                ",
    "//                                                                             ",
    "//  Copyright (c) 2026 the gurdo_mqo_to_zmd authors.                           ",
    "//  This program comes without any warranty; use it at your own risk.          ",
    "//                                                                             ",
    "//                                                                             ",
    "// ----------------------------------------------------------------------------",
};

// The opening blank line, the banner and the empty line below it.
std::string banner() {
    std::string out = line("");
    for (const char* text : bannerlines) out += line(text);
    return out + line("");
}

class programstart : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(program)) << "build gurdo_mqo_to_zmd first: " << program;
        std::string pattern = (fs::temp_directory_path() / "qxprogram.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::string log() const { return readbytes(folder + "/qx_mqo.log"); }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string folder;
};

TEST_F(programstart, WithoutArgumentsShowsBannerAndUsage) {
    const runresult r = run(folder, {});
    const std::string expect = banner() +
                               line("ERROR:  no mqo input file specified.") +
                               line("  usage:") +
                               line("     gurdo_mqo_to_zmd modelname scale") +
                               line("     modelname = name of mqo model filename") +
                               line("     scale = a scale factor (1 metaseqoia unit is equal to 1m)");
    EXPECT_EQ(masktimes(r.console), expect);
    EXPECT_EQ(log(), r.console) << "the log file holds the same bytes";
    EXPECT_EQ(r.exitcode, 2);
    EXPECT_EQ(files(), (std::vector<std::string>{"qx_mqo.log"})) << "the modules' start-up lines went to the truncated log";
}

TEST_F(programstart, ModelIsTakenFromTheCurrentFolder) {
    fs::create_directory(folder + "/models");
    std::ofstream(folder + "/models/car.mqo") << "Metasequoia Document\n";
    const runresult r = run(folder, {"models/car.mqo", "100"});
    EXPECT_EQ(masktimes(r.console), banner() + line("ERROR:  (mqo file 'car.mqo' not found)"));
    EXPECT_EQ(log(), r.console);
    EXPECT_EQ(r.exitcode, 1);
}

TEST_F(programstart, LeadingSlashIsPartOfTheName) {
    const runresult r = run(folder, {"/car"});
    EXPECT_EQ(masktimes(r.console), banner() + line("ERROR:  (mqo file '/car.mqo' not found)"));
    EXPECT_EQ(r.exitcode, 1);
}

TEST_F(programstart, FolderNamedLikeTheModelIsNotAModel) {
    fs::create_directory(folder + "/car.mqo");
    const runresult r = run(folder, {"car", "abc", "ignored"});
    EXPECT_EQ(masktimes(r.console), banner() + line("ERROR:  (mqo file 'car.mqo' not found)"));
    EXPECT_EQ(r.exitcode, 1);
}

TEST_F(programstart, NameBytesOver127ShowAsQuestionMarks) {
    const runresult r = run(folder, {"d\xC3\xA9j\xC3\xA0.old.mqo"});
    EXPECT_EQ(masktimes(r.console), banner() + line("ERROR:  (mqo file 'd??j??.old.mqo' not found)"));
    EXPECT_EQ(r.exitcode, 1);
}

}  // namespace
