#pragma once

// Steps of the .docx reader that tests reach on their own. Not for other callers.

#include <QByteArray>

namespace documentpreview::internal {

// Walks the end record and the central directory of a ZIP archive without inflating
// anything, and refuses an archive that is damaged, encrypted, multi-disk, overfull or
// declares too much content. Throws DocumentPreviewException.
void checkDocxArchive(const QByteArray& bytes);

}  // namespace documentpreview::internal
