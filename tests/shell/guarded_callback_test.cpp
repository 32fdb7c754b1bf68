// The guard every GLib, GTK and WebKit callback body runs through: no display needed.

#include "shell/guarded_callback.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vrel::shell {
namespace {

// With a fallback, guarded returns the body's own answer; without one, it only runs the body. When
// the body returns normally, neither form writes anything to standard error.
TEST(GuardedCallback, AnAnswerPassesThroughAndNothingIsWritten) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(guarded("decide-policy", false, [] { return true; }), true);
    int runs = 0;
    guarded("load-changed", [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Throws both a std::exception and a non-standard int, so the guard must catch anything, return
// the fallback false, and write exactly one line naming the callback.
TEST(GuardedCallback, AnExceptionStopsThereWithOneLineAndTheFallback) {
    struct Case {
        char const* callback;
        bool throws_non_standard;
    };
    for (Case const c : {Case{"decide-policy", false}, Case{"create", true}}) {
        testing::internal::CaptureStderr();
        bool const answer = guarded(c.callback, false, [&]() -> bool {
            if (c.throws_non_standard)
                throw 42;
            throw std::runtime_error("lost");
        });
        EXPECT_FALSE(answer) << c.callback;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("[Vrel Quivra] Falha inesperada ao tratar ") + c.callback + "\n");
    }
}

// A std::bad_alloc from a body with no answer is swallowed too, leaving only the diagnostic line.
TEST(GuardedCallback, ABodyWithoutAnAnswerEndsWithTheLineAlone) {
    testing::internal::CaptureStderr();
    guarded("notify::title", [] { throw std::bad_alloc(); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Vrel Quivra] Falha inesperada ao tratar notify::title\n");
}

} // namespace
} // namespace vrel::shell
