/*
 * Exposes the bench page's file table through bench_frontend.
 */
#include "bench_common.h"

namespace kelvaro::config {
FileTable bench_frontend_table();
}

namespace bench {

kelvaro::config::FileTable bench_frontend() { return kelvaro::config::bench_frontend_table(); }

}  // namespace bench
