// Starts a program as a child process for tests that run whole programs: its
// words, its environment and where its output goes.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

extern char** environ;

struct SSpawnOptions {
    // Variables set (or replaced) on top of this process's environment.
    std::map<std::string, std::string> variables;
    // This process's variables the child does not get.
    std::vector<std::string> removed;
    // The file the standard output and error go to; none: inherited.
    std::string outputFile;
    // The program is looked up on PATH.
    bool searchPath = false;
    // Standard input, output and error are closed in the child (a launcher
    // that closes them); outputFile is then not used.
    bool closeStandardStreams = false;
};

// Starts words[0] with the words as its arguments; the child's process id, or
// -1 when it could not be started.
inline pid_t SpawnProgram(std::vector<std::string> words, const SSpawnOptions& options = {}) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        bool removed = options.variables.count(name) > 0;
        for (const std::string& unwanted : options.removed)
            removed = removed || unwanted == name;
        if (!removed) variables.push_back(variable);
    }
    for (const auto& [name, value] : options.variables)
        variables.push_back(name + "=" + value);

    std::vector<char*> argv, envp;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.closeStandardStreams) {
        for (int stream = 0; stream <= 2; ++stream)
            posix_spawn_file_actions_addclose(&actions, stream);
    } else if (!options.outputFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, options.outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = -1;
    const int result = options.searchPath
                           ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data())
                           : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? pid : -1;
}

// The exit code of a process that ended (128 + the signal when a signal
// ended it).
inline int ExitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the game `program` headless (no display, no sound device) on the
// install folder `install`, with its frame time at 0.01 s and `words` after
// those options, and waits for it to end. Its exit code (-1 when it could
// not be started), with what it wrote to standard output and error in
// *output (by way of the file output.txt in the current folder).
inline int RunHeadlessGame(const std::string& program, const std::string& install,
                           const std::vector<std::string>& words, std::string* output) {
    SSpawnOptions options;
    options.variables = {{"ZANDRIFT_DIR", std::filesystem::absolute(install).string()},
                         {"ALSOFT_DRIVERS", "null"}};
    options.removed = {"DISPLAY", "WAYLAND_DISPLAY"};
    options.outputFile = "output.txt";
    std::vector<std::string> command = {program, "-headless", "-constantframetime:0.01"};
    command.insert(command.end(), words.begin(), words.end());
    const pid_t pid = SpawnProgram(command, options);
    if (pid <= 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream file(options.outputFile, std::ios::binary);
    output->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return ExitCodeOf(status);
}

// For programs that open X windows: leak detection off in a sanitized build,
// every other check left as the caller's environment sets it. The window
// system's libraries are unloaded at exit, so what they still hold shows up
// in modules no suppression can name. Harmless without the sanitizers.
inline void AddNoLeakCheck(std::map<std::string, std::string>& variables) {
    const char* options = std::getenv("ASAN_OPTIONS");
    const std::string before = options && *options ? std::string(options) + ":" : "";
    variables["ASAN_OPTIONS"] = before + "detect_leaks=0";
}
