/*
 * Raises an LZH failure's reason as the base library's device I/O error.
 */
#include "archive/lzh_failure.h"

#include <utility>

#include "base/failure.h"

namespace kormel::archive {

void RaiseLzhFailure(std::string reason) {
  base::RaiseError(base::error::kDeviceIoError, base::Because(std::move(reason)));
}

}  // namespace kormel::archive
