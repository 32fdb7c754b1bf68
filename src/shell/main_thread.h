#pragma once
// The one way onto the main thread. GTK, WebKit and the shell's own objects are touched only
// there; workers hand their results over with post_to_main and never wait for an answer.

#include <functional>

namespace vrel::shell {

// Makes the calling thread the main thread for the rest of the process: it takes ownership of
// GLib's default main context, which gtk_main then iterates. Called once, first thing.
void adopt_main_thread() noexcept;

// True on the thread that called adopt_main_thread.
bool is_main_thread() noexcept;

// Fatal when called off the main thread: a broken invariant of the shell.
void assert_main_thread() noexcept;

// Any thread. Queues `task` to run once on the main thread, in an idle source whose
// destroy-notify frees it; returns at once, also on the main thread (the task never runs
// inside the caller). A task queued after the loop has ended never runs.
void post_to_main(std::move_only_function<void()> task);

} // namespace vrel::shell
