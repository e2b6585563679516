/* The library's diagnostics as the Python module sees them: each call
 * collects what it logged on its own thread, so an exception carries that
 * call's messages and never another thread's; nothing reaches the terminal
 * unless ostrel.set_log_level asked for it. */
#ifndef OSTREL_PYTHON_MESSAGES_H
#define OSTREL_PYTHON_MESSAGES_H

#include <string>
#include <vector>

namespace ostrel_python {

/* "[error] TAG: text", one per message. */
using MessageList = std::vector<std::string>;

/* Installs the module's sink; once, at import. */
void installMessageSink();

/* While alive, the messages this thread logs are collected (errors and
 * warnings always; everything when the log level is "debug"). Scopes
 * nest: an inner one hands its messages on to the outer one. */
class MessageScope {
public:
    MessageScope();
    ~MessageScope();
    MessageScope(MessageScope const&) = delete;
    MessageScope& operator=(MessageScope const&) = delete;

    MessageList const& messages() const { return mMessages; }
    void add(std::string message) { mMessages.push_back(std::move(message)); }

private:
    MessageList mMessages;
    MessageScope* mOuter;
};

/* The level bits (VO_LOG_COMMON_*) echoed on standard error; 0 for none. */
void setEchoMask(int mask);
int echoMask();

} // namespace ostrel_python

#endif
