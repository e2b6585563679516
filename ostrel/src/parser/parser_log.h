/* The graph file parser's messages: one tag for all of them. */
#ifndef OSTREL_PARSER_LOG_H
#define OSTREL_PARSER_LOG_H

#include <ostrel/vo_log_common.h>

#define PARSER_TAG "OSTREL_PARSER[XOS]"
#define PARSER_LOG(level, ...) vo_log_common_debug((level), PARSER_TAG, __VA_ARGS__)
#define PARSER_ERROR(...) PARSER_LOG(VO_LOG_COMMON_ERROR, __VA_ARGS__)

#endif
