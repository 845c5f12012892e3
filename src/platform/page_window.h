// What the window hosting the page offers the plugin commands: its title, the page's event
// subscriptions and the file dialogs. The shell's bridge implements it for the window "main".
// Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "util/result.h"

namespace kelvaro::platform {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct FileDialogRequest {
    bool save = false;
    bool multiple = false;
    bool directory = false;
    std::vector<FileFilter> filters;
    // A save dialog's proposed file: an absolute path, or a bare name in the dialog's folder.
    std::string default_path;
};

class PageWindow {
public:
    virtual ~PageWindow() = default;
    virtual std::string title() const = 0;
    // Subscriptions are counted; events reach the page only for names it listens to.
    virtual void listen(const std::string& event) = 0;
    virtual void unlisten(const std::string& event) = 0;
    // Shows the dialog; `done` runs once when the user closes it: none when cancelled, else the
    // chosen paths (one unless the request allowed several), or the reason a path cannot travel.
    using ChosenPaths = Result<std::optional<std::vector<std::string>>>;
    virtual void choose_file(FileDialogRequest request, std::function<void(ChosenPaths)> done) = 0;
};

}  // namespace kelvaro::platform
