// The per-thread message queue: posted messages in order, the quit flag last,
// and sent messages delivered at once.
#include "window/foreign_window.h"
#include "window/window_system.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace {

// One queue per thread. Posted messages are read oldest first. WM_QUIT is kept as a flag beside
// the deque, so PeekMessageA reports it only after no posted message matches. The mutex is needed
// because other threads push into `posted` through PostMessageA.
struct MessageQueue {
    std::mutex mutex;
    std::deque<MSG> posted;
    bool quitPending = false;
    int quitCode = 0;
};

// Each thread gets its own queue the first time it asks. It is held by a shared_ptr, so the
// registry's weak_ptr can lock it from another thread while this thread lives, and it expires when
// the thread's thread_local is destroyed.
std::shared_ptr<MessageQueue>& ThisThreadQueue() {
    thread_local std::shared_ptr<MessageQueue> queue = std::make_shared<MessageQueue>();
    return queue;
}

// Queues by owning thread, so that another thread can post to a window.
std::mutex queuesMutex;
// The weak_ptr entries never keep a queue alive, and entries are never erased: after its thread
// ends, an entry's lock() yields null.
std::map<std::thread::id, std::weak_ptr<MessageQueue>> queuesByThread;

// The caller's own thread is answered without the registry lock. A thread that never called
// PeekMessageA, or has ended, gives nullptr.
std::shared_ptr<MessageQueue> QueueOfThread(std::thread::id thread) {
    if (thread == std::this_thread::get_id()) {
        return ThisThreadQueue();
    }
    std::lock_guard lock(queuesMutex);
    auto found = queuesByThread.find(thread);
    return found == queuesByThread.end() ? nullptr : found->second.lock();
}

// Runs on every PeekMessageA, so a thread becomes reachable by other threads' PostMessageA only
// once it has peeked at least once.
void RegisterThisThreadQueue() {
    std::lock_guard lock(queuesMutex);
    queuesByThread[std::this_thread::get_id()] = ThisThreadQueue();
}

// The time is SDL's tick count, or 0 before SDL's timer or video is started. The cursor position
// is left at (0, 0) off the video thread.
MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG result = {window, message, wParam, lParam, 0, {0, 0}};
    result.time = SDL_WasInit(SDL_INIT_TIMER | SDL_INIT_VIDEO) ? SDL_GetTicks() : 0;
    // SDL's display connection belongs to the thread that started video.
    if (OnVideoThread()) {
        GetCursorPos(&result.pt);
    }
    return result;
}

// A null window matches every window. A range of 0..0 matches every message, otherwise both ends
// are included: first = last = WM_KEYDOWN matches only key presses.
bool Matches(const MSG& message, HWND window, UINT first, UINT last) {
    if (window != nullptr && message.hwnd != window) {
        return false;
    }
    return (first == 0 && last == 0) || (message.message >= first && message.message <= last);
}

// Outside events become messages before the queue is read: SDL input, a
// vanished preview parent, a termination signal.
void GatherOutsideEvents() {
    // Only the video thread reads SDL and X11, so peeks on other threads see posted messages
    // alone.
    if (!OnVideoThread()) {
        return;
    }
    PumpSdlEvents();
    // Runs before the queue is read, so the WM_DESTROY of such windows is sent and their queued
    // messages are dropped before this peek can return one.
    for (X11Window parent : TakeVanishedForeignParents()) {
        DestroyWindowsWithForeignParent(parent);
    }
    if (TakeShutdownRequest()) {
        // Destroyed directly: the saver refuses a WM_CLOSE it did not ask for.
        std::vector<HWND> windows = WindowsOfThisThread();
        for (HWND window : windows) {
            DestroyWindow(window);
        }
        // With no window left to destroy, the quit is posted directly, so that a message loop
        // still ends.
        if (windows.empty()) {
            PostQuitMessage(0);
        }
    }
}

}  // namespace

// Only the calling thread's queue is searched. DestroyWindow calls this on the owner thread after
// the record is gone, so no later peek hands out a dead handle.
void DropQueuedMessagesFor(HWND window) {
    std::shared_ptr<MessageQueue> queue = ThisThreadQueue();
    std::lock_guard lock(queue->mutex);
    std::erase_if(queue->posted, [window](const MSG& message) { return message.hwnd == window; });
}

int QueuedMessageCount() {
    std::shared_ptr<MessageQueue> queue = ThisThreadQueue();
    std::lock_guard lock(queue->mutex);
    return static_cast<int>(queue->posted.size());
}

// The order matters: the thread is registered, outside events become messages, and only then is
// the queue scanned. The first matching message wins, and it stays queued unless PM_REMOVE is
// given. When nothing matches, a pending quit is reported.
BOOL WINAPI PeekMessageA(LPMSG message, HWND window, UINT firstMessage, UINT lastMessage, UINT removeOptions) {
    if (message == nullptr) {
        return FALSE;
    }
    RegisterThisThreadQueue();
    GatherOutsideEvents();
    std::shared_ptr<MessageQueue> queue = ThisThreadQueue();
    std::lock_guard lock(queue->mutex);
    for (auto it = queue->posted.begin(); it != queue->posted.end(); ++it) {
        if (Matches(*it, window, firstMessage, lastMessage)) {
            *message = *it;
            if (removeOptions & PM_REMOVE) {
                queue->posted.erase(it);
            }
            return TRUE;
        }
    }
    // WM_QUIT has no window, so only a peek for all windows whose range includes WM_QUIT sees it.
    bool quitWanted = window == nullptr && ((firstMessage == 0 && lastMessage == 0) ||
                                            (WM_QUIT >= firstMessage && WM_QUIT <= lastMessage));
    if (queue->quitPending && quitWanted) {
        *message = {nullptr, WM_QUIT, static_cast<WPARAM>(queue->quitCode), 0, 0, {0, 0}};
        if (removeOptions & PM_REMOVE) {
            queue->quitPending = false;
        }
        return TRUE;
    }
    return FALSE;
}

// Nothing is posted. Any message from WM_KEYDOWN through WM_SYSKEYUP gives TRUE.
BOOL WINAPI TranslateMessage(const MSG* message) {
    // No character messages are made; key messages count as translated.
    return message != nullptr && message->message >= WM_KEYDOWN && message->message <= WM_SYSKEYUP ? TRUE : FALSE;
}

// Thread messages (null window) are not dispatched and give 0.
LRESULT WINAPI DispatchMessageA(const MSG* message) {
    if (message == nullptr || message->hwnd == nullptr) {
        return 0;
    }
    return SendMessageA(message->hwnd, message->message, message->wParam, message->lParam);
}

// A null window posts to the caller's own queue. Otherwise the message goes to the queue of the
// window's owner thread, and it fails if the window is unknown or its owner has no reachable
// queue. The message is built before the lock, so GetCursorPos runs outside it.
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<MessageQueue> queue;
    if (window == nullptr) {
        queue = ThisThreadQueue();
    } else {
        std::thread::id owner;
        if (!OwnerThreadOf(window, &owner)) {
            return FALSE;
        }
        queue = QueueOfThread(owner);
    }
    if (queue == nullptr) {
        return FALSE;
    }
    MSG queued = MakeMessage(window, message, wParam, lParam);
    std::lock_guard lock(queue->mutex);
    queue->posted.push_back(queued);
    return TRUE;
}

// Sent messages skip every queue: the window procedure runs at once on the calling thread. An
// unknown window gives 0.
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* record = FindWindowRecord(window);
    if (record == nullptr) {
        return 0;
    }
    // The procedure is copied first, because the call may destroy the window and free its record.
    WNDPROC procedure = record->procedure;
    return procedure(window, message, wParam, lParam);
}

// Only a flag is set, so several calls leave one WM_QUIT carrying the last exit code.
void WINAPI PostQuitMessage(int exitCode) {
    std::shared_ptr<MessageQueue> queue = ThisThreadQueue();
    std::lock_guard lock(queue->mutex);
    queue->quitPending = true;
    queue->quitCode = exitCode;
}
