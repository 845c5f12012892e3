// Commands of the video library and the paid analysis: import, identification and deletion of
// videos, their evidence folders and images, quote, authorisation, transcription, job creation
// and sync, the Video Inbox and the Tessaries made on the web. The file work runs on the calling
// thread (synchronous commands); the service calls on tasks (asynchronous ones).
#pragma once

#include <span>

#include "command/spec.h"

namespace kelvaro {

std::span<const CommandSpec> video_commands();

}  // namespace kelvaro
