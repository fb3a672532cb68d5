// CreateThread and thread handles over std::thread (pthreads underneath).
// A handle is a heap record shared by the creator's handle and the running
// thread, so either may go first; CloseHandle on a running thread detaches it.
#include <windows.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <thread>

namespace {

struct ThreadState {
    std::mutex mutex;
    std::condition_variable finishedSignal;
    bool finished = false;
    DWORD exitCode = STILL_ACTIVE;
    DWORD id = 0;
    // Set by the thread itself before it runs the routine; a priority asked
    // for earlier is applied then.
    pthread_t native{};
    pid_t kernelId = 0;
    int priority = THREAD_PRIORITY_NORMAL;
    std::thread thread;
};

struct ThreadHandle {
    std::shared_ptr<ThreadState> state;
};

// Open handles, so that a stale or foreign handle is refused rather than used.
std::mutex handlesMutex;
std::set<ThreadHandle*> openHandles;

std::atomic<DWORD> nextThreadId{1};
thread_local DWORD currentThreadId = 0;
thread_local std::shared_ptr<ThreadState> currentThreadState;

// What GetCurrentThread returns, as on Windows.
HANDLE const kCurrentThreadPseudoHandle = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

// The lowest realtime priority is enough to keep the audio thread ahead of
// ordinary processes; anything higher could starve the desktop.
constexpr int kTimeCriticalRealtimePriority = 1;

std::shared_ptr<ThreadState> FindThread(HANDLE handle) {
    if (handle == kCurrentThreadPseudoHandle) {
        return currentThreadState;
    }
    std::lock_guard lock(handlesMutex);
    auto found = openHandles.find(static_cast<ThreadHandle*>(handle));
    if (found == openHandles.end()) {
        return nullptr;
    }
    return (*found)->state;
}

bool IsKnownPriority(int priority) {
    switch (priority) {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST:
    case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL:
    case THREAD_PRIORITY_ABOVE_NORMAL:
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL:
        return true;
    default:
        return false;
    }
}

// Nice value for the non-realtime priorities (lower is more urgent).
int NiceFor(int priority) {
    switch (priority) {
    case THREAD_PRIORITY_IDLE:
        return 19;
    case THREAD_PRIORITY_LOWEST:
        return 10;
    case THREAD_PRIORITY_BELOW_NORMAL:
        return 5;
    case THREAD_PRIORITY_ABOVE_NORMAL:
        return -5;
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL:
        return -10;
    default:
        return 0;
    }
}

// Best effort: the system may refuse realtime scheduling or a negative nice
// value to an ordinary user, and the thread then simply runs as it was.
void ApplyPriority(pthread_t native, pid_t kernelId, int priority) {
    sched_param parameters{};
    if (priority == THREAD_PRIORITY_TIME_CRITICAL) {
        parameters.sched_priority = kTimeCriticalRealtimePriority;
        if (pthread_setschedparam(native, SCHED_RR, &parameters) == 0) {
            return;
        }
    } else {
        pthread_setschedparam(native, SCHED_OTHER, &parameters);
    }
    setpriority(PRIO_PROCESS, static_cast<id_t>(kernelId), NiceFor(priority));
}

pid_t KernelThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

void RunThread(std::shared_ptr<ThreadState> state, LPTHREAD_START_ROUTINE routine, LPVOID parameter) {
    currentThreadState = state;
    currentThreadId = state->id;
    {
        std::lock_guard lock(state->mutex);
        state->native = pthread_self();
        state->kernelId = KernelThreadId();
        if (state->priority != THREAD_PRIORITY_NORMAL) {
            ApplyPriority(state->native, state->kernelId, state->priority);
        }
    }
    const DWORD exitCode = routine(parameter);
    {
        std::lock_guard lock(state->mutex);
        state->exitCode = exitCode;
        state->finished = true;
    }
    state->finishedSignal.notify_all();
    currentThreadState.reset();
}

}  // namespace

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE startAddress,
                           LPVOID parameter, DWORD creationFlags, LPDWORD threadId) {
    // Suspended creation is not offered: starting the thread anyway would be
    // a silent lie to the caller.
    if (startAddress == nullptr || (creationFlags & ~STACK_SIZE_PARAM_IS_A_RESERVATION) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    (void)stackSize;  // the system default stack is larger than any request of ours
    auto state = std::shared_ptr<ThreadState>(new (std::nothrow) ThreadState);
    auto* handle = new (std::nothrow) ThreadHandle;
    if (!state || handle == nullptr) {
        delete handle;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    state->id = nextThreadId.fetch_add(1);
    handle->state = state;
    {
        // Held while the thread starts so that it cannot finish and be
        // examined before the std::thread member is assigned.
        std::lock_guard lock(handlesMutex);
        try {
            state->thread = std::thread(RunThread, state, startAddress, parameter);
        } catch (...) {
            delete handle;
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        openHandles.insert(handle);
    }
    if (threadId != nullptr) {
        *threadId = state->id;
    }
    return handle;
}

HANDLE WINAPI GetCurrentThread() { return kCurrentThreadPseudoHandle; }

DWORD WINAPI GetCurrentThreadId() {
    if (currentThreadId == 0) {
        currentThreadId = nextThreadId.fetch_add(1);
    }
    return currentThreadId;
}

BOOL WINAPI SetThreadPriority(HANDLE thread, int priority) {
    if (!IsKnownPriority(priority)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (thread == kCurrentThreadPseudoHandle && !currentThreadState) {
        // A thread CreateThread did not make, such as the main thread.
        ApplyPriority(pthread_self(), KernelThreadId(), priority);
        return TRUE;
    }
    auto state = FindThread(thread);
    if (!state) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(state->mutex);
    if (state->kernelId != 0 && !state->finished) {
        ApplyPriority(state->native, state->kernelId, priority);
    }
    state->priority = priority;
    return TRUE;
}

int WINAPI GetThreadPriority(HANDLE thread) {
    if (thread == kCurrentThreadPseudoHandle && !currentThreadState) {
        return THREAD_PRIORITY_NORMAL;
    }
    auto state = FindThread(thread);
    if (!state) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    std::lock_guard lock(state->mutex);
    return state->priority;
}

BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    auto state = FindThread(thread);
    if (!state || exitCode == nullptr) {
        SetLastError(state ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(state->mutex);
    *exitCode = state->exitCode;
    return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    auto state = FindThread(handle);
    if (!state || state == currentThreadState) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    std::unique_lock lock(state->mutex);
    if (milliseconds == INFINITE) {
        state->finishedSignal.wait(lock, [&] { return state->finished; });
        return WAIT_OBJECT_0;
    }
    const bool finished = state->finishedSignal.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                                         [&] { return state->finished; });
    return finished ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL WINAPI CloseHandle(HANDLE object) {
    if (object == kCurrentThreadPseudoHandle) {
        return TRUE;
    }
    ThreadHandle* handle = nullptr;
    {
        std::lock_guard lock(handlesMutex);
        auto found = openHandles.find(static_cast<ThreadHandle*>(object));
        if (found == openHandles.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        handle = *found;
        openHandles.erase(found);
    }
    ThreadState& state = *handle->state;
    bool finished = false;
    {
        std::lock_guard lock(state.mutex);
        finished = state.finished;
    }
    if (state.thread.joinable()) {
        if (finished && state.thread.get_id() != std::this_thread::get_id()) {
            state.thread.join();  // only its last instructions remain
        } else {
            state.thread.detach();
        }
    }
    delete handle;
    return TRUE;
}
