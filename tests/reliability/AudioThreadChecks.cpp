/*
 * Counts the allocations, locks and waits of one thread while an AudioThreadWatch lives on it. Two
 * sources feed a thread-local record: the replaced global new and delete, and, where
 * VELN_WRAPPED_SYSTEM_CALLS is set, C functions wrapped by the linker. They note the call and then
 * do the real work, so watched code still gets its memory, its lock or its sleep. Building a watch
 * clears the record and starts the counting, report() copies the record out, and the destructor
 * stops the counting.
 */
#include "AudioThreadChecks.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#if VELN_WRAPPED_SYSTEM_CALLS
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>
#endif

namespace
{
// Plain thread-locals with constant initialisers: reading them never allocates, which matters
// because the allocator itself calls in here.
thread_local bool watching = false;
// One record per thread, so work on other threads never shows up here and no lock is needed.
// Watches on the same thread share it: starting a second one zeroes the counts of the first, and
// whichever ends first stops the counting for both.
thread_local AudioThreadReport seen;

void noteAllocation() noexcept
{
    if (watching)
        ++seen.allocations;
}
void noteLock() noexcept
{
    if (watching)
        ++seen.locks;
}
void noteWait() noexcept
{
    if (watching)
        ++seen.waits;
}

void* allocate (std::size_t size)
{
    noteAllocation();
    // malloc (0) may return null, which would look like a failure here, while new must give a real
    // pointer even for size 0; hence the 1. Where this malloc is itself wrapped, one new counts
    // twice, so read the figure as zero or not zero.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    void* p = nullptr;
    // posix_memalign reports failure through its return value. Its memory may go to plain free(),
    // which is what lets the aligned deletes forward to the ordinary ones.
    if (posix_memalign (&p, (std::size_t)alignment, size == 0 ? 1 : size) == 0)
        return p;
    throw std::bad_alloc();
}
} // namespace

AudioThreadWatch::AudioThreadWatch() noexcept
{
    seen = {};
    watching = true;
}

AudioThreadWatch::~AudioThreadWatch()
{
    watching = false;
}

AudioThreadReport AudioThreadWatch::report() const noexcept
{
    // Returns a copy, so a report already taken does not change with later calls.
    return seen;
}

// Ask this before taking zero locks or waits as proof: without the wrapping nothing ever raises
// those two counters.
bool audioThreadWatchSeesLocks() noexcept
{
#if VELN_WRAPPED_SYSTEM_CALLS
    return true;
#else
    return false;
#endif
}

// The replaced global allocator: every new and delete of the program goes through here.
void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
void* operator new (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}
void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // Does not go through allocate(), because that throws on failure and this form must return
    // null instead.
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void operator delete (void* p) noexcept
{
    // Freeing counts as an allocation too. Deleting null does no work, so it is not counted.
    if (p != nullptr)
        noteAllocation();
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    if (p != nullptr)
        noteAllocation();
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    ::operator delete (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    ::operator delete[] (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    ::operator delete (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    ::operator delete[] (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    ::operator delete (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    ::operator delete[] (p);
}

#if VELN_WRAPPED_SYSTEM_CALLS
// The linker sends every call that our objects and JUCE's make to these functions (-Wl,--wrap);
// each one counts and hands over to the real one.
extern "C"
{
    // The linker binds these names to the original functions. A wrapper must call them by this
    // name: calling malloc from __wrap_malloc would lead back into the wrapper and recurse without
    // end.
    void* __real_malloc (std::size_t);
    void* __real_calloc (std::size_t, std::size_t);
    void* __real_realloc (void*, std::size_t);
    int __real_posix_memalign (void**, std::size_t, std::size_t);
    void* __real_aligned_alloc (std::size_t, std::size_t);
    int __real_pthread_mutex_lock (pthread_mutex_t*);
    int __real_pthread_mutex_trylock (pthread_mutex_t*);
    int __real_pthread_rwlock_rdlock (pthread_rwlock_t*);
    int __real_pthread_rwlock_wrlock (pthread_rwlock_t*);
    int __real_pthread_cond_wait (pthread_cond_t*, pthread_mutex_t*);
    int __real_pthread_cond_timedwait (pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
    int __real_sem_wait (sem_t*);
    int __real_usleep (useconds_t);
    int __real_nanosleep (const struct timespec*, struct timespec*);
    int __real_sched_yield();

    void* __wrap_malloc (std::size_t size)
    {
        noteAllocation();
        return __real_malloc (size);
    }
    void* __wrap_calloc (std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __real_calloc (count, size);
    }
    void* __wrap_realloc (void* p, std::size_t size)
    {
        noteAllocation();
        return __real_realloc (p, size);
    }
    int __wrap_posix_memalign (void** p, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __real_posix_memalign (p, alignment, size);
    }
    void* __wrap_aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __real_aligned_alloc (alignment, size);
    }
    int __wrap_pthread_mutex_lock (pthread_mutex_t* m)
    {
        noteLock();
        return __real_pthread_mutex_lock (m);
    }
    int __wrap_pthread_mutex_trylock (pthread_mutex_t* m)
    {
        // Counted whether or not the mutex is obtained.
        noteLock();
        return __real_pthread_mutex_trylock (m);
    }
    int __wrap_pthread_rwlock_rdlock (pthread_rwlock_t* l)
    {
        noteLock();
        return __real_pthread_rwlock_rdlock (l);
    }
    int __wrap_pthread_rwlock_wrlock (pthread_rwlock_t* l)
    {
        noteLock();
        return __real_pthread_rwlock_wrlock (l);
    }
    int __wrap_pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
    {
        // Counts as a wait only; the mutex is released and retaken inside the real call.
        noteWait();
        return __real_pthread_cond_wait (c, m);
    }
    int __wrap_pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t)
    {
        noteWait();
        return __real_pthread_cond_timedwait (c, m, t);
    }
    int __wrap_sem_wait (sem_t* s)
    {
        noteWait();
        return __real_sem_wait (s);
    }
    int __wrap_usleep (useconds_t us)
    {
        noteWait();
        return __real_usleep (us);
    }
    int __wrap_nanosleep (const struct timespec* t, struct timespec* left)
    {
        noteWait();
        return __real_nanosleep (t, left);
    }
    int __wrap_sched_yield()
    {
        noteWait();
        return __real_sched_yield();
    }
}
#endif
