#pragma once

// The two printable documents of every learning path, written from the catalogue: the guide
// (all five steps with their sources, the limits and the "not a certificate" statement) and
// the workbook (one numbered section per step with prompts, a checklist and room for notes).
// The build writes them once as PDF files that ship inside the app; the same input always
// gives the same bytes.

#include "training/training_catalogue.h"

#include <QByteArray>
#include <QString>

// The documents as rich text for QTextDocument.
QString trainingGuideHtml(const TrainingPath& path);
QString trainingWorkbookHtml(const TrainingPath& path);

// An A4 PDF of rich text, with the title in its document information. Needs a GUI
// application (fonts). Times and identifiers that a PDF writer stamps into each file are
// replaced with fixed ones; with a deterministic hash seed (QHashSeed), which fixes the
// order the writer lists its fonts in, the bytes depend only on the text.
QByteArray trainingPdf(const QString& html, const QString& title);

// The number of A4 pages the rich text lays out to, as trainingPdf prints it.
int trainingPdfPageCount(const QString& html);
