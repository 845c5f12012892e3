// Fakes of the platform layers for tests that build an App without a desktop: folders under a
// temporary root, an opener that records what it was asked to open, an in-memory secret store
// that can be told to fail, and an event sink that records events. Thread-safe.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "command/app.h"

namespace kelvaro::test {

class FakePaths final : public platform::Paths {
public:
    explicit FakePaths(std::filesystem::path root) : root_(std::move(root)) {}
    Result<std::filesystem::path> app_data_dir() const override { return root_ / "data" / "ai.kelvaro.desktop"; }
    Result<std::filesystem::path> downloads_dir() const override { return root_ / "Downloads"; }
    Result<std::filesystem::path> scratch_root() const override { return root_ / "scratch"; }
    Result<std::filesystem::path> cache_dir() const override { return root_ / "cache"; }
    std::filesystem::path tool_dir() const override { return root_ / "bin"; }
    Result<std::filesystem::path> capcut_projects_dir() const override {
        return root_ / "LocalAppData" / platform::kCapCutProjectsPiece;
    }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

class RecordingOpener final : public platform::Opener {
public:
    Result<void> open(const std::string& target) override {
        std::lock_guard lock(mutex_);
        opened_.push_back(target);
        if (failure_) return fail(*failure_);
        return {};
    }
    std::vector<std::string> opened() const {
        std::lock_guard lock(mutex_);
        return opened_;
    }
    void fail_with(std::string text) { failure_ = std::move(text); }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> opened_;
    std::optional<std::string> failure_;
};

class MemorySecretStore final : public platform::SecretStore {
public:
    Result<std::optional<std::string>> read(const std::string& service, const std::string& user) override {
        std::lock_guard lock(mutex_);
        if (failure_) return fail(*failure_);
        auto it = secrets_.find({service, user});
        if (it == secrets_.end()) return std::optional<std::string>();
        return std::optional<std::string>(it->second);
    }
    Result<void> write(const std::string& service, const std::string& user, const std::string& secret) override {
        std::lock_guard lock(mutex_);
        if (failure_) return fail(*failure_);
        secrets_[{service, user}] = secret;
        return {};
    }
    Result<void> remove(const std::string& service, const std::string& user) override {
        std::lock_guard lock(mutex_);
        if (failure_) return fail(*failure_);
        secrets_.erase({service, user});
        return {};
    }
    void fail_with(std::string text) {
        std::lock_guard lock(mutex_);
        failure_ = std::move(text);
    }

private:
    std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> secrets_;
    std::optional<std::string> failure_;
};

class RecordingEvents final : public platform::EventSink {
public:
    void emit(std::string_view name, std::string payload_json) override {
        std::lock_guard lock(mutex_);
        events_.emplace_back(std::string(name), std::move(payload_json));
    }
    std::vector<std::pair<std::string, std::string>> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> events_;
};

// An App over the fakes and a secret store the caller owns (the real Secret Service, or a
// MemorySecretStore), with its own pools; members outlive the App that refers to them.
struct FakeAppWithSecrets {
    FakeAppWithSecrets(std::filesystem::path root, platform::SecretStore& secrets, std::string api_base_url)
        : paths(std::move(root)),
          app{paths, opener, secrets, events, std::move(api_base_url), tasks, blocking} {}

    FakePaths paths;
    RecordingOpener opener;
    RecordingEvents events;
    TaskPool tasks{"test-tasks", 16};
    TaskPool blocking{"test-blocking", 16};
    App app;
};

// The in-memory secret store, a base so that it is made before the App that refers to it.
struct MemorySecrets {
    MemorySecretStore secrets;
};

// An App over the fakes and an in-memory secret store.
struct FakeApp : MemorySecrets, FakeAppWithSecrets {
    explicit FakeApp(std::filesystem::path root, std::string api_base_url = "http://127.0.0.1:9")
        : FakeAppWithSecrets(std::move(root), secrets, std::move(api_base_url)) {}
};

}  // namespace kelvaro::test
