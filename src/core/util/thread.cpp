/*
 * Starts POSIX threads with a caller-chosen stack size. start moves the body to the heap and hands
 * its pointer to thread_main, which owns it and frees it once the body returns. spawn_detached
 * detaches the new thread, and run_and_join waits for it.
 */
#include "core/util/thread.h"

#include "core/util/fatal.h"

#include <memory>
#include <pthread.h>

namespace vrel {

namespace {

void* thread_main(void* raw) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(raw));
    (*body)();
    return nullptr;
}

pthread_t start(std::size_t stack_bytes, std::function<void()> body) {
    pthread_attr_t attributes;
    check(pthread_attr_init(&attributes) == 0);
    check(pthread_attr_setstacksize(&attributes, stack_bytes) == 0);
    auto task = std::make_unique<std::function<void()>>(std::move(body));
    pthread_t thread;
    int error = pthread_create(&thread, &attributes, thread_main, task.get());
    // The attributes are destroyed before the result is checked, whether or not creation
    // succeeded.
    pthread_attr_destroy(&attributes);
    check(error == 0);
    task.release(); // the thread owns it now
    return thread;
}

} // namespace

void spawn_detached(std::size_t stack_bytes, std::function<void()> body) {
    check(pthread_detach(start(stack_bytes, std::move(body))) == 0);
}

void run_and_join(std::size_t stack_bytes, std::function<void()> body) {
    check(pthread_join(start(stack_bytes, std::move(body)), nullptr) == 0);
}

} // namespace vrel
