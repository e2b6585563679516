/* Runs code that used to loop for ever in a child process with a time limit,
 * so that a regression fails its test instead of hanging the suite (and
 * eating the machine's memory while it does). */
#ifndef OSTREL_TESTS_WATCHDOG_H
#define OSTREL_TESTS_WATCHDOG_H

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#if defined(__SANITIZE_ADDRESS__)
#define OSTREL_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSTREL_TEST_UNDER_ASAN 1
#endif
#endif

/* True when `body` returned true within `seconds` in a forked child. The
 * child's address space is capped too, except under AddressSanitizer, whose
 * shadow memory needs more than any sensible cap. */
inline bool finishesWithin(unsigned seconds, std::function<bool()> const& body)
{
    pid_t const child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
#ifndef OSTREL_TEST_UNDER_ASAN
        struct rlimit const cap = {1ul << 30, 1ul << 30};
        setrlimit(RLIMIT_AS, &cap);
#endif
        alarm(seconds);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

#endif
