// Hands a web address, file or folder to the desktop's default handler without waiting for it.
// Thread-safe.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "util/result.h"
#include "util/url/unsafe_characters.h"

namespace kelvaro::platform {

class Opener {
public:
    virtual ~Opener() = default;
    // A URL goes to the default handler of its scheme; an existing folder opens in the file
    // manager; any other text is opened as a file. Fails with the system's message.
    virtual Result<void> open(const std::string& target) = 0;

    // A checked address (a URL's serialisation) to its scheme's handler. One holding a
    // backslash, white space or a control character is refused with `refusal`, the calling
    // command's own text: the handler's parser could read it otherwise than the check did.
    Result<void> open_address(const std::string& address, std::string_view refusal) {
        if (url::has_unsafe_address_character(address)) return fail(std::string(refusal));
        return open(address);
    }
};

std::unique_ptr<Opener> make_gio_opener();

}  // namespace kelvaro::platform
