// Replaces the C allocator for a test binary: counts live blocks and fails
// the chosen allocation. Include in exactly one source file of a binary
// built without the sanitizers (they own malloc).
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
}

namespace {

// Injection state. Only touched by this test's single thread.
bool g_armed = false;
long g_allocations = 0; // while armed
long g_fail_at = 0;     // 1-based allocation that fails; 0: none
bool g_failed = false;  // the chosen allocation came and failed
long g_live = 0;        // blocks allocated and not yet freed, always counted

bool fail_now()
{
    if (!g_armed)
        return false;
    if (++g_allocations != g_fail_at)
        return false;
    g_failed = true;
    return true;
}

} // namespace

extern "C" void* malloc(size_t size)
{
    if (fail_now())
        return nullptr;
    void* p = __libc_malloc(size);
    if (p != nullptr)
        ++g_live;
    return p;
}

extern "C" void* calloc(size_t count, size_t size)
{
    if (fail_now())
        return nullptr;
    void* p = __libc_calloc(count, size);
    if (p != nullptr)
        ++g_live;
    return p;
}

extern "C" void* realloc(void* old, size_t size)
{
    if (old == nullptr)
        return malloc(size);
    if (size == 0) {
        free(old);
        return nullptr;
    }
    if (fail_now())
        return nullptr;
    return __libc_realloc(old, size);
}

extern "C" void free(void* p)
{
    if (p != nullptr)
        --g_live;
    __libc_free(p);
}

namespace {
