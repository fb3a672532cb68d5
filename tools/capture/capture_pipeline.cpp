/*
 * A ring of three frame buffers shared between the drawing thread and one worker thread, guarded
 * by one mutex and one condition variable. The drawing thread calls NextFrameBuffer, fills that
 * buffer, then calls SubmitFrame before asking again. The worker takes buffers in the same ring
 * order and runs the consumer without the lock held. StopFramePipeline tells the worker to stop,
 * joins it and deletes the pipeline, so no call on the pipeline may follow it.
 */
#include "tools/capture/capture_pipeline.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Frames in flight: one drawn, one being encoded, one spare.
constexpr int kBufferCount = 3;

}  // namespace

struct FramePipeline {
    FrameConsumer consumer;
    std::vector<std::uint8_t> buffers[kBufferCount];
    // The frame index submitted with each slot, handed to the consumer along with that slot's
    // pixels.
    std::int64_t indices[kBufferCount] = {};
    std::mutex mutex;
    std::condition_variable changed;
    int queued = 0;      // submitted and not yet consumed
    int nextFill = 0;    // buffer the drawing thread fills next
    int nextConsume = 0;
    bool stopping = false;
    // `dropping` makes the worker leave without consuming what is still queued. `failed` stops the
    // worker and makes NextFrameBuffer return null.
    bool dropping = false;
    bool failed = false;
    std::string error;
    std::thread worker;
};

namespace {

void ConsumeFrames(FramePipeline* pipeline) {
    std::unique_lock<std::mutex> lock(pipeline->mutex);
    for (;;) {
        pipeline->changed.wait(lock, [&] { return pipeline->queued > 0 || pipeline->stopping; });
        // While stopping, queued frames are still consumed one by one; the worker returns only
        // once none are left, or at once when dropping or failed.
        if (pipeline->queued == 0 || pipeline->dropping || pipeline->failed) return;
        const int slot = pipeline->nextConsume;
        // With the lock released, the drawer can fill another buffer meanwhile. It cannot be given
        // this slot, because `queued` still counts it until the consumer returns.
        lock.unlock();
        std::string error;
        // The buffer stays the worker's until it is counted as consumed.
        const bool ok = pipeline->consumer(pipeline->buffers[slot].data(), pipeline->indices[slot], &error);
        lock.lock();
        if (!ok) {
            pipeline->failed = true;
            pipeline->error = error;
        }
        pipeline->nextConsume = (slot + 1) % kBufferCount;
        --pipeline->queued;
        // This wakes a drawer that is waiting for a free buffer, and after a failure lets it see
        // `failed` and get null.
        pipeline->changed.notify_all();
        if (pipeline->failed) return;
    }
}

}  // namespace

FramePipeline* StartFramePipeline(std::size_t frameBytes, FrameConsumer consumer) {
    // Out of memory gives null rather than an exception; the buffer resizes and the thread start
    // are caught below.
    auto* pipeline = new (std::nothrow) FramePipeline;
    if (!pipeline) return nullptr;
    pipeline->consumer = std::move(consumer);
    try {
        for (std::vector<std::uint8_t>& buffer : pipeline->buffers) buffer.resize(frameBytes);
        pipeline->worker = std::thread(ConsumeFrames, pipeline);
    } catch (const std::bad_alloc&) {
        // No worker is running at either catch, so the pipeline is deleted without a join.
        delete pipeline;
        return nullptr;
    } catch (const std::system_error&) {
        delete pipeline;
        return nullptr;
    }
    return pipeline;
}

std::uint8_t* NextFrameBuffer(FramePipeline* pipeline) {
    std::unique_lock<std::mutex> lock(pipeline->mutex);
    // The drawer waits only while all three buffers are queued.
    pipeline->changed.wait(lock, [&] { return pipeline->queued < kBufferCount || pipeline->failed; });
    if (pipeline->failed) return nullptr;
    return pipeline->buffers[pipeline->nextFill].data();
}

void SubmitFrame(FramePipeline* pipeline, std::int64_t index) {
    std::lock_guard<std::mutex> lock(pipeline->mutex);
    pipeline->indices[pipeline->nextFill] = index;
    pipeline->nextFill = (pipeline->nextFill + 1) % kBufferCount;
    ++pipeline->queued;
    pipeline->changed.notify_all();
}

bool StopFramePipeline(FramePipeline* pipeline, bool drop, std::string* error) {
    {
        std::lock_guard<std::mutex> lock(pipeline->mutex);
        pipeline->stopping = true;
        pipeline->dropping = drop;
        pipeline->changed.notify_all();
    }
    // The worker still reads the struct until it returns, so the join comes before `failed` is
    // read and before the delete.
    pipeline->worker.join();
    const bool ok = !pipeline->failed;
    if (!ok) *error = pipeline->error;
    delete pipeline;
    return ok;
}
