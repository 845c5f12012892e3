// The program's stores as kelvaro-ipc sees them, for the tests that save into them from real
// processes: how to save one record, and what the store reads back. Every store lives in the
// application data folder of the test's private XDG folders (tests/harness/run-isolated); the
// stores of an account need a signed-in scope, which sign_in_locally writes.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/run_ipc.h"

namespace kelvaro::test {

struct IpcCall {
    std::string command;
    std::string args;                  // JSON text
    std::vector<std::string> options = {};  // before the command (--api-base URL)
};

struct StoreCase {
    const char* name;
    // The call that saves the record `id` (desktop state: a sign-out, whatever the id).
    std::function<IpcCall(const std::string& id)> save;
    // The call that changes the one record every writer shares (`id`) to carry `label`; empty
    // where the store has no record to rename.
    std::function<IpcCall(const std::string& id, const std::string& label)> rename;
    // What the store reads back, as the program reads it: each record's id (desktop state: each
    // field), in the store's order. A read that fails fails the test and answers "<unreadable>".
    std::function<std::vector<std::string>()> read_back;
    // How a saved record `id` appears in read_back; the label a rename left on record `id`.
    std::function<std::string(const std::string& id)> entry;
    std::function<std::string(const std::string& id)> label_of;
    // The store's file.
    std::function<std::filesystem::path()> file;
};

// The application data folder (XDG_DATA_HOME/ai.kelvaro.desktop).
std::filesystem::path app_data_dir();
// Writes desktop-state.json naming an account scope, as a finished sign-in and bootstrap leave it.
void sign_in_locally();
// The files named "*.unreadable-*" anywhere under the application data folder: stores set aside.
std::vector<std::string> set_aside_files();

// kelvaro-ipc with `call` (arguments through standard input, so any size passes), behind
// `wrapper` (a program and its arguments) when one is given.
IpcRun run_call(const IpcCall& call, const std::vector<std::string>& wrapper = {});

// Library, Blueprints, Production Guides, comparison history, guide preferences, desktop state.
const std::vector<StoreCase>& store_cases();
const StoreCase& store_case(const std::string& name);

}  // namespace kelvaro::test
