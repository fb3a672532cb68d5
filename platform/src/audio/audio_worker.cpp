/*
 * Keeps one detached worker thread that runs queued audio calls in order, while each caller waits
 * on the shared condition variable for its own call's done flag for at most kAudioCallDeadline. A
 * caller that times out marks its call given up and raises givenUpCalls; while that count is above
 * zero, later callers queue their call and return false without waiting. The worker skips a
 * given-up call that has not begun unless it must always run, runs the undo after a given-up call
 * that did run, and lowers the count as each given-up call ends.
 */
#include "audio/audio_worker.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Shared through shared_ptr by caller and worker, so a caller that gives up and returns still
// leaves the entry alive for the worker.
struct AudioCall {
    std::function<void()> call;
    std::function<void()> undo;
    bool alwaysRuns = false;
    bool done = false;       // guarded by AudioWorker::lock
    bool givenUp = false;    // guarded by AudioWorker::lock
};

struct AudioWorker {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::shared_ptr<AudioCall>> calls;
    int givenUpCalls = 0;  // given up on and not yet ended: the worker is late
    bool started = false;
};

// Never destroyed: the worker may still be blocked in a call when the
// process ends, and must not find its state gone if it wakes.
AudioWorker& Worker() {
    static AudioWorker* worker = new AudioWorker;
    return *worker;
}

void RunCalls(AudioWorker* worker) {
    std::unique_lock lock(worker->lock);
    for (;;) {
        worker->changed.wait(lock, [worker] { return !worker->calls.empty(); });
        std::shared_ptr<AudioCall> next = std::move(worker->calls.front());
        worker->calls.pop_front();
        // Decided under the lock before the call starts: a call given up on after this point still
        // runs, and is then undone below.
        const bool skipped = next->givenUp && !next->alwaysRuns;
        lock.unlock();
        if (!skipped) next->call();
        lock.lock();
        if (next->givenUp) {
            --worker->givenUpCalls;
            if (!skipped && next->undo) {
                lock.unlock();
                next->undo();
                lock.lock();
            }
        }
        next->done = true;
        worker->changed.notify_all();
    }
}

bool Run(std::shared_ptr<AudioCall> call) {
    AudioWorker& worker = Worker();
    std::unique_lock lock(worker.lock);
    if (!worker.started) {
        std::thread(RunCalls, &worker).detach();
        worker.started = true;
    }
    const bool workerLate = worker.givenUpCalls > 0;
    worker.calls.push_back(call);
    worker.changed.notify_all();
    // A late worker means no wait at all; the call stays queued and, being marked given up below,
    // is skipped unless it always runs.
    if (!workerLate && worker.changed.wait_for(lock, kAudioCallDeadline, [&call] { return call->done; })) {
        return true;
    }
    call->givenUp = true;
    ++worker.givenUpCalls;
    return false;
}

}  // namespace

bool CallAudio(std::function<void()> call, std::function<void()> undo) {
    auto entry = std::make_shared<AudioCall>();
    entry->call = std::move(call);
    entry->undo = std::move(undo);
    return Run(std::move(entry));
}

bool CallAudioToEnd(std::function<void()> call) {
    auto entry = std::make_shared<AudioCall>();
    entry->call = std::move(call);
    entry->alwaysRuns = true;
    return Run(std::move(entry));
}
