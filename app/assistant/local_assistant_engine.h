#pragma once

// The offline assistant's text operations: normalising a request, recognising what it asks
// for, scoring names against it and reading the details of a change out of it. Everything
// here is a pure function of its arguments; the only state is the process-wide cache of
// compiled patterns, which is safe to share between threads.

#include "assistant/local_intent.h"
#include "records/assistant_records.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

struct LocalIntentResolution {
    LocalIntentResolution(LocalIntent kind, double confidence)
        : kind(kind), intent(localIntentName(kind)), confidence(confidence) {}

    LocalIntent kind;
    // The stored name of `kind`.
    QString intent;
    // 1.0 for a rule or a stored correction; 0.55 or 0.2 for "conversation".
    double confidence;
};

struct LocalAssistantClue {
    LocalAssistantClue(LocalIntent kind, QString topic, QString target)
        : kind(kind), intent(localIntentName(kind)), topic(std::move(topic)), target(std::move(target)) {}

    LocalIntent kind;
    // The stored name of `kind`.
    QString intent;
    // A short label of what the request is about, shown in clarification questions.
    QString topic;
    // The kind of item still to be named.
    QString target;
};

// A pattern written with the JavaScript regular-expression rules (ASCII word boundaries,
// Unicode white space, `$` only at the end of the text), compiled once per process and
// shared. A pattern that ignores case ignores it for ASCII letters only, as those rules do.
const QRegularExpression& cachedRegExp(const QString& pattern, bool caseSensitive = true);

// Scores many names against one request: the request is read once, and each name's reading
// is kept for the life of the process (names repeat from one request to the next), so a scan
// over a large workspace costs little more than reading the names. Safe to use from any
// thread.
class LocalEntityMatcher {
public:
    explicit LocalEntityMatcher(const QString& text);
    // The same value as LocalAssistantEngine::entitySimilarity(text, name). One matcher is
    // used by one thread at a time (it remembers the scores of the words it has seen).
    double score(const QString& name) const;
    // Reads the names ahead (off the UI thread, say), so that scoring them later is cheap:
    // their readings become one table that every matcher made afterwards reads without a
    // lock. The table holds these names only; names of an earlier call that are not among
    // them are let go.
    static void prepare(const QStringList& names);

    struct Reading;
    struct PreparedNames;

private:
    std::shared_ptr<const Reading> text_;
    std::shared_ptr<const PreparedNames> prepared_;
    // By where the word's characters are: the words of kept names are shared, so a word is
    // found without reading it. The word is held, so its place cannot pass to another.
    struct WordScore {
        QString word;
        double score = 0.0;
        bool inText = false;  // one of the text's own key words
    };
    mutable QHash<const QChar*, WordScore> wordScores_;
};

class LocalAssistantEngine {
public:
    LocalAssistantEngine() = delete;

    static QString normalize(const QString& text);
    static LocalIntent classifyIntent(const QString& text);
    // The stored name of classifyIntent(text).
    static QString classify(const QString& text);
    static LocalIntentResolution resolve(const QString& text,
                                         const QList<LocalAssistantCorrection>& corrections);
    static QString correctionKey(const QString& text);
    static double similarity(const QString& a, const QString& b);
    static bool isScheduleRequest(const QString& text);
    static bool isAgendaQuestion(const QString& text);

    static double entitySimilarity(const QString& text, const QString& name);
    static std::optional<LocalAssistantClue> inferClue(const QString& text);
    static QString titleCase(const QString& text);
    static std::optional<QString> jobTitle(const QString& text);
    static std::optional<QString> description(const QString& text);
    static std::optional<double> price(const QString& text);
    static std::optional<QString> location(const QString& text);
    static std::optional<int> durationMinutes(const QString& text);
    static std::optional<int> timeMinutes(const QString& text);

    // Trimming as the assistant's texts are trimmed (Unicode white space, U+0085 and U+FEFF
    // included).
    static QString trimmed(const QString& text);

    // The operations keep the readings of the last few texts they were given on each thread
    // (one request is read many times over); this lets this thread's go, so that work which
    // watches the heap, a search for leaks, finds it as it was before the request.
    static void forgetRecentReadings();

private:
    friend struct LocalAssistantEngineProbe;
    static QString commandForm(const QString& text);
    // The same without the store of recent readings.
    static QString normalizedNow(const QString& text);
    static QString commandFormNow(const QString& text);
};
