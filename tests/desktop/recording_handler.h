// A recording desktop handler for tests of the open action: an XDG application entry under the
// test's XDG_DATA_HOME, made the default for web addresses and folders through mimeapps.list,
// whose Exec appends its argument to a file. It stands in for the browser and the file manager.
// Needs the private XDG folders of tests/harness/run-isolated.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "support/temp_home.h"

namespace kelvaro::test {

class RecordingHandler {
public:
    RecordingHandler() {
        const char* data = std::getenv("XDG_DATA_HOME");
        const char* config = std::getenv("XDG_CONFIG_HOME");
        if (!data || !config) throw std::runtime_error("run the test under tests/harness/run-isolated");
        dir_ = make_temp_dir("handler");
        log_ = dir_ / "opened.txt";
        auto script = dir_ / "record";
        write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log_.string() + "'\n");
        chmod(script.c_str(), 0755);
        write_file(std::filesystem::path(data) / "applications" / "kelvaro-test-recorder.desktop",
                   "[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\nExec=" + script.string() +
                       " %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;inode/directory;\n");
        write_file(std::filesystem::path(config) / "mimeapps.list",
                   "[Default Applications]\n"
                   "x-scheme-handler/https=kelvaro-test-recorder.desktop\n"
                   "x-scheme-handler/http=kelvaro-test-recorder.desktop\n"
                   "inode/directory=kelvaro-test-recorder.desktop\n");
    }

    // The arguments the handler has received so far, one per launch.
    std::vector<std::string> opened() const {
        std::vector<std::string> lines;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Launches are asynchronous: waits until `count` have arrived (or ten seconds have passed).
    std::vector<std::string> wait_for(std::size_t count) const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            auto lines = opened();
            if (lines.size() >= count || std::chrono::steady_clock::now() > deadline) return lines;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    std::filesystem::path dir_;
    std::filesystem::path log_;
};

}  // namespace kelvaro::test
