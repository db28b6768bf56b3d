// Logging of the acquisition server: masks, the log stream and system error reports.
#include "server/primary_log.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>

namespace {
std::atomic<unsigned> g_level_mask{LOG_DEFAULT_LEVEL_MASK};
std::atomic<unsigned> g_module_mask{LOG_DEFAULT_MODULE_MASK};
std::atomic<std::FILE*> g_stream{nullptr};
// Held while a line is written and while the stream is switched, so that a stream is never
// closed (by whoever switched away from it) under a line being written to it.
std::mutex g_write_mutex;
} // namespace

void primary_log_set_masks(unsigned level_mask, unsigned module_mask)
{
    g_level_mask.store(level_mask);
    g_module_mask.store(module_mask);
}

void primary_log_set_stream(std::FILE* stream)
{
    std::lock_guard<std::mutex> lock(g_write_mutex);
    g_stream.store(stream);
}

std::FILE* primary_log_stream()
{
    std::FILE* s = g_stream.load();
    return s ? s : stdout;
}

bool primary_log_enabled(unsigned module, unsigned levels)
{
    return (module & g_module_mask.load()) != 0 && (levels & g_level_mask.load()) != 0;
}

void primary_log(unsigned module, unsigned levels, const char* format, ...)
{
    if (!primary_log_enabled(module, levels))
        return;
    va_list args;
    va_start(args, format);
    {
        std::lock_guard<std::mutex> lock(g_write_mutex);
        std::FILE* out = primary_log_stream();
        std::vfprintf(out, format, args);
        std::fflush(out);
    }
    va_end(args);
}

void primary_syserr(const char* text)
{
    int err = errno;
    std::string t = text ? text : "";
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r'))
        t.pop_back();
    char buf[256];
    const char* msg = strerror_r(err, buf, sizeof buf);
    std::fprintf(stderr, "%s: %s\n", t.c_str(), msg);
}
