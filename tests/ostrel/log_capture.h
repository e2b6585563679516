/* Collects what the library logs while a test runs, so that tests can
 * check that a failure was reported and with which words. */
#ifndef OSTREL_TESTS_LOG_CAPTURE_H
#define OSTREL_TESTS_LOG_CAPTURE_H

#include <string>
#include <vector>

#include <ostrel/vo_log_common.h>

struct LoggedMessage {
    int level;
    std::string tag;
    std::string text;
};

/* Installs a sink for its lifetime; only one may be alive at a time. */
class LogCapture {
public:
    LogCapture()
    {
        messages().clear();
        vo_log_common_set_sink(&LogCapture::sink);
    }
    ~LogCapture() { vo_log_common_set_sink(nullptr); }
    LogCapture(LogCapture const&) = delete;
    LogCapture& operator=(LogCapture const&) = delete;

    std::vector<LoggedMessage> const& all() const { return messages(); }
    void clear() { messages().clear(); }

    /* True when some message contains `needle` (and has `level`, unless 0). */
    bool contains(std::string const& needle, int level = 0) const
    {
        for (auto const& m : messages())
            if (m.text.find(needle) != std::string::npos && (level == 0 || m.level == level))
                return true;
        return false;
    }

private:
    static std::vector<LoggedMessage>& messages()
    {
        static std::vector<LoggedMessage> store;
        return store;
    }
    static void sink(int level, const char* tag, const char* message)
    {
        messages().push_back({level, tag ? tag : "", message ? message : ""});
    }
};

#endif
