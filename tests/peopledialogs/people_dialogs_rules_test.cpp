// The rules behind the contact dialogs, without a window: the price read from the job form,
// the review's lines, the private-invitation detection and the Add a contact checks.

#include "contacts/contact_request_dialog.h"
#include "contacts/request_link_editor.h"
#include "contacts/request_links_view.h"
#include "contacts/send_contact_job.h"
#include "records/errors.h"
#include "support/clipboard_double.h"
#include "support/launcher_double.h"

#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

// Calls the parsing, checking and state code behind the dialogs directly and compares exact values
// and sentences. The free functions run over small tables of input, where an empty error sentence
// means the input is accepted. The state objects are filled through their setters and read back.
// Sending goes through callbacks that a test sets before submit, and as those are coroutines the
// outcome is polled. Clipboard and launcher doubles record what would have left the program.
TEST(PeopleDialogRules, PriceIsReadWithAPointWhateverTheLocale) {
    // A default-constructed QLocale is a copy of the current default, kept so it can be put back.
    const QLocale before;
    // German writes decimals with a comma, so a parser following the locale would accept "12,50"
    // and fail the table below.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Outer blanks are ignored and a leading point is fine. "1e3" and "inf" are refused although
    // Qt's own number conversion takes both, so that conversion alone would not satisfy the table.
    const std::vector<std::pair<QString, std::optional<double>>> cases{{" 12.50 ", 12.5},
                                                                       {"7", 7.0},
                                                                       {".5", 0.5},
                                                                       {"abc", std::nullopt},
                                                                       {"", std::nullopt},
                                                                       {"12,50", std::nullopt},
                                                                       {"1e3", std::nullopt},
                                                                       {"inf", std::nullopt},
                                                                       {"12.5.1", std::nullopt},
                                                                       {"£12", std::nullopt}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(contact_job::parsePrice(text), expected) << text.toStdString();
    // The default locale belongs to the whole process and would otherwise carry over into later
    // tests.
    QLocale::setDefault(before);
}

TEST(PeopleDialogRules, ReviewNamesPriorityDueTemplatesDocumentAndPrice) {
    ContactChannel contact;
    contact.id = "c1";
    contact.peerName = "Marek Lind";
    contact.peerEmail = "marek@example.com";
    SendContactJobState job;
    // Started without an account state, since the title, review and price rules work on the job's
    // own values.
    job.start(nullptr, contact);
    EXPECT_FALSE(job.canSend());
    job.setTitle("   ");
    EXPECT_FALSE(job.canSend());  // blanks only: nothing to send
    job.setTitle("  Fire door survey ");
    EXPECT_TRUE(job.canSend());
    EXPECT_EQ(job.reviewTitle(), "Fire door survey");
    // With nothing else filled in there are two lines. Due date, document and price add to the
    // review once they are set.
    EXPECT_EQ(job.reviewLines(), (QStringList{"To Marek Lind · marek@example.com", "Normal priority"}));
    EXPECT_EQ(job.dueButtonText(), "Choose due date");
    // The picker runs from today to ten years on and opens a week ahead until a day is chosen.
    const QDate today = QDate::currentDate();
    EXPECT_EQ(job.pickerFirst().date(), today);
    EXPECT_EQ(job.pickerLast().date(), today.addDays(3650));
    EXPECT_EQ(job.pickerStart().date(), today.addDays(7));
    // A fixed date lets the wording be written out: 2 March 2027 is a Tuesday, so the review says
    // "due Tue 2 Mar", with no year. It also replaces the week-ahead opening day.
    job.pickDueDate(QDateTime(QDate(2027, 3, 2), QTime(0, 0)));
    EXPECT_EQ(job.pickerStart().date(), QDate(2027, 3, 2));
    job.setPriority("urgent");
    job.setPrice(" 12.50 ");
    job.setDocumentText("Bring the ladder");
    // The order is fixed: recipient, priority with due date, document, price. The checks go by
    // position, and value() gives an empty string if a line is missing.
    const QStringList lines = job.reviewLines();
    EXPECT_EQ(lines.value(1), "Urgent priority · due Tue 2 Mar");
    EXPECT_EQ(lines.value(2), "Starting document included");
    EXPECT_EQ(lines.value(3), "Quoted price · £12.50");
    EXPECT_EQ(job.offer().price, 12.5);
    // An empty priority falls back to normal instead of being stored.
    job.setPriority("");
    EXPECT_EQ(job.priority(), "normal");
    job.setPrice("twelve");
    // The offer and the review part ways on unreadable text: the offer carries no price, while the
    // review repeats the words.
    EXPECT_FALSE(job.offer().price.has_value());
    EXPECT_EQ(job.reviewLines().last(), "Quoted price · £twelve");  // the review shows what was typed
}

TEST(PeopleDialogRules, PrivateInvitationAndFieldChecks) {
    // Two things mark a private invitation, in either case: a QDC1- start after trimming, or
    // contact= straight after # or ?. With a slash in front, contact= is just part of a path and
    // does not count.
    for (const auto& [text, isPrivate] :
         std::vector<std::pair<QString, bool>>{{"QDC1-abc", true},
                                               {"  qdc1-abc ", true},
                                               {"https://svc.example/app#contact=QDC1-x", true},
                                               {"https://svc.example/app?CONTACT=abc", true},
                                               {"https://svc.example/app/contact=abc", false},
                                               {"QDU-ABCDE", false},
                                               {"QDC-1", false}})
        EXPECT_EQ(contact_request::looksLikePrivateInvitation(text), isPrivate) << text.toStdString();

    const QString codeSentence = "Enter a complete QDU personal code or a private invitation.";
    // Five characters after QDU- are enough and four are not, while 33 are too many. Blanks around
    // a code are ignored but one inside it is refused. The last row passes as a private
    // invitation, not as a personal code.
    for (const auto& [code, sentence] :
         std::vector<std::pair<QString, QString>>{{" qdu-abcde ", ""},
                                                  {"QDU-ABCD", codeSentence},
                                                  {"QDU-" + QString(33, 'A'), codeSentence},
                                                  {"QDU-AB CDE", codeSentence},
                                                  {"#contact=x", ""}})
        EXPECT_EQ(contact_request::codeError(code), sentence) << code.toStdString();
    // Length is counted after trimming: " a " is one character and too short, and two are enough.
    EXPECT_EQ(contact_request::usernameError(" a "), "Enter their full name as it shows in Brelt.");
    EXPECT_EQ(contact_request::usernameError("ab"), "");
    EXPECT_EQ(contact_request::emailError("a@b"), "Enter their Brelt email address.");
    EXPECT_EQ(contact_request::emailError(" a@b.co "), "");
    // 1001 is the first length over the limit. With no links the sentence speaks of the message
    // alone.
    EXPECT_EQ(contact_request::messageError(QString(1001, 'm'), {}),
              "Keep your message to 1,000 characters or fewer.");
    // Each address is 12 characters plus 30, so 42, and the two make 84. With a message of 950
    // that is at least 1034, over the limit, although the message alone would fit.
    const QVariantList twoLinks = RequestLinkRules::variantsOf(
        {RequestLink("example.com/" + QString(30, 'a'), "", RequestLinkKind::website),
         RequestLink("example.org/" + QString(30, 'b'), "", RequestLinkKind::document)});
    EXPECT_EQ(contact_request::messageError(QString(950, 'm'), twoLinks),
              "Keep your message and links together to 1,000 characters or fewer.");
}

// Walks one dialog through a failed join and a successful request, checking that drafts survive
// and that the dialog can be used again after an error.
TEST(PeopleDialogRules, DialogKeepsInputAcrossMethodsAndGuardsTheSend) {
    ContactRequestDialogState dialog;
    QStringList calls;
    // The returned name is what the finished signal later hands on.
    dialog.codeCallback = [&](QString code, QString message) -> QCoro::Task<QString> {
        calls << "code " + code + " | " + message;
        co_return QStringLiteral("Marek Lind");
    };
    dialog.joinCallback = [&](QString text) -> QCoro::Task<void> {
        calls << "join " + text;
        throw StateError(QStringLiteral("Your account changed. Close this window and start a new request."));
        // Not reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the call directly instead of arriving through the awaited task.
        co_return;
    };
    // Neither submit below goes by name and email, so this callback has nothing to record.
    dialog.identityCallback = [&](QString, QString, QString) -> QCoro::Task<QString> { co_return QString(); };
    EXPECT_FALSE(dialog.byCode());
    // One letter is too short, which shows the error at once. The value stays as a draft for the
    // last check.
    dialog.setUsername("m");
    EXPECT_EQ(dialog.usernameError(), "Enter their full name as it shows in Brelt.");
    dialog.switchMethod();
    dialog.setCode("https://svc.example/app#contact=QDC1-x");
    dialog.setMessage("Hello");
    EXPECT_TRUE(dialog.privateInvitation());
    EXPECT_EQ(dialog.sendLabel(), "Join contact");
    // The pasted link sends this through the join callback, whose exception text becomes the
    // dialog's error.
    dialog.submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.errorText().isEmpty(); }, 3000));
    EXPECT_EQ(dialog.errorText(), "Your account changed. Close this window and start a new request.");
    // The failed attempt must release the dialog, or the second submit could not start.
    EXPECT_FALSE(dialog.busy());
    // Removing the paste restores the request with its draft; switching back keeps the username.
    dialog.setCode(" qdu-abcde ");
    // Editing the code clears the old error, and the message typed before the failed join is still
    // there.
    EXPECT_TRUE(dialog.errorText().isEmpty());
    EXPECT_FALSE(dialog.privateInvitation());
    EXPECT_EQ(dialog.message(), "Hello");
    QString name;
    QObject::connect(&dialog, &ContactRequestDialogState::finished,
                     [&](const QString& n, bool) { name = n; });
    dialog.submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !name.isEmpty(); }, 3000));
    // The code reaches the callback trimmed but in the case it was typed.
    EXPECT_EQ(calls.last(), "code qdu-abcde | Hello");
    EXPECT_EQ(name, "Marek Lind");
    dialog.switchMethod();
    EXPECT_EQ(dialog.username(), "m");
}

// Covers the one-at-a-time rule for opening, the addresses that are refused, and the sentences
// given back for failure and for copying.
TEST(PeopleDialogRules, SharedLinksOpenOnlyAsCheckedWebAddresses) {
    brelt::test::LauncherDouble launcher;
    brelt::test::ClipboardDouble clipboard;
    RequestLinksViewState view;
    // Takes the opening slot. Further calls return false until finishOpen gives it back, whether
    // the user agreed or not.
    EXPECT_TRUE(view.beginOpen());
    EXPECT_FALSE(view.beginOpen());  // one open at a time
    EXPECT_EQ(view.finishOpen(false, "https://example.com/a"), "");
    EXPECT_FALSE(view.opening());
    EXPECT_TRUE(launcher.launched.isEmpty());  // cancelled: nothing opened
    // Two schemes that are not web addresses, a web address with a user name and password in it,
    // and text that is no address. A returned value means refused, and the launcher must stay
    // untouched.
    for (const QString& refused :
         {QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:alert(1)"),
          QStringLiteral("https://user:pw@example.com/"), QStringLiteral("a b")})
        EXPECT_TRUE(openRequestWebLink(refused).has_value()) << refused.toStdString();
    EXPECT_TRUE(launcher.launched.isEmpty());
    view.beginOpen();
    // An address without a scheme is opened with https in front. An empty result means there is
    // nothing to report.
    EXPECT_EQ(view.finishOpen(true, "example.com/brief"), "");
    ASSERT_EQ(launcher.launched.size(), 1);
    EXPECT_EQ(launcher.launched[0], QUrl("https://example.com/brief"));
    // Makes the launcher report failure, so a valid address ends in a sentence that points to Copy
    // link instead.
    launcher.succeeds = false;
    view.beginOpen();
    EXPECT_EQ(view.finishOpen(true, "https://example.com/"),
              "The link could not be opened. Use Copy link to open it in your browser.");
    EXPECT_EQ(view.copy("https://example.com/x"), "Link copied.");
    EXPECT_EQ(clipboard.copied, QStringList{"https://example.com/x"});
}
