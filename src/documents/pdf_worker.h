// How a PDF-making job on the blocking pool (run_blocking) reports that it did not finish: the
// four export commands say "PDF export worker failed: ", the e-mail of a guide
// "PDF worker failed: ", each followed by the runtime's description.
#pragma once

#include "command/blocking.h"

namespace kelvaro::documents {

inline constexpr BlockingFailure kExportWorkerFailure{"PDF export worker failed: ", "the worker ended abnormally"};
inline constexpr BlockingFailure kPdfWorkerFailure{"PDF worker failed: ", "the worker ended abnormally"};

}  // namespace kelvaro::documents
