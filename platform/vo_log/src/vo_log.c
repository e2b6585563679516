/* The family logger: a printf-style sink that stays quiet by default, so that
 * a host embedding the libraries sees nothing unless it asks. */
#include "vo_log/vo_log.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#define VO_LOG_TAG "VO_LOG[XOS]"

static vo_log_handler g_handler;
static void* g_handler_user;

void vo_log_set_handler(vo_log_handler handler, void* user)
{
    g_handler = handler;
    g_handler_user = user;
}

/* Highest level the standard-error sink prints, or -1 when it is off. The
 * variable is read on every call so that a program can switch it on late. */
static int threshold(void)
{
    const char* text = getenv(VO_LOG_ENV);
    if (text == NULL || *text == '\0')
        return -1;
    char* end = NULL;
    long value = strtol(text, &end, 10);
    if (end == text)
        return -1;
    if (value > 255)
        value = 255;
    return (int)value;
}

void vo_log(int level, const char* format, ...)
{
    if (format == NULL)
        return;
    vo_log_handler handler = g_handler;
    if (handler == NULL && level > threshold())
        return;

    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);

    if (handler != NULL) {
        handler(level, message, g_handler_user);
        return;
    }
    fprintf(stderr, VO_LOG_TAG " %s", message);
}
