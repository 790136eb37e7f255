#pragma once

// What an audio thread must never do: allocate, free, take a lock or wait. Under
// RealtimeSanitizer every such call made inside a VELN_NONBLOCKING function aborts the program
// with a report. In every build, AudioThreadWatch also counts them for the calling thread:
// operator new always, and with VELN_WRAPPED_SYSTEM_CALLS the C allocator, mutexes, condition
// variables, semaphores and sleeps as our code and JUCE's call them.

#if defined(__has_feature)
#if __has_feature(realtime_sanitizer)
#define VELN_REALTIME_SANITIZER 1
#endif
#endif

#if VELN_REALTIME_SANITIZER
#define VELN_NONBLOCKING [[clang::nonblocking]]
#else
#define VELN_NONBLOCKING
#endif

struct AudioThreadReport
{
    int allocations = 0;
    int locks = 0;
    int waits = 0;

    AudioThreadReport& operator+= (const AudioThreadReport& other)
    {
        allocations += other.allocations;
        locks += other.locks;
        waits += other.waits;
        return *this;
    }
};

/** Counts, while it exists, what the calling thread does that an audio thread must not do. */
class AudioThreadWatch
{
public:
    AudioThreadWatch() noexcept;
    ~AudioThreadWatch();

    AudioThreadReport report() const noexcept;

    AudioThreadWatch (const AudioThreadWatch&) = delete;
    AudioThreadWatch& operator= (const AudioThreadWatch&) = delete;
};

/** True when the lock and wait counters can see calls at all (they need the linker's help). */
bool audioThreadWatchSeesLocks() noexcept;
