#pragma once

// The .docx writer: turns the rich editor's pages of HTML and its page settings into a
// WordprocessingML package and returns the package's bytes.

#include <QByteArray>
#include <QStringList>

#include <boost/json.hpp>

#include <QCoro/QCoroTask>

// `data` is the editor's document map: its `settings` (a map of page settings) and, used
// only when `pages` is empty, its `html`. The build runs on a worker thread. Invalid
// settings, invalid base64 or a picture that cannot be decoded fail the whole build with
// a FormatError whose message is the sentence for the user; nothing is produced then.
QCoro::Task<QByteArray> buildWordDocument(boost::json::object data, QStringList pages);

// The same build on the calling thread.
QByteArray buildWordDocumentNow(const boost::json::object& data, const QStringList& pages);
