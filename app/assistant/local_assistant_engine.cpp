#include "assistant/local_assistant_engine.h"

#include "assistant/local_assistant_tables.h"

#include "core/background.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStringTokenizer>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

using namespace local_assistant_tables;

// No length is passed, so the table text must end in a zero unit.
QString fromTable(const char16_t* text) { return QString::fromUtf16(text); }

// White space as the JavaScript `\s` class knows it.
bool isPatternSpace(char16_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0xFEFF:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// Trimming also drops NEXT LINE, which `\s` does not match.
bool isTrimSpace(char16_t c) { return c == 0x85 || isPatternSpace(c); }

// These are the characters `\b` and `\w` go by in the JavaScript grammar, so an accented letter
// counts as a word boundary here just as it does in the patterns.
bool isAsciiWord(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

QString trimStart(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && isTrimSpace(text.at(start).unicode())) ++start;
    return start == 0 ? text : text.mid(start);
}

QString trimEnd(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && isTrimSpace(text.at(end - 1).unicode())) --end;
    return end == text.size() ? text : text.left(end);
}

// Written without brackets so that toEnginePattern can drop it into a class that is already open
// or wrap it in `[...]` or `[^...]` itself.
const QString kSpaceMembers = QStringLiteral(
    "\\t\\n\\x{0b}\\f\\r \\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}"
    "\\x{3000}\\x{feff}");

// Rewrites a pattern of the JavaScript grammar into one that the Perl-compatible engine
// matches the same way: `\s` spelled out as the Unicode white space, `.` as anything but a
// line terminator, `$` as the very end, and, when case is ignored, every ASCII letter as both
// of its cases (so no other letter folds onto it).
QString toEnginePattern(const QString& pattern, bool caseSensitive) {
    QString out;
    out.reserve(pattern.size() * 2);
    bool inClass = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const char16_t c = pattern.at(i).unicode();
        // An escape is taken as a pair, so the letter after the backslash never reaches the case
        // doubling below: `\b` stays `\b` and an escaped dot or dollar stays literal.
        if (c == u'\\' && i + 1 < pattern.size()) {
            const char16_t next = pattern.at(++i).unicode();
            if (next == u's')
                out += inClass ? kSpaceMembers : QStringLiteral("[") + kSpaceMembers + u']';
            else if (next == u'S')
                out += QStringLiteral("[^") + kSpaceMembers + u']';
            else {
                out += u'\\';
                out += QChar(next);
            }
            continue;
        }
        // Inside a class a dot or dollar is an ordinary character and no new bracket may be
        // opened, so the other case of a letter is simply added as one more member: `[ab]` becomes
        // `[aAbB]`. Flipping bit 0x20 switches an ASCII letter between its cases.
        if (inClass) {
            if (c == u']') inClass = false;
            out += QChar(c);
            if (!caseSensitive && isAsciiLetter(c)) out += QChar(c ^ 0x20);
            continue;
        }
        if (c == u'[') {
            inClass = true;
            out += QChar(c);
            // The negating caret is copied together with its bracket, so it stays the first
            // character of the class.
            if (i + 1 < pattern.size() && pattern.at(i + 1) == u'^') out += pattern.at(++i);
        } else if (c == u'.') {
            out += QStringLiteral("[^\\n\\r\\x{2028}\\x{2029}]");
        } else if (c == u'$') {
            // A plain `$` in the Perl-compatible engine also matches before a final line feed;
            // `\z` does not.
            out += QStringLiteral("\\z");
        } else if (!caseSensitive && isAsciiLetter(c)) {
            out += u'[';
            out += QChar(c);
            out += QChar(c ^ 0x20);
            out += u']';
        } else {
            out += QChar(c);
        }
    }
    return out;
}

struct PatternKey {
    QString pattern;
    bool caseSensitive;
    bool operator==(const PatternKey&) const = default;
};

// The flag is mixed in because one pattern may be cached in both case modes, and the two entries
// compile to different expressions.
struct PatternKeyHash {
    size_t operator()(const PatternKey& key) const noexcept {
        return qHash(key.pattern) ^ (key.caseSensitive ? 0x9e3779b9u : 0u);
    }
};

// Lone surrogates would make the pattern engine refuse the whole text; they become the
// replacement character, which no pattern names.
QString withValidSurrogates(const QString& text) {
    QString out = text;
    // A high surrogate followed by a low one is skipped as a pair; either half alone is replaced.
    // One unit replaces one unit, so the length and all positions stay as they were.
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            out[i] = QChar(QChar::ReplacementCharacter);
        }
    }
    return out;
}

QRegularExpressionMatch firstMatch(const QString& pattern, const QString& text, bool caseSensitive = true) {
    return cachedRegExp(pattern, caseSensitive).match(text);
}

bool matches(const QString& pattern, const QString& text, bool caseSensitive = true) {
    return firstMatch(pattern, text, caseSensitive).hasMatch();
}

// Puts `with` in as literal text, with no group references, and leaves later matches alone. Text
// without a match comes back unchanged.
QString replaceFirst(const QString& pattern, const QString& text, const QString& with,
                     bool caseSensitive = true) {
    const auto match = firstMatch(pattern, text, caseSensitive);
    if (!match.hasMatch()) return text;
    QString out = text;
    out.replace(match.capturedStart(), match.capturedLength(), with);
    return out;
}

std::optional<QString> group(const QRegularExpressionMatch& match, int n) {
    // A group that took no part in the match starts at -1. Testing that, rather than an empty
    // capture, lets callers with alternative groups tell "not used" from "used but empty".
    if (!match.hasMatch() || match.capturedStart(n) < 0) return std::nullopt;
    return match.captured(n);
}

// The word rewrites, read once from the table. Every rewrite but three replaces one whole
// ASCII word by another text; none of them produces a word that a later one rewrites, so a
// word can be looked up once. The three two-word rewrites ("can u" and its kind) touch no
// word that any other rewrite reads.
struct WordRewrites {
    QHash<QString, QString> words;
    QList<std::pair<QString, QString>> phrases;
    QString repeatedHi;
    QString repeatedYo;

    // Takes each table pattern apart instead of running it: the `\b` marks go, then a `(?:`
    // opening with its closing bracket, and the rest is split at `|`, so `\b(?:x|y)\b` files x and
    // y under one replacement. This relies on the table keeping to that simple shape. When a word
    // occurs twice, the earlier row wins.
    WordRewrites() {
        for (const Rewrite& rewrite : kRewrites) {
            QString pattern = fromTable(rewrite.pattern);
            const QString replacement = fromTable(rewrite.replacement);
            pattern.remove(QStringLiteral("\\b"));
            if (pattern.startsWith(QStringLiteral("(?:"))) {
                pattern = pattern.mid(3);
                pattern.chop(1);
            }
            for (const QString& alternative : pattern.split(u'|')) {
                if (alternative == QStringLiteral("hii+"))
                    repeatedHi = replacement;
                else if (alternative == QStringLiteral("yo+"))
                    repeatedYo = replacement;
                else if (alternative.contains(u' '))
                    phrases.append({alternative, replacement});
                else if (!words.contains(alternative))
                    words.insert(alternative, replacement);
            }
        }
    }

    // Returns an empty string when the word has no rewrite, and normalize then keeps the word. The
    // two stretched greetings are tested by shape because they have no fixed length: "hii" and
    // "hiiii" match but plain "hi" does not, while "yo" and "yooo" both match.
    QString rewriteWord(QStringView word) const {
        if (word.size() >= 3 && word.startsWith(u"hi") &&
            std::all_of(word.begin() + 2, word.end(), [](QChar c) { return c == u'i'; }))
            return repeatedHi;
        if (word.size() >= 2 && word.front() == u'y' &&
            std::all_of(word.begin() + 1, word.end(), [](QChar c) { return c == u'o'; }))
            return repeatedYo;
        const auto found = words.constFind(word.toString());
        return found == words.cend() ? QString() : *found;
    }
};

// Built on first use; the language makes that construction happen once even if several threads
// arrive together.
const WordRewrites& wordRewrites() {
    static const WordRewrites rewrites;
    return rewrites;
}

// Replaces every whole-word occurrence of `phrase` (bounded by non-word characters).
void replacePhrase(QString& text, const QString& phrase, const QString& with) {
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(phrase, from);
        if (at < 0) return;
        const qsizetype end = at + phrase.size();
        const bool startsWord = at == 0 || !isAsciiWord(text.at(at - 1).unicode());
        const bool endsWord = end == text.size() || !isAsciiWord(text.at(end).unicode());
        // With the phrase "can u", the text "can us" is passed over because a word character
        // follows the hit. After a replacement the search resumes behind the inserted text, so a
        // replacement that contains the phrase cannot loop; after a rejected hit it moves one
        // character, so an overlapping occurrence is still found.
        if (startsWord && endsWord) {
            text.replace(at, phrase.size(), with);
            from = at + with.size();
        } else {
            from = at + 1;
        }
    }
}

// Holds exactly one capturing group, which price relies on when it reads group 1. It accepts
// "1250", "1,250" and "1,250.50", and takes at most two decimals.
const QString kNumber = QStringLiteral("(\\d+(?:,\\d{3})*(?:\\.\\d{1,2})?)");

// One request is read many times over: a turn classifies it, scores names against it and
// reads each detail out of it, and every one of those steps starts from the same normalised
// text and its command form. The last few readings made on this thread are kept, so each is
// made once per request. Every reading is a function of its text alone, so a kept one is as
// right as a fresh one, whichever request made it.
template <typename Value, int Slots>
class RecentReadings {
public:
    template <typename Make>
    Value get(const QString& text, Make make) {
        for (const Slot& slot : slots_)
            if (slot.filled && slot.text.size() == text.size() && slot.text == text) return slot.value;
        // Made before a slot is taken: making it may read other texts through this store.
        Value value = make(text);
        Slot& slot = slots_[next_];
        next_ = (next_ + 1) % Slots;
        slot = Slot{text, value, true};
        return value;
    }

    void clear() {
        for (Slot& slot : slots_) slot = Slot{};
        next_ = 0;
    }

private:
    struct Slot {
        QString text;
        Value value{};
        bool filled = false;
    };
    Slot slots_[Slots];
    int next_ = 0;
};

// Eight readings of each kind: one turn reads its request, the request's command form and
// the few short names and phrases it is compared with.
struct RecentRequestReadings {
    RecentReadings<QString, 8> normalized;
    RecentReadings<QString, 8> commandForms;
    RecentReadings<QString, 8> correctionKeys;
    RecentReadings<std::shared_ptr<const LocalEntityMatcher::Reading>, 2> readings;
};

thread_local RecentRequestReadings recentReadings;

}  // namespace

// Returns a reference that stays usable after the lock is released: entries are never removed, and
// the map owns them through pointers, so growth of the map does not move the expressions
// themselves. The store grows with the number of different patterns, so callers should pass fixed
// patterns and not text built from user input.
const QRegularExpression& cachedRegExp(const QString& pattern, bool caseSensitive) {
    static QMutex mutex;
    static std::unordered_map<PatternKey, std::unique_ptr<QRegularExpression>, PatternKeyHash> cache;
    QMutexLocker lock(&mutex);
    auto& slot = cache[PatternKey{pattern, caseSensitive}];
    if (!slot) {
        // A pattern that fails to compile stops a debug build at the assertion. Compiling here,
        // under the lock, spares the first match that work.
        slot = std::make_unique<QRegularExpression>(toEnginePattern(pattern, caseSensitive));
        Q_ASSERT_X(slot->isValid(), "cachedRegExp", qPrintable(slot->errorString()));
        slot->optimize();
    }
    return *slot;
}

QString LocalAssistantEngine::trimmed(const QString& text) { return trimEnd(trimStart(text)); }

void LocalAssistantEngine::forgetRecentReadings() {
    recentReadings.normalized.clear();
    recentReadings.commandForms.clear();
    recentReadings.correctionKeys.clear();
    recentReadings.readings.clear();
}

QString LocalAssistantEngine::normalize(const QString& text) {
    return recentReadings.normalized.get(text, normalizedNow);
}

QString LocalAssistantEngine::normalizedNow(const QString& text) {
    QString lower = withValidSurrogates(text).toLower();
    lower.replace(QChar(0x2019), QChar(u'\''));

    const WordRewrites& rewrites = wordRewrites();
    QString rewritten;
    rewritten.reserve(lower.size() + 8);
    qsizetype i = 0;
    while (i < lower.size()) {
        if (!isAsciiWord(lower.at(i).unicode())) {
            rewritten += lower.at(i++);
            continue;
        }
        qsizetype end = i;
        while (end < lower.size() && isAsciiWord(lower.at(end).unicode())) ++end;
        const QStringView word = QStringView(lower).mid(i, end - i);
        const QString replacement = rewrites.rewriteWord(word);
        if (replacement.isEmpty())
            rewritten += word;
        else
            rewritten += replacement;
        i = end;
    }
    for (const auto& [phrase, replacement] : rewrites.phrases) replacePhrase(rewritten, phrase, replacement);

    QString collapsed;
    collapsed.reserve(rewritten.size());
    bool inSpace = false;
    for (const QChar c : std::as_const(rewritten)) {
        if (isPatternSpace(c.unicode())) {
            if (!inSpace) collapsed += u' ';
            inSpace = true;
        } else {
            collapsed += c;
            inSpace = false;
        }
    }
    return trimmed(collapsed);
}

QString LocalAssistantEngine::commandForm(const QString& text) {
    return recentReadings.commandForms.get(text, commandFormNow);
}

QString LocalAssistantEngine::commandFormNow(const QString& text) {
    static const QString prefix = QStringLiteral(
        "^(?:(?:hey|hi|hello)[,!]?\\s+(?=(?:can|could|would|will) you\\b)|(?:hey|hi|hello)\\s+"
        "(?:pellivane|trusko|vimra)[,!]?\\s+|(?:pellivane|trusko|vimra)[,!]?\\s+|(?:alright|okay|"
        "ok)(?:,|\\s+so)?\\s+|when you get a chance[,!]?\\s+|please\\s+|just\\s+|do me a favou?r "
        "and\\s+|would you mind(?:\\s+please)?\\s+|can i get you to\\s+|please could you\\s+|(?:"
        "can|could|would|will) you\\s+|i (?:need|want) (?:you )?to\\s+)+");
    static const QString closing = QStringLiteral(
        "(?:,?\\s+(?:please(?: mate)?|thanks|thank you|cheers|mate|when you can|if possible|for "
        "me|if that'?s alright))(?:[.!?]+)?$");
    static const QString finalPunctuation = QStringLiteral("[.!?]+$");

    QString out = trimmed(withValidSurrogates(text));
    while (true) {
        const auto match = firstMatch(prefix, out, false);
        if (!match.hasMatch()) break;
        out.remove(match.capturedStart(), match.capturedLength());
        out = trimStart(out);
    }
    while (true) {
        const auto match = firstMatch(closing, out, false);
        if (!match.hasMatch()) break;
        out.remove(match.capturedStart(), match.capturedLength());
        out = trimEnd(out);
    }
    return trimmed(replaceFirst(finalPunctuation, out, QString()));
}

// The word "schedule" or "book" is enough by itself, so "show me my schedule" passes this test as
// well as isAgendaQuestion. The order of kRules settles which one classifyIntent acts on.
bool LocalAssistantEngine::isScheduleRequest(const QString& text) {
    static const QString pattern = QStringLiteral(
        "\\b(?:schedule|book)\\b|\\b(?:add|create|plan|put|set up)\\s+(?:me\\s+)?(?:(?:a|an|one)"
        "\\s+)?(?:(?:daily|weekly|fortnightly|monthly|recurring)\\s+)?(?:meeting|session|focus|"
        "planning|appointment|call|block|time|(?:calendar )?event|(?:calendar|diary) entry)\\b|"
        "\\bput\\b.*\\bin my (?:calendar|diary)\\b");
    return matches(pattern, normalize(text));
}

// A day name counts only when it is the entire text, as in "tomorrow?" or "and friday"; "tomorrow
// at 3pm" needs one of the other phrasings to match.
bool LocalAssistantEngine::isAgendaQuestion(const QString& text) {
    static const QString pattern = QStringLiteral(
        "\\bwhat (?:do i have|am i doing)\\b|\\bwhat(?:'s| is) (?:on|planned|scheduled|happening|"
        "coming up)\\b|\\bdo i have anything\\b|^(?:and )?(?:today|tomorrow|monday|tuesday|"
        "wednesday|thursday|friday|saturday|sunday)[?]?$|\\b(?:show|list) me my (?:schedule|"
        "calendar)\\b");
    return matches(pattern, normalize(text));
}

// Walks kRules from the top and returns at the first hit, so the table's order is its priority: a
// broad rule placed above a narrow one hides it. Text that no rule matches is Conversation.
LocalIntent LocalAssistantEngine::classifyIntent(const QString& text) {
    static const QString recurring = QStringLiteral("\\b(?:every|each|daily|weekly|recurring|repeat)\\b");
    const QString t = commandForm(normalize(text));
    // commandForm has already removed one closing run of punctuation. This removes a second, so
    // for text ending in "! ?" the "?" goes there and the "!" here. Whole rules test this form,
    // the other pattern rules test t.
    const QString w = trimmed(replaceFirst(QStringLiteral("[.!?]+$"), t, QString()));
    for (const Rule& rule : kRules) {
        if (rule.text == RuleText::Special) {
            // Special rules call a function instead of testing their patterns. For scheduling, a
            // repeating word picks between the rule's two intents: "book a call every monday"
            // gives rule.intent, while "book a call" gives otherIntent if the row has one.
            if (rule.intent == LocalIntent::ScheduleAgenda) {
                if (isAgendaQuestion(t)) return rule.intent;
            } else if (isScheduleRequest(t)) {
                return matches(recurring, t) ? rule.intent : rule.otherIntent.value_or(rule.intent);
            }
            continue;
        }
        const QString& subject = rule.text == RuleText::Whole ? w : t;
        // Unused slots in a row's pattern list are null and are skipped.
        for (const char16_t* pattern : rule.patterns) {
            if (pattern && matches(fromTable(pattern), subject)) return rule.intent;
        }
    }
    return LocalIntent::Conversation;
}

QString LocalAssistantEngine::classify(const QString& text) { return localIntentName(classifyIntent(text)); }

namespace {

bool isFiller(QStringView word) {
    static const QStringList fillers{
        QStringLiteral("please"), QStringLiteral("could"), QStringLiteral("would"), QStringLiteral("can"),
        QStringLiteral("you"),    QStringLiteral("me"),    QStringLiteral("my"),    QStringLiteral("the"),
        QStringLiteral("a"),      QStringLiteral("an"),    QStringLiteral("to"),    QStringLiteral("for")};
    // The longest filler, "please", has six letters, so longer words need no comparison. Raise
    // this limit if a longer filler is added.
    if (word.size() > 6) return false;
    for (const QString& filler : fillers) {
        if (word == filler) return true;
    }
    return false;
}

// The key of a text that is already normalised.
QString keyOfNormalized(const QString& normalized) {
    QString key;
    key.reserve(normalized.size());
    // Separators and fillers write nothing; they just note that a space is due. It is written when
    // the next kept part arrives and the key is not empty, so the key gets no leading, trailing or
    // doubled space from them: "please add the client's job" becomes "add client s job".
    bool pendingSpace = false;
    const auto emitSpace = [&] { pendingSpace = true; };
    qsizetype i = 0;
    while (i < normalized.size()) {
        const char16_t c = normalized.at(i).unicode();
        bool separator = isPatternSpace(c);
        switch (c) {
            case u'"':
            case 0x201C:
            case 0x201D:
            case u'\'':
            case 0x2019:
            case u'.':
            case u',':
            case u'!':
            case u'?':
            case u';':
            case u':':
            case u'(':
            case u')':
            case u'[':
            case u']':
            case u'{':
            case u'}':
                separator = true;
                break;
            default:
                break;
        }
        if (separator) {
            emitSpace();
            ++i;
            continue;
        }
        if (isAsciiWord(c)) {
            qsizetype end = i;
            while (end < normalized.size() && isAsciiWord(normalized.at(end).unicode())) ++end;
            const QStringView word = QStringView(normalized).mid(i, end - i);
            if (isFiller(word)) {
                emitSpace();
            } else {
                if (pendingSpace && !key.isEmpty()) key += u' ';
                pendingSpace = false;
                key += word;
            }
            i = end;
            continue;
        }
        // Other characters, such as a hyphen, a currency sign or an accented letter, stay in the
        // key one by one and are not treated as separators.
        if (pendingSpace && !key.isEmpty()) key += u' ';
        pendingSpace = false;
        key += QChar(c);
        ++i;
    }
    return LocalAssistantEngine::trimmed(key);
}

// Normalising is the same again unless a two-word rewrite ("can u") only came together when
// white space was collapsed.
QString normalizedAgain(const QString& normalized) {
    // Searching for the bare phrase is a cheap test and may also hit inside a longer word; that
    // costs a second normalising pass and nothing more.
    for (const auto& [phrase, replacement] : wordRewrites().phrases) {
        if (normalized.contains(phrase)) return LocalAssistantEngine::normalize(normalized);
    }
    return normalized;
}

}  // namespace

QString LocalAssistantEngine::correctionKey(const QString& text) {
    return recentReadings.correctionKeys.get(text,
                                             [](const QString& t) { return keyOfNormalized(normalize(t)); });
}

// Comes in two forms. The request's reading is complete; a kept name has wordSet, pairs and
// wordPairs emptied to save memory. An empty wordSet marks the kept form, which works because
// splitting even an empty key yields one empty part, so a complete reading always has at least one
// entry.
struct LocalEntityMatcher::Reading {
    QString normalized;
    QString key;
    QStringList keyWords;                         // in order, repeats kept
    QStringList wordSet;                          // sorted, distinct; none for a kept name
    std::vector<quint32> pairs;                   // sorted, distinct pairs of the padded key
    std::vector<std::vector<quint32>> wordPairs;  // the same for each key word; none for a kept name
};

namespace {

// Pads the key with a space on both sides and packs two neighbouring characters into one number,
// the earlier in the high half. "job" gives " j", "jo", "ob" and "b ", so first and last letters
// count as well. Sorting and removing repeats is what sharedCount depends on.
std::vector<quint32> sortedPairs(QStringView key) {
    std::vector<quint32> pairs;
    pairs.reserve(size_t(key.size()) + 1);
    char16_t previous = u' ';
    for (const QChar c : key) {
        pairs.push_back((quint32(previous) << 16) | c.unicode());
        previous = c.unicode();
    }
    pairs.push_back((quint32(previous) << 16) | u' ');
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

// Walks both lists in step, in linear time. Both must be sorted and free of repeats, or shared
// pairs are missed or counted twice.
size_t sharedCount(const std::vector<quint32>& a, const std::vector<quint32>& b) {
    size_t shared = 0;
    auto i = a.begin(), j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (*i < *j)
            ++i;
        else if (*j < *i)
            ++j;
        else {
            ++shared;
            ++i;
            ++j;
        }
    }
    return shared;
}

using Reading = LocalEntityMatcher::Reading;

// Builds a complete reading. wordPairs runs parallel to keyWords, index for index, and
// LocalEntityMatcher::score reads the two together.
Reading readingOfKey(QString normalized, QString key) {
    Reading reading;
    reading.normalized = std::move(normalized);
    reading.key = std::move(key);
    reading.keyWords = reading.key.split(u' ', Qt::SkipEmptyParts);
    reading.wordSet = reading.key.split(u' ');
    std::sort(reading.wordSet.begin(), reading.wordSet.end());
    reading.wordSet.erase(std::unique(reading.wordSet.begin(), reading.wordSet.end()), reading.wordSet.end());
    reading.pairs = sortedPairs(reading.key);
    reading.wordPairs.reserve(size_t(reading.keyWords.size()));
    for (const QString& word : reading.keyWords) reading.wordPairs.push_back(sortedPairs(word));
    return reading;
}

// The stored normalized text is the first pass, used for the containment test in score. The key
// comes from the repeated pass, so it equals the correctionKey of that normalised text.
Reading readingOf(const QString& text) {
    QString normalized = LocalAssistantEngine::normalize(text);
    QString key = keyOfNormalized(normalizedAgain(normalized));
    return readingOfKey(std::move(normalized), std::move(key));
}

// Twice the shared pairs over the total of both lists, scaled to at most 0.4. "job" has 4 pairs
// and "jobs" has 5, with 3 shared, so the result is 0.4 * 6 / 9, about 0.27. The floor of 1 avoids
// dividing by zero.
double pairScore(const std::vector<quint32>& a, const std::vector<quint32>& b) {
    return 0.4 * 2.0 * double(sharedCount(a, b)) / double(std::max<size_t>(1, a.size() + b.size()));
}

// A kept name holds no letter pairs (they are a large part of its reading, and quick to make
// again from its key): they are made in `scratch` when asked for.
const std::vector<quint32>& pairsOf(const Reading& r, std::vector<quint32>& scratch) {
    // The result may refer to `scratch`, so the caller must keep that vector alive and unchanged
    // while using it.
    if (!r.pairs.empty() || r.key.isEmpty()) return r.pairs;
    scratch = sortedPairs(r.key);
    return scratch;
}

double keySimilarity(const Reading& x, const Reading& y) {
    // Must come before the equality test, or two empty keys would count as a perfect match.
    if (x.key.isEmpty() || y.key.isEmpty()) return 0.0;
    if (x.key == y.key) return 1.0;
    // A kept name holds its words once: its set is made here from them.
    QVarLengthArray<QStringView, 16> xs, ys;
    const auto setOf = [](const Reading& r, QVarLengthArray<QStringView, 16>& set) {
        const bool kept = r.wordSet.isEmpty();
        if (!kept) {
            for (const QString& word : r.wordSet) set.append(word);
            return;
        }
        // The key's parts between single spaces, empty ones too, as the set is made.
        for (QStringView word : QStringView(r.key).tokenize(u' ')) set.append(word);
        std::sort(set.begin(), set.end());
        set.erase(std::unique(set.begin(), set.end()), set.end());
    };
    // The sets hold views into the two readings, which outlive this call. Both are sorted by the
    // same comparison, which the merge below needs.
    setOf(x, xs);
    setOf(y, ys);
    qsizetype sharedWords = 0;
    auto i = xs.cbegin(), j = ys.cbegin();
    while (i != xs.cend() && j != ys.cend()) {
        if (*i < *j)
            ++i;
        else if (*j < *i)
            ++j;
        else {
            ++sharedWords;
            ++i;
            ++j;
        }
    }
    std::vector<quint32> xScratch, yScratch;
    // Shared words give up to 0.6, measured against the larger set, and letter pairs up to 0.4.
    // For "open roof job" and "roof job" that is 0.6 * 2 / 3 plus 0.4 * 18 / 23, about 0.71.
    return 0.6 * double(sharedWords) / double(std::max(xs.size(), ys.size())) +
           pairScore(pairsOf(x, xScratch), pairsOf(y, yScratch));
}

double keySimilarity(const QString& x, const QString& y) {
    // Only the keys are set: a reading without its word set and letter pairs has them made
    // from its key where they are read, as a kept name's are, without the lists of each word.
    Reading a, b;
    a.key = x;
    b.key = y;
    return keySimilarity(a, b);
}

// One shared copy of each word of the names kept below: a workspace's names share most of
// their words.
QString sharedWord(const QString& word) {
    struct Part {
        QMutex mutex;
        QSet<QString> words;
    };
    constexpr std::size_t kParts = 16;
    static Part parts[kParts];
    // The part is chosen by the word's hash, so equal words always meet under the same lock and
    // find the same copy.
    Part& part = parts[qHash(word) % kParts];
    QMutexLocker lock(&part.mutex);
    if (const auto found = part.words.constFind(word); found != part.words.cend()) return *found;
    // Emptying a full part is harmless to readings already made, as they hold their own reference
    // to the text. Later names then get a new copy of the word.
    if (part.words.size() > qsizetype(400000 / kParts)) part.words.clear();
    part.words.insert(word);
    return word;
}

// A name's reading as it is kept: its words shared with every other name's, and the letter
// pairs of each word left out (a matcher makes them for a word the first time it scores it,
// and remembers the word's score).
Reading keptReadingOf(const QString& name) {
    Reading reading = readingOf(name);
    for (QString& word : reading.keyWords) word = sharedWord(word);
    reading.wordSet = {};
    reading.wordPairs = {};
    reading.pairs = {};
    return reading;
}

// The readings of names met one at a time (not in the prepared table), in parts, each with
// its own lock, so that threads scoring one list together seldom wait for each other.
struct ReadingPart {
    QMutex mutex;
    QHash<QString, std::shared_ptr<const Reading>> readings;
};
constexpr std::size_t kReadingParts = 16;
ReadingPart readingParts[kReadingParts];

// Each part's readings are swapped out under its lock and destroyed after the lock is released, so
// other threads do not wait while many readings are freed.
void clearReadingCache() {
    for (ReadingPart& part : readingParts) {
        QHash<QString, std::shared_ptr<const Reading>> dropped;
        {
            QMutexLocker lock(&part.mutex);
            dropped.swap(part.readings);
        }
    }
}

std::shared_ptr<const Reading> cachedReading(const QString& name) {
    constexpr std::size_t kParts = kReadingParts;
    ReadingPart& part = readingParts[qHash(name) % kParts];
    {
        QMutexLocker lock(&part.mutex);
        if (const auto found = part.readings.constFind(name); found != part.readings.cend()) return *found;
    }
    // Made without holding the lock, since reading a name is the slow part. Two threads may both
    // read the same new name; the later insert replaces an equal value. Callers hold a shared
    // pointer, so clearing the store never takes a reading away from them.
    auto reading = std::make_shared<const Reading>(keptReadingOf(name));
    QMutexLocker lock(&part.mutex);
    // Names come and go with the workspace; a bounded store keeps a long session lean.
    if (part.readings.size() > qsizetype(200000 / kParts)) part.readings.clear();
    part.readings.insert(name, reading);
    return reading;
}

}  // namespace

// Filled by prepare before it is published and not changed afterwards, which is why lookups need
// no lock.
struct LocalEntityMatcher::PreparedNames {
    QHash<QString, std::shared_ptr<const Reading>> readings;
};

namespace {

// The table of the last `prepare`; the lock guards the pointer alone, never a lookup.
std::mutex preparedLock;
std::shared_ptr<const LocalEntityMatcher::PreparedNames> preparedTable;

// Hands out a counted reference, so a matcher keeps its table alive even if prepare publishes
// another one meanwhile.
std::shared_ptr<const LocalEntityMatcher::PreparedNames> currentPrepared() {
    std::lock_guard lock(preparedLock);
    return preparedTable;
}

}  // namespace

namespace {

// A request is scored against names again and again (each look-up of a turn makes a matcher).
std::shared_ptr<const Reading> requestReading(const QString& text) {
    return recentReadings.readings.get(
        text, [](const QString& t) { return std::make_shared<const Reading>(readingOf(t)); });
}

}  // namespace

LocalEntityMatcher::LocalEntityMatcher(const QString& text)
    : text_(requestReading(text)), prepared_(currentPrepared()) {}

// Makes the given list the current table: known names keep their readings, new ones are read, and
// names no longer listed are dropped. Blocks until all the reading is done. Matchers created
// before the swap go on with the table they hold.
void LocalEntityMatcher::prepare(const QStringList& names) {
    const std::shared_ptr<const PreparedNames> previous = currentPrepared();
    // The names not read yet, once each; a workspace that changed by a record reads one.
    QStringList fresh;
    QSet<QString> seen;
    seen.reserve(names.size());
    for (const QString& name : names) {
        if (seen.contains(name)) continue;
        seen.insert(name);
        if (!previous || !previous->readings.contains(name)) fresh.append(name);
    }
    // Sized in advance so that each part writes to its own slots; no two parts touch the same
    // index, and no lock is needed.
    std::vector<std::shared_ptr<const Reading>> made(std::size_t(fresh.size()));
    // In parts on the program's pool (the calling worker takes a part too), so a large
    // workspace is read within the moments between opening the Assistant and asking.
    constexpr qsizetype kPart = 4096;
    // Fewer than 8192 new names give one part, read on the calling thread. With 10000 new names
    // and at least four hardware threads there are two parts.
    const qsizetype partCount =
        std::clamp<qsizetype>(fresh.size() / kPart, 1, std::max(1, QThread::idealThreadCount() / 2));
    QList<qsizetype> parts;
    for (qsizetype i = 0; i < partCount; ++i) parts.append(i);
    const auto readPart = [&](qsizetype part) {
        // A part's end uses the same formula as the next part's start, so rounding leaves no gap
        // or overlap: 10000 names in two parts give 0 to 5000 and 5000 to 10000.
        const qsizetype from = fresh.size() * part / partCount;
        const qsizetype to = fresh.size() * (part + 1) / partCount;
        for (qsizetype i = from; i < to; ++i) made[std::size_t(i)] = cachedReading(fresh.at(i));
    };
    if (partCount == 1)
        readPart(0);
    else
        QtConcurrent::blockingMap(workPool(), parts, readPart);

    auto table = std::make_shared<PreparedNames>();
    table->readings.reserve(seen.size());
    for (qsizetype i = 0; i < fresh.size(); ++i) table->readings.insert(fresh.at(i), made[std::size_t(i)]);
    if (previous)
        for (auto it = previous->readings.cbegin(); it != previous->readings.cend(); ++it)
            if (seen.contains(it.key())) table->readings.insert(it.key(), it.value());
    {
        // The table is complete before the pointer is swapped, so no other thread sees a
        // half-filled one.
        std::lock_guard lock(preparedLock);
        preparedTable = std::move(table);
    }
    // The table holds these readings now; the cache of names met one at a time keeps none.
    clearReadingCache();
}

// Gives 0 to 1 and takes the best of several measures: containment, similarity of the whole keys,
// the best single word, and the share of the name's words found in the request. Although const, it
// writes to wordScores_ without a lock, so threads must not score through the same matcher at
// once.
double LocalEntityMatcher::score(const QString& name) const {
    const Reading& t = *text_;
    std::shared_ptr<const Reading> nameRead;
    if (prepared_)
        if (const auto found = prepared_->readings.constFind(name); found != prepared_->readings.cend())
            nameRead = *found;
    // A name outside the prepared table still gets a score; its reading comes from the shared
    // cache and is made there if needed.
    if (!nameRead) nameRead = cachedReading(name);
    const Reading& n = *nameRead;
    // Has to precede the next test, because every text contains the empty string and a blank name
    // would score 1.
    if (n.normalized.isEmpty()) return 0.0;
    // A plain substring test without word boundaries, made on normalised text, so fillers and
    // punctuation inside the name must match too.
    if (t.normalized == n.normalized || t.normalized.contains(n.normalized)) return 1.0;
    double r = keySimilarity(t, n);
    qsizetype shared = 0;
    for (qsizetype j = 0; j < n.keyWords.size(); ++j) {
        const QString& v = n.keyWords.at(j);
        // A name's word scores the same against this request wherever it occurs, and names
        // share most of their words.
        auto found = wordScores_.find(v.constData());
        // Scores are looked up by the address of the word's characters, which works because
        // sharedWord gives names a common copy. The same word at another address is merely scored
        // again, with the same result.
        if (found == wordScores_.end() || found->word.size() != v.size()) {
            WordScore scored{v, 0.0, false};
            std::vector<quint32> vPairs;
            for (qsizetype i = 0; i < t.keyWords.size(); ++i) {
                const QString& u = t.keyWords.at(i);
                // Key words are their own keys: they hold no filler, punctuation or space.
                if (u == v) scored.inText = true;
                // The pairs of the name's word are made at most once, and not at all while the
                // request's words compared so far are equal to it.
                if (u != v && vPairs.empty()) vPairs = sortedPairs(v);
                const double s = u == v ? 1.0 : pairScore(t.wordPairs[size_t(i)], vPairs);
                scored.score = std::max(scored.score, 0.92 * s);
                // Different words reach at most 0.4 through pairScore, so this step is met by
                // equal words. With four or more letters they get 0.78 + 0.45 * 0.38, about 0.95;
                // shorter equal words stay at 0.92.
                if (u.size() >= 4 && v.size() >= 4 && s >= 0.62)
                    scored.score = std::max(scored.score, 0.78 + 0.45 * (s - 0.62));
            }
            found = wordScores_.insert(v.constData(), std::move(scored));
        }
        r = std::max(r, found->score);
        shared += found->inText ? 1 : 0;
    }
    // Rewards names whose words are all present but in another order. For "move roof job" and the
    // name "job roof", both words are found and the score is 0.98. One word out of two gives 0.85
    // here, so a long equal word already scores higher by itself.
    if (shared > 0) r = std::max(r, 0.72 + 0.26 * double(shared) / double(n.keyWords.size()));
    return r;
}

// Compares whole keys and has none of the containment or single-word boosts of
// LocalEntityMatcher::score.
double LocalAssistantEngine::similarity(const QString& a, const QString& b) {
    return keySimilarity(correctionKey(a), correctionKey(b));
}

// Taught corrections come before the rules: the best one over the threshold decides, and the
// earlier of two equal scores is kept. Its intent is returned with confidence 1.0, whatever the
// similarity was.
LocalIntentResolution LocalAssistantEngine::resolve(const QString& text,
                                                    const QList<LocalAssistantCorrection>& corrections) {
    static const QString actionVerb = QStringLiteral(
        "\\b(?:add|book|cancel|change|create|delete|edit|move|rename|schedule|send|set|start|"
        "complete|attach|update)\\b");

    const QString key = correctionKey(text);
    const qsizetype words = key.isEmpty() ? 1 : key.split(u' ').size();
    // For a key of one or two words, 0.96 can be reached only with the same set of words, as one
    // extra or different word leaves at most 0.8. Longer keys get some slack: "add roof job now"
    // against a taught "add roof job" gives 0.45 + 0.35, about 0.80, and passes.
    const double threshold = words > 2 ? 0.78 : 0.96;
    std::optional<LocalIntent> best;
    double bestScore = 0.0;
    for (const LocalAssistantCorrection& correction : corrections) {
        const std::optional<LocalIntent> taught = localIntentNamed(correction.intent);
        // Corrections that name an unknown intent, or one that may not be corrected, are ignored
        // rather than treated as an error.
        if (!taught || !isCorrectableIntent(*taught)) continue;
        const double score = keySimilarity(key, correctionKey(correction.normalizedPhrase));
        if (score >= threshold && score > bestScore) {
            best = taught;
            bestScore = score;
        }
    }
    if (best) return {*best, 1.0};
    const LocalIntent intent = classifyIntent(text);
    // When no rule matched but the text has an action verb, it probably was a command that was not
    // understood, so confidence falls to 0.2 instead of 0.55.
    if (intent == LocalIntent::Conversation)
        return {intent, matches(actionVerb, normalize(text)) ? 0.2 : 0.55};
    return {intent, 1.0};
}

// Reads the request afresh on each call. To score many names against one request, keep a single
// LocalEntityMatcher, which also remembers its word scores.
double LocalAssistantEngine::entitySimilarity(const QString& text, const QString& name) {
    return LocalEntityMatcher(text).score(name);
}

// Returns the first matching row of kClues, so the order of the rows is their priority. Text that
// reduces to nothing, such as a lone "?", gives no clue.
std::optional<LocalAssistantClue> LocalAssistantEngine::inferClue(const QString& text) {
    const QString c = commandForm(normalize(text));
    if (c.isEmpty()) return std::nullopt;
    for (const ClueRow& row : kClues) {
        if (matches(fromTable(row.pattern), c))
            return LocalAssistantClue{row.intent, fromTable(row.topic), fromTable(row.target)};
    }
    return std::nullopt;
}

// Raises the first character of each word and leaves the others as they are, so "o'neil  roof"
// becomes "O'neil Roof". Runs of white space become one space.
QString LocalAssistantEngine::titleCase(const QString& text) {
    const QString trimmedText = trimmed(text);
    if (trimmedText.isEmpty()) return QString();
    QStringList words;
    qsizetype i = 0;
    while (i < trimmedText.size()) {
        qsizetype end = i;
        while (end < trimmedText.size() && !isPatternSpace(trimmedText.at(end).unicode())) ++end;
        if (end > i) {
            QString word = trimmedText.mid(i, end - i);
            word[0] = word.at(0).toUpper();
            words.append(word);
        }
        i = end;
        while (i < trimmedText.size() && isPatternSpace(trimmedText.at(i).unicode())) ++i;
    }
    return words.join(u' ');
}

std::optional<QString> LocalAssistantEngine::jobTitle(const QString& text) {
    static const QString named = QStringLiteral(
        "\\b(?:called|named|titled|call it)\\s+[\"\u201C]?(.+?)[\"\u201D]?(?=\\s+(?:using|with|on|"
        "by|at|due|and use|and attach|with the description|priced)|[.!?]?$)");
    static const QString creation = QStringLiteral(
        "^(?:add|create|make|set up|put together|pop in|knock up)\\s+(?:me\\s+)?(?:(?:a|one)\\s+)?"
        "(?:(?:new|fresh)\\s+)?(?:job|task|to-do|work item)\\b\\s*");
    static const QString templateTail = QStringLiteral("\\s+(?:using|with)\\s+(?:a |the )?.*template");
    static const QString trailing = QStringLiteral("[\"\u201C\u201D.,!?]+$");
    static const QString placeholder = QStringLiteral("^(?:in my jobs?|to my jobs?|with a template)$");
    static const QString quotes = QStringLiteral("[\"\u201C\u201D]");

    const QString c = commandForm(normalize(text));
    // An explicit name wins. The lazy capture stops at the first following word such as "using",
    // "with", "on" or "at": "add a job called roof repair using the kitchen template" gives "Roof
    // Repair". The source is lower-cased text, so the user's own capitals are not kept.
    if (const auto title = group(firstMatch(named, c, false), 1); title && !trimmed(*title).isEmpty()) {
        QString cleaned = *title;
        cleaned.remove(cachedRegExp(quotes));
        return titleCase(cleaned);
    }
    // Otherwise what follows the creation phrase is the title: "create a new job fix the gate"
    // gives "Fix The Gate". If the text does not open with such a phrase, the whole command is
    // used, so callers should already know that a job is meant.
    QString rest = replaceFirst(creation, c, QString(), false);
    const auto tail = firstMatch(templateTail, rest, false);
    if (tail.hasMatch()) rest = rest.left(tail.capturedStart());
    rest = trimmed(rest);
    rest = trimmed(replaceFirst(trailing, rest, QString()));
    // The creation pattern also eats the space after "job", so in "add a job with a template" the
    // rest starts at "with" and the tail pattern, which needs a space first, does not match. The
    // placeholder list catches it.
    if (rest.isEmpty() || matches(placeholder, rest, false)) return std::nullopt;
    return titleCase(rest);
}

std::optional<QString> LocalAssistantEngine::description(const QString& text) {
    static const QString quoted = QStringLiteral("[\"\u201C]([^\"\u201D]+)[\"\u201D]");
    static const QString mentions = QStringLiteral("\\b(?:description|details|notes)\\b");
    static const QString unquoted =
        QStringLiteral("\\b(?:description|details|notes)\\b.*?\\b(?:to|as|is|are|be|with)\\s+(.+?)[.!?]?$");

    // Quoted text is taken from this form, which keeps the user's capitals and wording; the tests
    // and the unquoted fallback use the normalised form.
    const QString r = commandForm(text);
    const QString c = commandForm(normalize(text));
    // Quotes count only if the request mentions a description, details or notes. The last quoted
    // piece wins, so in `add a job "roof" with notes "Call first"` the result is "Call first".
    if (matches(mentions, c)) {
        std::optional<QString> last;
        auto it = cachedRegExp(quoted).globalMatch(r);
        while (it.hasNext()) last = it.next().captured(1);
        if (last) return trimmed(*last);
    }
    // Without quotes, takes what follows the first linking word that fits: "set the notes to ring
    // first" gives "ring first", in lower case.
    if (const auto found = group(firstMatch(unquoted, c, false), 1)) return trimmed(*found);
    return std::nullopt;
}

std::optional<double> LocalAssistantEngine::price(const QString& text) {
    static const QString currency = QStringLiteral("(?:\u00A3|gbp\\s*)") + kNumber;
    static const QString worded =
        QStringLiteral("(?:price|cost|charge|amount|worth|value)\\b.*?\\b(?:is|to|at|as|of|be|for)\\s+") +
        kNumber;
    const QString c = commandForm(normalize(text));
    // An amount with a currency mark is preferred over one introduced by a word such as "price" or
    // "cost", wherever the two stand in the text.
    auto found = group(firstMatch(currency, c, false), 1);
    if (!found) found = group(firstMatch(worded, c, false), 1);
    if (!found) return std::nullopt;
    found->remove(u',');
    bool ok = false;
    const double value = found->toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<QString> LocalAssistantEngine::location(const QString& text) {
    static const QString pattern = QStringLiteral(
        "\\b(?:location|venue)(?:\\s+(?:of|for)\\s+.+?)?\\s+(?:to|is|be|in|at)\\s+(?:be\\s+)?(?:in"
        "\\s+|at\\s+)?(.+?)$|\\bmake\\b.*\\b(?:meeting|appointment|event)\\b.*\\bhappen\\s+(?:in|"
        "at)\\s+(.+?)$|\\b(?:put|move) (?:it|that|this) (?:in|at)\\s+(.+?)$");
    static const QString quotes = QStringLiteral("[\"\u201C\u201D]");
    static const QString leadIn =
        QStringLiteral("^(?:make|put) (?:it|that|this)(?: happen)?\\s*(?:in|at)?\\s*");
    static const QString preposition = QStringLiteral("^(?:(?:location|venue)\\s+)?(?:to|in|at)\\s+");
    static const QString digitFirst = QStringLiteral("^\\d");

    const QString c = commandForm(normalize(text));
    const auto match = firstMatch(pattern, c, false);
    std::optional<QString> place;
    // Each of the three phrasings has its own group and at most one takes part in a match, so the
    // first group present is the place.
    for (int n = 1; n <= 3 && !place; ++n) place = group(match, n);
    if (!place) return std::nullopt;
    QString cleaned = *place;
    cleaned.remove(cachedRegExp(quotes));
    // The captured text runs to the end of the request, so polite words and lead-ins such as "to"
    // or "at" are stripped from it again before the result is judged.
    cleaned = commandForm(trimmed(cleaned));
    cleaned = replaceFirst(leadIn, cleaned, QString());
    cleaned = trimmed(replaceFirst(preposition, cleaned, QString()));
    // Text that opens with a digit is not taken as a place, so "move it at 3pm" gives no location
    // and the time is left to timeMinutes. A place that begins with a number is turned away as
    // well.
    if (cleaned.isEmpty() || matches(digitFirst, cleaned)) return std::nullopt;
    cleaned.remove(cachedRegExp(quotes));
    return titleCase(cleaned);
}

std::optional<int> LocalAssistantEngine::durationMinutes(const QString& text) {
    static const QString pattern = QStringLiteral(
        "\\b(?:for|lasting|lasts?|last(?: for)?|duration(?: of)?|length(?: of)?|to(?: last)?)\\s+"
        "(\\d+(?:\\.\\d+)?)\\s*(minutes?|mins?|hours?|hrs?)\\b|\\b(\\d+(?:\\.\\d+)?)\\s*(minutes?|"
        "mins?|hours?|hrs?)\\s+long\\b");
    const QString c = commandForm(normalize(text));
    // These phrases carry no digits, so the pattern below could not read them.
    if (c.contains(QStringLiteral("half an hour"))) return 30;
    if (c.contains(QStringLiteral("an hour and a half"))) return 90;
    const auto match = firstMatch(pattern, c);
    if (!match.hasMatch()) return std::nullopt;
    // Groups 1 and 2 belong to wording such as "for 45 mins", groups 3 and 4 to "45 mins long";
    // one pair is filled and the other is not.
    const QString value = match.capturedStart(1) >= 0 ? match.captured(1) : match.captured(3);
    const QString unit = match.capturedStart(2) >= 0 ? match.captured(2) : match.captured(4);
    // Units that begin with "h" count as hours, so "for 1.5 hours" gives 90.
    const double minutes = value.toDouble() * (unit.startsWith(u'h') ? 60.0 : 1.0);
    // A number too large for a whole count of minutes is no duration; reading it would
    // overflow.
    if (!std::isfinite(minutes) || minutes > 1.0e6) return std::nullopt;
    return int(std::round(minutes));
}

// Returns minutes after midnight, from 0 to 1439. A clock time needs "am" or "pm", so "14:30"
// alone gives nothing. Named times are checked first and win over a clock time in the same text:
// "end of the day" is 960, or 16:00, and noon is 720.
std::optional<int> LocalAssistantEngine::timeMinutes(const QString& text) {
    static const QString noon = QStringLiteral("\\b(?:midday|noon)\\b");
    static const QString clock =
        QStringLiteral("\\b(?:at|to|around|by)?\\s*(\\d{1,2})(?::(\\d{2}))?\\s*(am|pm)\\b");
    const QString c = normalize(text);
    if (c.contains(QStringLiteral("end of the day"))) return 960;
    if (matches(noon, c)) return 720;
    const auto match = firstMatch(clock, c);
    if (!match.hasMatch()) return std::nullopt;
    int hour = match.captured(1).toInt();
    const int minute = match.capturedStart(2) >= 0 ? match.captured(2).toInt() : 0;
    // A clock time past the twelfth hour or the 59th minute is no time of day; the caller
    // asks for the time again instead of placing an entry at a minute that does not exist.
    if (hour > 12 || minute > 59) return std::nullopt;
    const QString suffix = match.captured(3);
    // Twelve is the odd hour out: "12pm" stays 12, while "12:15am" becomes hour 0 and gives 15.
    // For "3:30pm" the hour becomes 15 and the result is 930.
    if (suffix == u"pm" && hour < 12)
        hour += 12;
    else if (suffix == u"am" && hour == 12)
        hour = 0;
    return hour * 60 + minute;
}
