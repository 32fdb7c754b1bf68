#include "shell/main_thread.h"

#include "core/ground/lock_order_check.h"
#include "core/util/fatal.h"

#include <glib.h>
#include <memory>

namespace vrel::shell {

namespace {

using Task = std::move_only_function<void()>;

gboolean run_task(gpointer data) noexcept {
    auto& task = *static_cast<Task*>(data);
    try {
        task();
    } catch (...) {
        // An exception may not unwind through GLib's frames; escaping one is a broken invariant.
        fatal();
    }
    return G_SOURCE_REMOVE;
}

void free_task(gpointer data) noexcept { std::unique_ptr<Task> owned(static_cast<Task*>(data)); }

} // namespace

void adopt_main_thread() noexcept {
    check(g_main_context_acquire(g_main_context_default()) == TRUE);
    lock_order::mark_main_thread();
}

bool is_main_thread() noexcept { return g_main_context_is_owner(g_main_context_default()) == TRUE; }

void assert_main_thread() noexcept { check(is_main_thread()); }

void post_to_main(std::move_only_function<void()> task) {
    auto owned = std::make_unique<Task>(std::move(task));
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    // The source owns the task from here: free_task runs when the source is destroyed.
    g_source_set_callback(source, run_task, owned.release(), free_task);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

} // namespace vrel::shell
