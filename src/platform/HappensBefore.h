// Hand-offs that ThreadSanitizer cannot see by itself, made visible to it.
//
// Qt is not built with ThreadSanitizer, so a blocking queued call (the worker
// posts a function and waits on Qt's own semaphore until the user-interface
// thread has run it) orders the two threads without the sanitizer knowing.
// The sender calls HappensBefore(token) before it hands over; the receiver
// calls HappensAfter(token) once it has taken over. Both compile to nothing
// in a build without ThreadSanitizer.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define VELMORA_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELMORA_TSAN 1
#endif
#endif

#ifdef VELMORA_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace velmora::platform {

inline void HappensBefore([[maybe_unused]] const void* token) {
#ifdef VELMORA_TSAN
    __tsan_release(const_cast<void*>(token));
#endif
}

inline void HappensAfter([[maybe_unused]] const void* token) {
#ifdef VELMORA_TSAN
    __tsan_acquire(const_cast<void*>(token));
#endif
}

}  // namespace velmora::platform
