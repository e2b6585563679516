/* Starting another program from a test and reading what it prints: the
 * probe programs and fresh copies of a test binary. In a cross build the
 * command starts with the emulator's words. */
#ifndef OSTREL_TESTS_CHILD_PROCESS_H
#define OSTREL_TESTS_CHILD_PROCESS_H

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <vector>

struct ChildRun {
    bool started = false; /* spawned and waited for */
    int status = 0;       /* as waitpid gives it */
    std::string output;

    bool exitedZero() const { return started && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

/* Runs `argv` with exactly `envp` (both ending in a null pointer) and
 * collects its standard output, and its standard error too when
 * `withErrors`, until it exits. */
inline ChildRun runChild(std::vector<char*> const& argv, std::vector<char*> const& envp, bool withErrors)
{
    ChildRun run;
    int fds[2];
    if (pipe(fds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    if (withErrors)
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    int const spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char chunk[512];
    ssize_t n = 0;
    while (spawned == 0 && (n = read(fds[0], chunk, sizeof chunk)) > 0)
        run.output.append(chunk, static_cast<std::size_t>(n));
    close(fds[0]);
    run.started = spawned == 0 && waitpid(pid, &run.status, 0) == pid;
    return run;
}

#endif
