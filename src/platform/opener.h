// Hands a web address, file or folder to the desktop's default handler without waiting for it.
// Thread-safe.
#pragma once

#include <memory>
#include <string>

#include "util/result.h"

namespace kelvaro::platform {

class Opener {
public:
    virtual ~Opener() = default;
    // A URL goes to the default handler of its scheme; an existing folder opens in the file
    // manager; any other text is opened as a file. Fails with the system's message.
    virtual Result<void> open(const std::string& target) = 0;
};

std::unique_ptr<Opener> make_gio_opener();

}  // namespace kelvaro::platform
