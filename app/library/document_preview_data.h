#pragma once

// The in-app reading view of Library files: which preview a file name gets, and the two
// readers that turn a .docx document or a text file into a few simple blocks. Every reader
// is bounded (bytes read, the ZIP container, the XML, nesting, blocks, rows, cells and
// characters kept) and every failure is one sentence for the user.

#include "records/errors.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

enum class LibraryPreviewKind { image, pdf, docx, text, unsupported };

struct DocumentPreviewBlock {
    QString text;          // empty for a table; may hold line feeds and tabs
    int headingLevel = 0;  // 0 for body text, 1 to 6 for a heading
    bool isListItem = false;
    QList<QStringList> tableRows;

    bool isTable() const { return !tableRows.isEmpty(); }
    friend bool operator==(const DocumentPreviewBlock&, const DocumentPreviewBlock&) = default;
};

struct DocumentPreviewData {
    QList<DocumentPreviewBlock> blocks;
    QString notice;
    bool truncated = false;  // a limit cut the preview
};

// A reader's refusal; the message is shown to the user as it stands.
class DocumentPreviewException : public BreltError {
public:
    using BreltError::BreltError;
};

namespace documentpreview {

inline constexpr qint64 kDocxFileLimit = 26'214'400;
inline constexpr qint64 kTextFileLimit = 2'097'152;
inline constexpr qint64 kDocumentXmlLimit = 6'291'456;
inline constexpr int kCharacterBudget = 300'000;
inline constexpr int kMaxBlocks = 1'500;
inline constexpr int kMaxTableRows = 200;
inline constexpr int kMaxRowCells = 20;
inline constexpr int kMaxContainerDepth = 40;
inline constexpr int kMaxTextDepth = 60;
inline constexpr int kLinesPerTextBlock = 40;

}  // namespace documentpreview

LibraryPreviewKind libraryPreviewKind(const QString& name);
bool canPreviewLibraryFile(const QString& name);

// Reads at most the kind's size limit plus one byte of the file and parses it, all on a
// worker thread. Fails with DocumentPreviewException, or with FileSystemError when the file
// cannot be read.
QCoro::Task<DocumentPreviewData> readLibraryDocument(QString path, LibraryPreviewKind kind);
// The same work done on the calling thread, for callers that already run off the UI thread.
DocumentPreviewData readLibraryDocumentBlocking(const QString& path, LibraryPreviewKind kind);

// Both fail only with DocumentPreviewException.
DocumentPreviewData parseDocxPreview(const QByteArray& bytes);
DocumentPreviewData parseTextPreview(const QByteArray& bytes);
