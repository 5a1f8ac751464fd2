#pragma once

// The built-in learning paths: constant data compiled into the app. Progress refers to a
// path only by its id and to a step by the path id and the step id, so ids never change.

#include <QList>
#include <QString>
#include <QStringList>

// One official guidance page of a path.
struct TrainingSource {
    QString id;  // unique within the path
    QString title;
    QString publisher;
    QString address;  // https
};

// One outside course option of a path.
struct TrainingProvider {
    QString course;
    QString organisation;
    QString address;  // https
    QString description;
    QString award;
};

struct TrainingStep {
    // "role", "essentials", "practice", "course" or "evidence", in that order in every path.
    QString id;
    QString title;
    QString shortTitle;
    QStringList paragraphs;  // two
    QStringList tryThis;     // three
    QString reflection;
    QStringList sourceIds;  // sources of the same path
};

struct TrainingPath {
    QString id;
    QString title;
    QString topic;  // "Fire", "Workplace" or "Hazardous substances"
    QString iconKey;
    QString summary;
    QString audience;
    QString jurisdiction;
    QString limits;
    QStringList outcomes;
    QList<TrainingStep> steps;
    QList<TrainingSource> sources;
    QList<TrainingProvider> providers;

    // The sources the step names, in the order of the path's own list.
    QList<TrainingSource> sourcesFor(const TrainingStep& step) const;
    // The asset keys of the path's two documents.
    QString guideAsset() const {
        return QStringLiteral("assets/training/") + id + QStringLiteral("-guide.pdf");
    }
    QString workbookAsset() const {
        return QStringLiteral("assets/training/") + id + QStringLiteral("-workbook.pdf");
    }
    // The catalogue search: the query, trimmed and lower-cased, within the title, topic,
    // summary, audience and outcomes; an empty query matches every path.
    bool matches(const QString& query) const;
    // The position of a step id, or -1.
    int stepIndex(const QString& stepId) const;
};

// The seven paths, in the order screens show them.
const QList<TrainingPath>& trainingCatalogue();
// A path of the catalogue by id, or null.
const TrainingPath* trainingPath(const QString& id);

// The topics of the catalogue's filter, after "All topics".
const QStringList& trainingTopics();
