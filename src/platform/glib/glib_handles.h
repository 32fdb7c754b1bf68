#pragma once
// Owners for GLib and GObject handles: every ref, string, source and signal connection is
// released by its owner's scope. Header-only on GLib alone, below both the platform layers built
// on GLib (url, secret) and the shell, which all use these owners instead of their own.

#include <glib-object.h>
#include <glib.h>
#include <memory>
#include <utility>

namespace vrel::glib {

struct GObjectUnref {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
// A strong reference to a GObject. Adopt widgets with adopt_floating(), others with adopt().
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes ownership of a reference the caller already holds (a "transfer full" return).
template <typename T> GObjectPtr<T> adopt(T* object) noexcept { return GObjectPtr<T>(object); }

// Sinks a floating reference (a new widget) or adds a reference to a non-floating object.
template <typename T> GObjectPtr<T> adopt_floating(T* object) noexcept {
    return GObjectPtr<T>(static_cast<T*>(g_object_ref_sink(object)));
}

// Adds a reference to an object the caller does not own ("transfer none").
template <typename T> GObjectPtr<T> retain(T* object) noexcept {
    return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

struct GFree {
    void operator()(gpointer memory) const noexcept { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

struct GErrorFree {
    void operator()(GError* error) const noexcept { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GUriUnref {
    void operator()(GUri* uri) const noexcept { g_uri_unref(uri); }
};
using GUriPtr = std::unique_ptr<GUri, GUriUnref>;

struct GBytesUnref {
    void operator()(GBytes* bytes) const noexcept { g_bytes_unref(bytes); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// A GLib main-loop source by id, removed when the owner goes.
class SourceId {
public:
    SourceId() = default;
    explicit SourceId(guint id) noexcept : m_id(id) {}
    SourceId(SourceId&& other) noexcept : m_id(std::exchange(other.m_id, 0)) {}
    SourceId& operator=(SourceId&& other) noexcept {
        if (this != &other) {
            reset();
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }
    ~SourceId() { reset(); }

    void reset() noexcept {
        if (m_id != 0)
            g_source_remove(std::exchange(m_id, 0));
    }
    // The source ended by itself (its callback returned G_SOURCE_REMOVE): forget the id.
    void forget() noexcept { m_id = 0; }
    bool active() const noexcept { return m_id != 0; }

private:
    guint m_id = 0;
};

// A signal handler connection, disconnected when the owner goes (while the instance lives).
class SignalConnection {
public:
    SignalConnection() = default;
    SignalConnection(gpointer instance, gulong id) noexcept : m_instance(instance), m_id(id) {}
    SignalConnection(SignalConnection&& other) noexcept
        : m_instance(std::exchange(other.m_instance, nullptr)), m_id(std::exchange(other.m_id, 0)) {}
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        if (this != &other) {
            disconnect();
            m_instance = std::exchange(other.m_instance, nullptr);
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }
    ~SignalConnection() { disconnect(); }

    void disconnect() noexcept {
        if (m_instance != nullptr && m_id != 0 && g_signal_handler_is_connected(m_instance, m_id))
            g_signal_handler_disconnect(m_instance, m_id);
        m_instance = nullptr;
        m_id = 0;
    }

private:
    gpointer m_instance = nullptr;
    gulong m_id = 0;
};

} // namespace vrel::glib
