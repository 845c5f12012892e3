// One secret per (service, user) in the desktop's secret store (the Secret Service on Linux).
// Every call ends: none waits longer than the store's deadline. Thread-safe.
//
// Error texts: "Couldn't access platform secure storage: <message>" when the store cannot be
// reached, "Platform secure storage failure: <message>" when it refuses an operation.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "util/result.h"

namespace kelvaro::platform {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // Reaches the store (opening the entry); fails with the store's text when no store answers.
    // Callers that must tell "no store" from "no secret" call this first. A store that is
    // always at hand (an in-memory fake) keeps this default.
    virtual Result<void> connect() { return {}; }
    // Starts reaching the store on a thread of its own and returns at once, so that the first
    // call finds it open; calls made meanwhile wait for it. Changes no answer: a failure here
    // is met again, and reported, by the call that needs the store.
    virtual void warm_up() {}
    // None when no secret is stored for the pair.
    virtual Result<std::optional<std::string>> read(const std::string& service, const std::string& user) = 0;
    virtual Result<void> write(const std::string& service, const std::string& user, const std::string& secret) = 0;
    // Removing a secret that is not there is no error.
    virtual Result<void> remove(const std::string& service, const std::string& user) = 0;
};

std::unique_ptr<SecretStore> make_libsecret_store();

}  // namespace kelvaro::platform
