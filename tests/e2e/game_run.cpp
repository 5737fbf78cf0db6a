/*
 * Runs the game as a child process with both output streams going to one temporary log, then hands
 * back its exit status and text. DataFolder owns the directory such runs write to, so the object
 * must outlive the runs and any reading of their files.
 */
#include "e2e/game_run.hpp"

#include "platform/io/file_io.hpp"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <sstream>

extern char** environ;

namespace tolva::test {

std::vector<std::string> EventNames(const std::filesystem::path& file) {
    std::vector<std::string> names;
    std::istringstream lines(ReadFile(file).value_or(""));
    for (std::string line; std::getline(lines, line);) {
        // A missing file gives an empty list, but a blank or malformed line, or one without
        // "event", throws.
        names.push_back(nlohmann::json::parse(line).at("event"));
    }
    return names;
}

GameRun RunGame(const std::vector<std::string>& arguments) {
    GameRun run;
    char logTemplate[] = "/tmp/tolva-e2e-XXXXXX";
    const int fd = mkstemp(logTemplate);
    if (fd < 0) {
        return run;
    }
    std::vector<std::string> argv = {TOLVA_GAME_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> raw;
    // The pointers refer into argv's strings, so argv must not change from here until the spawn.
    for (std::string& a : argv) {
        raw.push_back(a.data());
    }
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fd, STDERR_FILENO);
    pid_t pid = 0;
    if (posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // An exit code passes through unchanged, while death by signal 11 becomes 139; if the
        // spawn fails, the status stays -1.
        run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(fd);
    run.output = ReadFile(logTemplate).value_or("");
    unlink(logTemplate);
    return run;
}

DataFolder::DataFolder() {
    std::random_device device;
    m_path = std::filesystem::temp_directory_path() / ("tolva-e2e-data-" + std::to_string(device()));
    std::filesystem::create_directories(m_path);
}

DataFolder::~DataFolder() {
    // The error_code overload reports failure without throwing, which matters in a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace tolva::test
