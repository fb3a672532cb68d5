// Hands drawn frames to a second thread that encodes and writes them, so
// that the next frame is drawn meanwhile. Frames are consumed in the order
// they were submitted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Returns false with a message to stop the capture.
using FrameConsumer = std::function<bool(const std::uint8_t* rgba, std::int64_t index, std::string* error)>;

struct FramePipeline;

// Null when out of memory or when no thread can be started.
FramePipeline* StartFramePipeline(std::size_t frameBytes, FrameConsumer consumer);
// A buffer to read the next frame into; waits while every buffer is still
// queued. Null once the consumer has failed.
std::uint8_t* NextFrameBuffer(FramePipeline* pipeline);
// Queues the buffer NextFrameBuffer gave.
void SubmitFrame(FramePipeline* pipeline, std::int64_t index);
// Lets the queued frames be consumed (or drops them when `drop`), ends the
// thread and frees the pipeline; false with the consumer's message when it
// failed.
bool StopFramePipeline(FramePipeline* pipeline, bool drop, std::string* error);
