// Work that threads of the program's own hand to the interface thread (the
// listener of a socket, say): such a thread queues what it has where it
// likes and calls the waker; the interface thread's wait ends, and every
// handler registered here runs on it before the next message, inside
// modal loops too.
#pragma once

#include <functional>

namespace win {

// Interface thread. The token is for RemoveWakeHandler.
int AddWakeHandler(std::function<void()> handler);
void RemoveWakeHandler(int token);

// A function that any thread may call to wake the interface thread of the
// backend installed now. It must not be called once that backend is gone:
// its owner ends the threads that call it first.
std::function<void()> InterfaceWaker();

// Runs every handler (the loop does, on a Wake event).
void RunWakeHandlers();

}  // namespace win
