// Watches the size of every allocation a test binary makes: the largest one
// asked for while watching. Include in exactly one source file of a binary.
// Without sanitizers the C allocator is replaced (requests above kRefuseAbove
// are refused, so that a runaway request shows in the figure without taking
// the machine's memory); under AddressSanitizer its allocation hook is used,
// and requests above the same bound are refused by the sanitizer's options
// instead, which hides them from the figure: sizes are judged in the plain
// build, memory errors in the sanitizer build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace AllocProbe {

constexpr size_t kRefuseAbove = size_t{1} << 30;

inline bool g_watching = false;
inline size_t g_largest = 0;

inline void seen(size_t size)
{
    if (g_watching && size > g_largest)
        g_largest = size;
}

inline void start()
{
    g_largest = 0;
    g_watching = true;
}

// The largest allocation asked for since start().
inline size_t stop()
{
    g_watching = false;
    return g_largest;
}

} // namespace AllocProbe

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's hook, declared here: not every compiler installs
// the sanitizer headers.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));

extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=1024"; }

namespace {
void probe_malloc_hook(const volatile void*, size_t size) { AllocProbe::seen(size); }
void probe_free_hook(const volatile void*) {}
const int g_probe_installed = __sanitizer_install_malloc_and_free_hooks(probe_malloc_hook, probe_free_hook);
} // namespace

#else
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);

void* malloc(size_t size)
{
    AllocProbe::seen(size);
    if (AllocProbe::g_watching && size > AllocProbe::kRefuseAbove)
        return nullptr;
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total))
        total = SIZE_MAX;
    AllocProbe::seen(total);
    if (AllocProbe::g_watching && total > AllocProbe::kRefuseAbove)
        return nullptr;
    return __libc_calloc(count, size);
}

void* realloc(void* old, size_t size)
{
    AllocProbe::seen(size);
    if (AllocProbe::g_watching && size > AllocProbe::kRefuseAbove)
        return nullptr;
    return __libc_realloc(old, size);
}

void free(void* p) { __libc_free(p); }
}
#endif
