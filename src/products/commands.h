// Commands of the products area: the account's product catalogue, import from a product page or
// picture through the guarded capture, product image preparation, upload and fetch, and the
// product image analysis.
#pragma once

#include <span>

#include "command/spec.h"

namespace kelvaro {

std::span<const CommandSpec> products_commands();

}  // namespace kelvaro
