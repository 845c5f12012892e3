// The commands of documents and exports: PDFs of guides and Blueprints, the e-mailed guide, the
// Tessary, Blueprint, HeyGen and scene-image packages, reference images as JPEG and download
// workspaces.
#pragma once

#include <span>

#include "command/spec.h"

namespace kelvaro {

std::span<const CommandSpec> documents_commands();

}  // namespace kelvaro
