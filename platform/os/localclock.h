#pragma once

#include <ctime>
#include <mutex>

// The local wall-clock time of the whole process, read under one lock.
//
// The C library keeps the time-zone rules in process-wide state that its
// first conversion (and every tzset) frees and allocates again. Threads that
// convert local time at once through different routes would race on that
// state; every local-time conversion made off the main thread therefore goes
// through here, and none calls tzset, so after the first conversion the state
// is only read.
namespace qvos {

inline std::mutex& localClockMutex()
{
    static std::mutex m;
    return m;
}

// The broken-down local time of `when`; a failed conversion gives all zeros.
inline std::tm localTimeOf(std::time_t when)
{
    std::tm local{};
    std::lock_guard<std::mutex> l(localClockMutex());
    if (!localtime_r(&when, &local))
        local = std::tm{};
    return local;
}

}  // namespace qvos
