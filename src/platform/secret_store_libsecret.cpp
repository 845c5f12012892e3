// The secret store on the Secret Service (GNOME Keyring, KWallet) through libsecret. One item
// per (service, user), found by those two attributes. There is no fallback: without a reachable
// Secret Service the program keeps no secret at all. Every call carries a cancellable that a
// watchdog cancels at the deadline, so a service that never answers cannot hold a command.
#include "platform/secret_store.h"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stop_token>
#include <thread>

#include "platform/glib/owned.h"

namespace kelvaro::platform {

namespace {

// Long enough for an unlock prompt the user answers, short enough that a dead service ends.
constexpr std::chrono::seconds kDeadline{30};

using PasswordPtr = glib::Owned<gchar, secret_password_free>;

const SecretSchema* schema() {
    static const SecretSchema value = [] {
        SecretSchema s{};
        s.name = "ai.kelvaro.desktop.Secret";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &value;
}

// Cancels `cancellable` when the deadline passes before the call it guards has ended.
class Deadline {
public:
    explicit Deadline(GCancellable* cancellable)
        : watchdog_([this, cancellable](std::stop_token stop) {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, stop, kDeadline, [] { return false; }) && !stop.stop_requested())
                  g_cancellable_cancel(cancellable);
          }) {}
    ~Deadline() {
        watchdog_.request_stop();
        watchdog_.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable_any done_;
    std::jthread watchdog_;
};

// The GError's message; a call cut off at the deadline says so instead of "Operation was cancelled".
std::string error_message(const glib::Error& error) {
    if (!error) return "unknown error";
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return "the secret service did not answer within " + std::to_string(kDeadline.count()) + " seconds";
    return error->message ? error->message : "unknown error";
}

std::string access_error(const glib::Error& error) {
    return "Couldn't access platform secure storage: " + error_message(error);
}

std::string failure_error(const glib::Error& error) { return "Platform secure storage failure: " + error_message(error); }

// Opens the Secret Service: the session bus, the service's proxy and an encrypted session.
// libsecret keeps the opened service for the process, so later calls reuse it. Opening a session
// makes the service answer now, so "no service" shows here and not as a missing secret later.
Result<void> open_service() {
    glib::Object<GCancellable> cancellable(g_cancellable_new());
    glib::Error error;
    glib::Object<SecretService> service;
    {
        Deadline deadline(cancellable.get());
        service.reset(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable.get(), glib::out(error)));
    }
    if (!service) return fail(access_error(error));
    return {};
}

class LibsecretStore final : public SecretStore {
public:
    // Opening the service is most of a cold first call (bus connection, key exchange); done
    // while the window and its web process start, the page's first call finds it ready.
    void warm_up() override {
        std::lock_guard lock(warming_mutex_);
        if (!warming_.valid()) warming_ = std::async(std::launch::async, [] { (void)open_service(); }).share();
    }

    Result<void> connect() override {
        wait_for_warm_up();
        return open_service();
    }

    Result<std::optional<std::string>> read(const std::string& service, const std::string& user) override {
        wait_for_warm_up();
        glib::Object<GCancellable> cancellable(g_cancellable_new());
        glib::Error error;
        PasswordPtr owned;
        {
            Deadline deadline(cancellable.get());
            owned.reset(secret_password_lookup_sync(schema(), cancellable.get(), glib::out(error), "service",
                                                    service.c_str(), "user", user.c_str(), nullptr));
        }
        if (error) return fail(failure_error(error));
        if (!owned) return std::optional<std::string>();
        return std::optional<std::string>(std::string(owned.get()));
    }

    Result<void> write(const std::string& service, const std::string& user, const std::string& secret) override {
        // The Secret Service takes the secret as a C string: a NUL would cut it short unseen.
        if (secret.find('\0') != std::string::npos)
            return fail("Platform secure storage failure: the secret holds a NUL character");
        wait_for_warm_up();
        glib::Object<GCancellable> cancellable(g_cancellable_new());
        glib::Error error;
        std::string label = user + "." + service;
        gboolean stored = FALSE;
        {
            Deadline deadline(cancellable.get());
            stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                                cancellable.get(), glib::out(error), "service", service.c_str(),
                                                "user", user.c_str(), nullptr);
        }
        if (!stored) return fail(failure_error(error));
        return {};
    }

    Result<void> remove(const std::string& service, const std::string& user) override {
        wait_for_warm_up();
        glib::Object<GCancellable> cancellable(g_cancellable_new());
        glib::Error error;
        {
            Deadline deadline(cancellable.get());
            secret_password_clear_sync(schema(), cancellable.get(), glib::out(error), "service", service.c_str(),
                                       "user", user.c_str(), nullptr);
        }
        // Clearing reports FALSE both for "nothing matched" and for failures; only a GError is one.
        if (error) return fail(failure_error(error));
        return {};
    }

private:
    // A call never opens a second connection beside the one being opened.
    void wait_for_warm_up() {
        std::shared_future<void> warming;
        {
            std::lock_guard lock(warming_mutex_);
            warming = warming_;
        }
        if (warming.valid()) warming.wait();
    }

    std::mutex warming_mutex_;
    std::shared_future<void> warming_;
};

}  // namespace

std::unique_ptr<SecretStore> make_libsecret_store() { return std::make_unique<LibsecretStore>(); }

}  // namespace kelvaro::platform
