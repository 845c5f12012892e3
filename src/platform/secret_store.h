// One secret per (service, user) in the desktop's secret store. Calls never hang forever.
// Thread-safe.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "util/result.h"

namespace kelvaro::platform {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual Result<std::optional<std::string>> read(const std::string& service, const std::string& user) = 0;
    virtual Result<void> write(const std::string& service, const std::string& user, const std::string& secret) = 0;
    virtual Result<void> remove(const std::string& service, const std::string& user) = 0;
};

std::unique_ptr<SecretStore> make_libsecret_store();

}  // namespace kelvaro::platform
