#pragma once

// Evidence files: a "file" question's answer is the name of a file the user picked. The file
// is always kept as a Library copy first, then handed on to whoever must see the work (the
// team of a team job, or the sender of a received shared job).

#include "records/library_records.h"

#include <QString>

#include <optional>

// The largest evidence file: exactly 50 MB is accepted, one byte more is refused.
inline constexpr qint64 kJobEvidenceLimitBytes = 52'428'800;

struct JobEvidenceResult {
    // The Library copy; it stands whatever happened after it was made.
    LibraryItem libraryItem;
    // Set when the file should have gone to the team or the sender and did not: the
    // sentence saying so, with the reason. None when it was delivered or had nowhere to go.
    std::optional<QString> deliveryProblem;
};
