/*
 * Sorts the errno of a failed write into causes; code 0 matches neither test.
 */
#include "core/atomic_file_error.h"

#include <cerrno>

namespace tolva {

bool AtomicFileError::isDiskFull() const { return code == ENOSPC || code == EDQUOT; }

bool AtomicFileError::isReadOnly() const { return code == EROFS || code == EACCES || code == EPERM; }

}  // namespace tolva
