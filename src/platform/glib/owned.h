// Owners for GLib's C handles, so each reference is dropped exactly once on every path: a
// GObject reference, a GError, a g_malloc'd string, and any other handle with its own free or
// unref function. Include from .cpp files of src/platform only; the handles are used on
// whatever thread owns the object they hold.
#pragma once

#include <glib-object.h>

#include <memory>

namespace kelvaro::glib {

// Calls `Free` on a handle that is not null.
template <auto Free>
struct FreeWith {
    template <typename T>
    void operator()(T* handle) const {
        Free(handle);
    }
};

// A handle freed by `Free` (g_bytes_unref, webkit_user_script_unref, ...).
template <typename T, auto Free>
using Owned = std::unique_ptr<T, FreeWith<Free>>;

// One reference to a GObject.
template <typename T>
using Object = Owned<T, g_object_unref>;

// Text that GLib allocated.
using Text = Owned<gchar, g_free>;

using Error = Owned<GError, g_error_free>;

// Hands a call its GError** and keeps what it set in `owner` when the statement ends:
//     glib::Error error;
//     if (!g_file_load_contents(..., glib::out(error))) ...   // error set after this line
class ErrorOut {
public:
    explicit ErrorOut(Error& owner) : owner_(owner) {}
    ~ErrorOut() {
        if (raw_) owner_.reset(raw_);
    }
    ErrorOut(const ErrorOut&) = delete;
    ErrorOut& operator=(const ErrorOut&) = delete;
    operator GError**() { return &raw_; }

private:
    Error& owner_;
    GError* raw_ = nullptr;
};

inline ErrorOut out(Error& owner) { return ErrorOut(owner); }

// The error's message, or `otherwise` when there is no error or it carries no message.
inline const char* message(const Error& error, const char* otherwise) {
    return error && error->message ? error->message : otherwise;
}

}  // namespace kelvaro::glib
