/*
 * Runs the offline engine's text functions on fixed tables of requests and on strings built at
 * random. The tables pin exact results, while the sampled tests compare two ways of reaching one
 * answer and so need no expected text. Typed text is normalized, stripped of polite framing,
 * matched to an intent, and searched for titles, places, amounts and times; the tests check these
 * stages one by one. Two things outlive a single call: the compiled patterns behind cachedRegExp
 * and the table of names that LocalEntityMatcher::prepare fills. The order of calls matters for
 * the second.
 */
#include "assistant/local_assistant_engine.h"
#include "assistant/local_assistant_tables.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

// Sits in the global namespace because a struct of this name inside the anonymous namespace below
// would be a different type, which no header could name.
struct LocalAssistantEngineProbe {
    static QString commandForm(const QString& text) { return LocalAssistantEngine::commandForm(text); }
};

namespace {

using E = LocalAssistantEngine;

QString q(const char* text) { return QString::fromUtf8(text); }

// The rewrites applied one pattern after another, as written: the fast word lookup of the
// engine must give the same text.
QString normalizeByPatterns(const QString& text) {
    // Lower case comes first because cachedRegExp minds case by default: "Pls" has to be "pls"
    // before a rewrite can find it.
    QString s = text.toLower();
    s.replace(QChar(0x2019), QChar(u'\''));
    for (const auto& rewrite : local_assistant_tables::kRewrites)
        s.replace(cachedRegExp(QString::fromUtf16(rewrite.pattern)), QString::fromUtf16(rewrite.replacement));
    s.replace(cachedRegExp(QStringLiteral("\\s+")), QStringLiteral(" "));
    return E::trimmed(s);
}

TEST(LocalAssistantEngine, NormalizeRewritesTyposSlangAndSpacing) {
    // The rows that look odd guard word boundaries. "pecan u" stays as it is because its "can" is
    // the tail of a longer word, while "caféim" becomes "caféi'm" because é is no word character,
    // so "im" starts a word there.
    const std::pair<const char*, const char*> cases[] = {
        {"Pls can u add a job tmrw", "please can you add a job tomorrow"},
        {"I\u2019m OK", "i'm ok"},
        {"im late", "i'm late"},
        {"hiiii yooo", "hey hey"},
        {"  Whats   up  ", "what's up"},
        {"wazzup, can u udpate the jbo?", "what's up, can you update the job?"},
        {"pecan u", "pecan u"},
        {"caf\u00e9im", "caf\u00e9i'm"},
        {"a\u2003\u3000b\u0085", "a b"},
        {"\u0085 x \u0085", "x"},
        {"HOW ARE U", "how are you"},
        {"hi", "hi"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(E::normalize(q(input)), q(expected)) << input;
}

// Builds samples from the rewrite table itself, so a new row is covered without touching this
// test. A row whose pattern uses further syntax still gives usable samples, since both sides
// receive the same text.
TEST(LocalAssistantEngine, NormalizeAgreesWithTheRewritesAppliedInOrder) {
    QStringList samples;
    for (const auto& rewrite : local_assistant_tables::kRewrites) {
        QString pattern = QString::fromUtf16(rewrite.pattern);
        // Taking out the boundary and group marks leaves the bare alternatives with "|" between
        // them, ready for the split.
        pattern.remove(QStringLiteral("\\b")).remove(QStringLiteral("(?:")).remove(u')');
        for (QString word : pattern.split(u'|')) {
            // Turns a repeat into real letters: "hi+" becomes "hiii".
            word.replace(QStringLiteral("+"), QStringLiteral("ii"));
            // The word is tried alone, twice between punctuation, and then with "s" behind or "_"
            // in front. Both of those are word characters, so the last two samples check that a
            // lookup does not fire inside a longer word.
            samples << word << QStringLiteral("x ") + word + QStringLiteral(". ") + word + u'!'
                    << word + QStringLiteral("s") << QStringLiteral("_") + word;
        }
    }
    // Written by hand because the random alphabet below has no "c" or "h" and so cannot spell
    // these.
    samples << QStringLiteral("can  u") << QStringLiteral("could u, how are u?")
            << QStringLiteral("yoyo yo-yo hiii-hii");
    // The global generator is seeded afresh in each run, so a failing string cannot be replayed
    // from a seed; the assertion prints it instead.
    auto* random = QRandomGenerator::global();
    // Letters that can spell rewritten words such as "im" and "tmrw", mixed with both apostrophes,
    // "_" and "-" to put them next to every sort of boundary.
    const QString alphabet = QStringLiteral("adeimnoprstuwy '\u2019_-");
    for (int i = 0; i < 2000; ++i) {
        QString s;
        // The upper bound is excluded, so lengths run from 1 to 19.
        const int length = random->bounded(1, 20);
        for (int j = 0; j < length; ++j) s += alphabet.at(random->bounded(alphabet.size()));
        samples << s;
    }
    // Stops at the first mismatch, as one faulty rewrite could otherwise fail for hundreds of
    // samples.
    for (const QString& sample : samples)
        ASSERT_EQ(E::normalize(sample), normalizeByPatterns(sample)) << sample.toStdString();
}

TEST(LocalAssistantEngine, PatternsFollowTheScriptRules) {
    // Word boundaries are ASCII: an accented letter is not part of a word.
    EXPECT_TRUE(cachedRegExp(QStringLiteral("\\bim\\b")).match(q("\u00e9im")).hasMatch());
    // White space is Unicode white space, but NEXT LINE is not white space.
    EXPECT_TRUE(cachedRegExp(QStringLiteral("a\\sb")).match(q("a\u2003b")).hasMatch());
    // U+FEFF counts as white space in script patterns, although Unicode does not class it so.
    EXPECT_TRUE(cachedRegExp(QStringLiteral("a\\sb")).match(q("a\ufeffb")).hasMatch());
    EXPECT_FALSE(cachedRegExp(QStringLiteral("a\\sb")).match(q("a\u0085b")).hasMatch());
    EXPECT_TRUE(cachedRegExp(QStringLiteral("a\\Sb")).match(q("a\u0085b")).hasMatch());
    // `$` is the end of the text only; `.` stops at every line terminator.
    EXPECT_FALSE(cachedRegExp(QStringLiteral("done$")).match(q("done\n")).hasMatch());
    // U+2028 is a line terminator in script patterns and U+0085 is not, hence the opposite results
    // here and in the next check.
    EXPECT_FALSE(cachedRegExp(QStringLiteral("a.b")).match(q("a\u2028b")).hasMatch());
    EXPECT_TRUE(cachedRegExp(QStringLiteral("a.b")).match(q("a\u0085b")).hasMatch());
    // Ignoring case folds ASCII letters only.
    EXPECT_TRUE(cachedRegExp(QStringLiteral("called [a-z]"), false).match(q("CALLED x")).hasMatch());
    // U+212A, the Kelvin sign, folds to "k" under Unicode rules, and U+017F, the long s, folds to
    // "s". Matching either would mean that Unicode folding had been switched on.
    EXPECT_FALSE(cachedRegExp(QStringLiteral("k"), false).match(q("\u212a")).hasMatch());
    EXPECT_FALSE(cachedRegExp(QStringLiteral("s"), false).match(q("\u017f")).hasMatch());
    // One compiled pattern per text and case flag.
    EXPECT_EQ(&cachedRegExp(QStringLiteral("x+")), &cachedRegExp(QStringLiteral("x+")));
    // Addresses are compared, so this also shows that the case flag is part of the cache key.
    // Without it, whichever caller came first would decide the case rule for both.
    EXPECT_NE(&cachedRegExp(QStringLiteral("x+")), &cachedRegExp(QStringLiteral("x+"), false));
}

TEST(LocalAssistantEngine, CommandFormStripsStackedFraming) {
    // Framing comes off both ends until none is left: "ok so move the standup to 10am please mate"
    // loses two pieces in front and two behind. Text made up of framing alone, such as "if
    // possible" or "hi there", comes back whole and not empty.
    const std::pair<const char*, const char*> cases[] = {
        {"hey can you create a new task called fire door check please",
         "create a new task called fire door check"},
        {"ok so move the standup to 10am please mate", "move the standup to 10am"},
        {"if possible", "if possible"},
        {"please please add a job", "add a job"},
        {"could you just book a call with the supplier for me, thanks", "book a call with the supplier"},
        {"hi there", "hi there"},
        {"Vimra, PLEASE add a job!!", "add a job"},
        {"ok. !", "ok."},
    };
    // commandForm is given normalized text, so "Vimra, PLEASE add a job!!" is already in lower
    // case when the stripping starts.
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(LocalAssistantEngineProbe::commandForm(E::normalize(q(input))), q(expected)) << input;
}

TEST(LocalAssistantEngine, ClassifyFollowsTheRuleOrder) {
    // Many rows share words with a neighbour on purpose, to hold the order of the rules. "cancel
    // that request" is a dismissal but "cancel my 3pm meeting" deletes an event, and "help me
    // attach a template" must not be taken for "attach the fire template to the audit". A rule
    // that is moved or widened shows up here as a row that gets its neighbour's intent. Text that
    // fits no rule, the empty text included, ends as "conversation".
    const std::pair<const char*, const char*> cases[] = {
        {"Undo the last change please.", "undo"},
        {"redo that", "redo"},
        {"cancel that request", "dismissal"},
        {"cancel my 3pm meeting", "schedule_delete"},
        {"do it", "confirmation"},
        {"remember that I prefer mornings", "memory_add"},
        {"join the team with an invite code", "team_join"},
        {"invite a colleague to the team", "team_invite"},
        {"assign the boiler job to sam", "team_assign_work"},
        {"help me create jobs", "job_setup_help"},
        {"add a job called boiler service priced \u00a3450", "job_create"},
        {"remind me to call the landlord", "job_create"},
        {"set the description of the audit to check doors", "job_description_update"},
        {"charge 40", "job_price_update"},
        {"delete the boiler job", "job_delete"},
        {"restore it", "job_reopen"},
        {"change the location to room 4", "schedule_location"},
        {"make it last 45 minutes", "schedule_duration"},
        {"make the review private", "schedule_visibility"},
        {"rename the audit to site audit", "item_rename"},
        {"move the standup to 10am", "schedule_move"},
        {"open the report", "document_help"},
        {"mark the audit done", "job_complete"},
        {"start the boiler job", "job_start"},
        {"help me attach a template", "template_help"},
        {"what is a template", "template_explain"},
        {"attach the fire template to the audit", "template_attach"},
        {"show my templates", "template_list"},
        {"edit the existing meeting", "item_edit"},
        {"show my jobs", "job_list"},
        {"tomorrow?", "schedule_agenda"},
        {"what's next", "schedule_next"},
        {"schedule a weekly planning session every monday", "schedule_recurring"},
        {"book a meeting with sam on friday at 3pm", "schedule_create"},
        {"when am I free", "schedule_free_time"},
        {"how busy am i", "schedule_workload"},
        {"who's available", "team_availability"},
        {"message sam", "team_message"},
        {"team files", "team_files"},
        {"who are my team members", "team_members"},
        {"I'm feeling swamped", "support_overwhelmed"},
        {"help me plan", "planning_help"},
        {"Hey there!", "greeting"},
        {"how's it going?", "small_talk"},
        {"cheers mate", "thanks"},
        {"ok. !", "acknowledgement"},
        {"claim the job", "help_team"},
        {"my team", "help_team"},
        {"hello there, can you help", "conversation"},
        {"who is on the alpha job", "conversation"},
        {"", "conversation"},
    };
    // classify takes the text as typed, so capitals, punctuation and "£" go in without a call to
    // normalize first.
    for (const auto& [input, expected] : cases) EXPECT_EQ(E::classify(q(input)), q(expected)) << input;
}

TEST(LocalAssistantEngine, ResolveWeighsCorrectionsAndActionVerbs) {
    auto plain = E::resolve(q("who is on the alpha job"), {});
    EXPECT_EQ(plain.intent, u"conversation");
    // Without a matching rule the confidence depends on the wording. "who is on the alpha job"
    // gets 0.55, while "please update it" gets 0.2, because it asks for an action that no rule
    // could place. A rule that matches gives 1.0, as "show my jobs" does below.
    EXPECT_DOUBLE_EQ(plain.confidence, 0.55);
    auto verb = E::resolve(q("please update it"), {});
    EXPECT_EQ(verb.intent, u"conversation");
    EXPECT_DOUBLE_EQ(verb.confidence, 0.2);
    EXPECT_DOUBLE_EQ(E::resolve(q("show my jobs"), {}).confidence, 1.0);

    LocalAssistantCorrection toFiles;
    toFiles.normalizedPhrase = QStringLiteral("sort out the van");
    toFiles.intent = QStringLiteral("team_files");
    LocalAssistantCorrection toGreeting;
    toGreeting.normalizedPhrase = QStringLiteral("the van please");
    toGreeting.intent = QStringLiteral("greeting");
    LocalAssistantCorrection later = toFiles;
    // Has the same phrase as toFiles and differs only in its intent, which makes the two tie.
    later.intent = QStringLiteral("team_members");
    // Same key: the correction wins over the rules; of equal scores the earlier one stays.
    auto corrected = E::resolve(q("Sort out the van, please"), {toGreeting, toFiles, later});
    // toGreeting is first in the list and still loses. Of the two that tie, toFiles comes before
    // later, so the answer is "team_files" and not "team_members".
    EXPECT_EQ(corrected.intent, u"team_files");
    EXPECT_DOUBLE_EQ(corrected.confidence, 1.0);
    // A correction to an intent that is never corrected is ignored.
    EXPECT_EQ(E::resolve(q("the van"), {toGreeting}).intent, u"conversation");
    // Two-word requests need a near-exact phrase; longer ones a close one.
    LocalAssistantCorrection shortOne;
    shortOne.normalizedPhrase = QStringLiteral("van job");
    shortOne.intent = QStringLiteral("team_files");
    // One letter apart from the stored "van job", and still refused: with so few words, a small
    // difference can mean another request.
    EXPECT_EQ(E::resolve(q("van jobs"), {shortOne}).intent, u"conversation");
    LocalAssistantCorrection longOne;
    longOne.normalizedPhrase = QStringLiteral("sort out the van keys today");
    longOne.intent = QStringLiteral("team_files");
    EXPECT_EQ(E::resolve(q("sort out van keys today"), {longOne}).intent, u"team_files");
}

TEST(LocalAssistantEngine, SimilarityAndKeys) {
    // The key keeps the words that carry the request. The polite opening, "my", "to", "please" and
    // the punctuation all go, so differently worded requests can share a key.
    EXPECT_EQ(E::correctionKey(q("Could you move my meeting to Friday, please?")), u"move meeting friday");
    EXPECT_NEAR(E::similarity(q("move the meeting"), q("move meeting to friday")), 0.710, 0.0005);
    // Splitting one word in two costs most of the score, although the letters are the same.
    EXPECT_NEAR(E::similarity(q("standup"), q("stand up")), 0.329, 0.0005);
    EXPECT_DOUBLE_EQ(E::similarity(q("book the van"), q("book the van please")), 1.0);
    // Two filler words must not count as the same request, or a correction stored for one would
    // catch the other.
    EXPECT_DOUBLE_EQ(E::similarity(q("the"), q("a")), 0.0);
}

TEST(LocalAssistantEngine, KeyWordsAreTheirOwnKeys) {
    // Name scoring compares the words of keys directly; that is only right when a key's word
    // has itself as key.
    auto* random = QRandomGenerator::global();
    // Includes a tab, an accented letter, both apostrophes and punctuation, the characters most
    // likely to split a word differently on a second pass.
    const QString alphabet = QStringLiteral("acdeimnopstuy '.,\u00e9\u2019\t");
    for (int i = 0; i < 3000; ++i) {
        QString s;
        const int length = random->bounded(1, 24);
        for (int j = 0; j < length; ++j) s += alphabet.at(random->bounded(alphabet.size()));
        // Each word of a key is keyed again by itself and must come back unchanged, as "move" from
        // "move meeting friday" has to give "move".
        for (const QString& word : E::correctionKey(s).split(u' ', Qt::SkipEmptyParts))
            ASSERT_EQ(E::correctionKey(word), word) << s.toStdString();
    }
}

TEST(LocalAssistantEngine, EntitySimilarityScoresNames) {
    // A whole name found in the text scores 1.0, and a single word of it, such as "inspection"
    // from "Fire Door Inspection", scores 0.951. "Art" gets the full score from "start the job",
    // where its letters occur only inside "start". An empty name scores 0.
    const struct {
        const char* text;
        const char* name;
        double score;
    } cases[] = {
        {"move the fire door inspection to friday", "Fire Door Inspection", 1.0},
        {"update the inspection", "Fire Door Inspection", 0.951},
        {"the boiler job", "Boiler service", 0.951},
        {"the surveyor", "Lead Surveyor", 0.951},
        {"start the job", "Art", 1.0},
        {"anything", "", 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(E::entitySimilarity(q(c.text), q(c.name)), c.score, 0.001) << c.text;
    // Two swapped letters drop the score from 0.951 to about 0.28, so a misspelt word counts for
    // far less than an exact one. The tolerance is wider here than in the table.
    EXPECT_NEAR(E::entitySimilarity(q("update the inspectoin"), q("Fire Door Inspection")), 0.28, 0.02);
}

// Names read ahead into the shared table score as names read when they are met, a name
// that a later table left out included, and a table of many names (read in parts across the
// pool) holds each of them.
TEST(LocalAssistantEngine, NamesReadAheadScoreAsNamesReadWhenMet) {
    const QStringList texts = {"move the fire door inspection to friday", "update the inspectoin",
                               "the boilr servise job", "who is on the lead surveyor"};
    QStringList names = {"Fire Door Inspection", "Boiler service", "Lead Surveyor", "Art", ""};
    for (int i = 0; i < 9000; ++i) names << QStringLiteral("Boiler service, block %1").arg(i);
    // Scores are laid out text by text, so the score of name n for text t is at t * names.size() +
    // n. The last loop relies on this.
    const auto scores = [&] {
        QList<double> out;
        for (const QString& text : texts) {
            const LocalEntityMatcher matcher(text);
            for (const QString& name : names) out << matcher.score(name);
        }
        return out;
    };
    // Has to run before the first prepare call; afterwards the names would come from the shared
    // table and the comparison would prove nothing.
    const QList<double> met = scores();
    LocalEntityMatcher::prepare(names);
    // Compares doubles exactly, without a tolerance: both routes must do the same arithmetic.
    EXPECT_EQ(scores(), met);
    // A later workspace without the first names: they are read again when met.
    LocalEntityMatcher::prepare(names.mid(3));
    // mid(3) left out the first three names, so their scores come from a fresh reading while the
    // others come from the new table.
    EXPECT_EQ(scores(), met);
    for (qsizetype i = 0; i < texts.size(); ++i)
        EXPECT_DOUBLE_EQ(met[i * names.size()], E::entitySimilarity(texts[i], names[0])) << i;
}

TEST(LocalAssistantEngine, InferClueTakesTheFirstRow) {
    const std::pair<const char*, const char*> cases[] = {
        {"who should do it", "team_assign_work"},
        {"who can see it", "schedule_visibility"},
        {"\u00a3 5", "job_price_update"},
        {"it's too expensive, how much is it worth", "job_price_update"},
    };
    for (const auto& [input, intent] : cases) {
        const auto clue = E::inferClue(q(input));
        // Must be an ASSERT, because the next line reads through the optional.
        ASSERT_TRUE(clue) << input;
        EXPECT_EQ(clue->intent, q(intent)) << input;
    }
    // Read without a check of its own: the same text is in the table above, and the loop would
    // have ended the test had it given no clue.
    const auto price = E::inferClue(q("\u00a3 5"));
    EXPECT_EQ(price->topic, u"Job price");
    EXPECT_EQ(price->target, u"job");
    EXPECT_FALSE(E::inferClue(q("please")));
    EXPECT_FALSE(E::inferClue(q("banana")));
}

TEST(LocalAssistantEngine, ExtractsTitlesDescriptionsAndPlaces) {
    // A title ends where a template or a due date begins, so "using the fire template" and "due
    // friday" are cut off. "tmrw checks" becomes "Tomorrow Checks", which shows that the rewrites
    // run before the title is taken.
    const std::pair<const char*, const char*> titles[] = {
        {"create a job called fire door check using the fire template", "Fire Door Check"},
        {"add a new task called \u201cBoiler service\u201d due friday", "Boiler Service"},
        {"make me a new job inspect ladders with the ladder template", "Inspect Ladders"},
        {"add a job to replace the boiler", "To Replace The Boiler"},
        {"add a job called tmrw checks", "Tomorrow Checks"},
    };
    // The marker turns a missing title into an ordinary mismatch in the output.
    for (const auto& [input, expected] : titles)
        EXPECT_EQ(E::jobTitle(q(input)).value_or(QStringLiteral("<none>")), q(expected)) << input;
    EXPECT_FALSE(E::jobTitle(q("create a job in my jobs")));
    // Runs of spaces shrink to one, and "é" becomes "É", so capitals are not limited to ASCII.
    EXPECT_EQ(E::titleCase(q("  \u00e9cole  du   nord ")), q("\u00c9cole Du Nord"));
    EXPECT_EQ(E::titleCase(QString()), QString());

    // Quoted text keeps its capitals, while unquoted text comes back in lower case. With two
    // quoted parts the last one is taken.
    const std::pair<const char*, const char*> descriptions[] = {
        {"set the description to \u201cCheck all Fire Doors\u201d", "Check all Fire Doors"},
        {"set the description to Check all Fire Doors", "check all fire doors"},
        {"add details \u201cone\u201d and \u201ctwo\u201d", "two"},
        {"change the notes of the audit to bring ladders.", "bring ladders"},
    };
    for (const auto& [input, expected] : descriptions)
        EXPECT_EQ(E::description(q(input)).value_or(QStringLiteral("<none>")), q(expected)) << input;
    // Quotes alone are not enough; the request has to speak of a description.
    EXPECT_FALSE(E::description(q("rename it to \"x\"")));

    const std::pair<const char*, const char*> places[] = {
        {"change the location to the main office please", "The Main Office"},
        {"location of the audit is at head office", "Head Office"},
        {"make the meeting happen in room 4", "Room 4"},
        {"put it in the boardroom", "The Boardroom"},
    };
    for (const auto& [input, expected] : places)
        EXPECT_EQ(E::location(q(input)).value_or(QStringLiteral("<none>")), q(expected)) << input;
    // Text that begins with a digit gives no place in either check, be it an address or a time
    // such as 3pm.
    EXPECT_FALSE(E::location(q("location to 12 mill lane")));
    EXPECT_FALSE(E::location(q("move it to 3pm")));
}

TEST(LocalAssistantEngine, ExtractsAmountsLengthsAndTimes) {
    // A comma separates thousands, and a third decimal is dropped without rounding up: 12.345
    // gives 12.34.
    const std::pair<const char*, double> prices[] = {
        {"set the price to \u00a31,250.50", 1250.5},
        {"charge gbp 40", 40},
        {"price is 12.345", 12.34},
        {"priced \u00a3450", 450},
    };
    for (const auto& [input, expected] : prices)
        EXPECT_DOUBLE_EQ(E::price(q(input)).value_or(-1), expected) << input;
    EXPECT_FALSE(E::price(q("make the cost of the audit 300")));

    // Hours are turned into minutes and halves round up: 1.5 * 60 is 90, 0.75 * 60 is 45, and 2.5
    // minutes become 3.
    const std::pair<const char*, int> durations[] = {
        {"for 45 minutes", 45}, {"lasting 1.5 hours", 90}, {"2 hours long", 120},      {"for 0.75 hrs", 45},
        {"for 2.5 min", 3},     {"take half an hour", 30}, {"an hour and a half", 90},
    };
    for (const auto& [input, expected] : durations)
        EXPECT_EQ(E::durationMinutes(q(input)).value_or(-1), expected) << input;
    EXPECT_FALSE(E::durationMinutes(q("make it 2 hours")));
    // A number too large for the result gives no length, not a wrapped or clamped one.
    EXPECT_FALSE(E::durationMinutes(q("for 99999999999999999999 hours")));

    // Times are minutes after midnight: 3pm is 15 * 60 = 900, 9:30 am is 9 * 60 + 30 = 570. Twelve
    // is the special case, 0 for am and 720 for pm.
    const std::pair<const char*, int> times[] = {
        {"at 3pm", 900},       {"by 9:30 am", 570},     {"12am", 0},      {"at 12pm", 720},
        {"around 7 pm", 1140}, {"end of the day", 960}, {"at noon", 720}, {"this afternoon at 3pm", 900},
    };
    // Missing is marked by -1 because 0 is a real answer, the one for 12am.
    for (const auto& [input, expected] : times)
        EXPECT_EQ(E::timeMinutes(q(input)).value_or(-1), expected) << input;
    // Not a time of day: 24-hour text, an hour past twelve, a minute past 59.
    for (const char* input : {"at 14:00", "at 99 pm", "at 13pm", "at 3:75pm"})
        EXPECT_FALSE(E::timeMinutes(q(input))) << input;
}

TEST(LocalAssistantEngine, LongAndBrokenInputStaysBounded) {
    // Lone surrogates and long repeated framing must neither crash nor hang.
    QString broken = QStringLiteral("add a job called ");
    // The first half of a surrogate pair with no second half, which is not valid UTF-16.
    broken += QChar(0xD800);
    broken += QStringLiteral(" x");
    EXPECT_EQ(E::classify(broken), u"job_create");
    QString framing;
    // Adds 18 characters each time, about 36,000 in all, so stripping that rescans the text for
    // each piece would become very slow.
    for (int i = 0; i < 2000; ++i) framing += QStringLiteral("please which team ");
    framing += QStringLiteral("thanks thanks thanks");
    // Which intent comes out is left open; the point is that the call returns with an answer.
    EXPECT_FALSE(E::classify(framing).isEmpty());
    EXPECT_TRUE(E::resolve(framing, {}).confidence > 0);
    EXPECT_FALSE(E::jobTitle(framing).value_or(QString()).isNull());
}

}  // namespace
