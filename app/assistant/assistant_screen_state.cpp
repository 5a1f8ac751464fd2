/*
 * Holds what the Assistant page shows and passes the person's actions on to AssistantState. A
 * state change arrives through recompute, which rebuilds the message, directory and activity rows
 * and the context texts, then emits changed. Message HTML is cached by message id; the newest
 * bodies are rendered at once and older ones on a worker, with an epoch number that tells whether
 * a worker's result still fits the current colours and scale. Sending and attaching files are
 * coroutines that share the pending list and check the page still exists after each wait they
 * continue from.
 */
#include "assistant/assistant_screen_state.h"

#include "assistant/assistant_model_names.h"
#include "assistant/assistant_state.h"
#include "platform/open_file_dialog.h"
#include "shell/workspace_intents.h"
#include "core/background.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <QUrl>
#include <QVariantMap>

namespace json = boost::json;
using namespace assistant_page;

namespace {

// One clock for the whole process, shared by every page object. It is a function-local static, so
// it exists from its first use.
std::function<RecordTime()>& pageClock() {
    static std::function<RecordTime()> current = [] { return RecordTime::now(); };
    return current;
}

// The address an image view reads a local file from; empty for no path.
QString fileUrl(const QString& path) {
    // An image source is read as a URL, where a bare path could be taken as relative or a drive
    // letter as a scheme.
    return path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString();
}

// A message body as escaped text with its line breaks, shown until its Markdown is rendered.
QString plainMessageHtml(const QString& body) {
    // The order matters: escaping first keeps the break tags from being escaped, and folding
    // "\r\n" before "\n" leaves no stray carriage return at the breaks.
    QString escaped = body.toHtmlEscaped();
    escaped.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    escaped.replace(u'\n', QLatin1String("<br />"));
    return QStringLiteral("<p>") + escaped + QStringLiteral("</p>");
}

// Pads with a zero to two places: 7 gives "07", 12 stays "12".
QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// The areas handed to StateFollower. They go beyond the assistant's own because the context texts
// read jobs and the selected team, and reduceMotion reads the settings.
constexpr Change::Areas kAreas = Change::Assistant | Change::Jobs | Change::Teams | Change::Sessions |
                                 Change::Templates | Change::Contacts | Change::Settings;

}  // namespace

// The names fix the column order of each model. The rebuild methods fill rows by position, so a
// column added or moved here must be added or moved in every row they append, including the
// "running" row.
AssistantScreenState::AssistantScreenState(QObject* parent)
    : StateFollower(kAreas, parent),
      messages_({"kind", "fromUser", "modelLabel", "html", "images", "timeText", "stages", "stageIndex",
                 "attachments", "showConfirm", "hasReview", "reviewTitle", "reviewIcon", "reviewFields",
                 "confirmationTitle", "confirmationDetail"},
                this),
      directory_({"kind", "title", "time", "selected"}, this),
      completed_({"title", "when", "detail", "records"}, this) {}

AssistantScreenState::~AssistantScreenState() = default;

// An empty function restores the real clock. The directory is not rebuilt here; the new clock
// counts from the next rebuildDirectory.
void AssistantScreenState::setClock(std::function<RecordTime()> value) {
    pageClock() = value ? std::move(value) : [] { return RecordTime::now(); };
}

// Null while no state is attached. The getters below test for it and fall back to a neutral value,
// so the page can be read before there is a state.
AssistantState* AssistantScreenState::assistant() const {
    return state() ? &state()->assistantState() : nullptr;
}

bool AssistantScreenState::busy() const { return assistant() && assistant()->assistantBusy(); }
bool AssistantScreenState::actionPending() const {
    return assistant() && assistant()->assistantPendingAction().has_value();
}
QString AssistantScreenState::preference() const {
    return assistant() ? assistant()->assistantPreference() : QStringLiteral("gpt");
}
bool AssistantScreenState::uploadNoticeDismissed() const {
    return assistant() && assistant()->assistantUploadNoticeDismissed();
}
QStringList AssistantScreenState::progressStages() const {
    return assistant() ? assistant()->assistantProgressStages() : QStringList();
}
int AssistantScreenState::progressIndex() const {
    return assistant() ? assistant()->assistantProgressIndex() : 0;
}
bool AssistantScreenState::reduceMotion() const { return state() && state()->settingsState().reduceMotion(); }
QString AssistantScreenState::selectedConversationId() const {
    return assistant() ? assistant()->selectedAssistantConversationId() : QString();
}

// The path also serves as the key: removeAttachment finds the entry to drop by it.
QVariantList AssistantScreenState::pendingAttachments() const {
    QVariantList out;
    for (const PellivaneAiAttachment& a : pending_)
        out.append(QVariantMap{{QStringLiteral("name"), a.name},
                               {QStringLiteral("path"), a.path},
                               {QStringLiteral("isImage"), a.isImage()},
                               {QStringLiteral("url"), fileUrl(a.path)},
                               {QStringLiteral("sizeLabel"), attachmentSizeLabel(a.sizeBytes)},
                               {QStringLiteral("removeTip"), QStringLiteral("Remove ") + a.name}});
    return out;
}

QString AssistantScreenState::pendingNote() const {
    if (pending_.isEmpty()) return {};
    return QStringLiteral("Brelt will read ") +
           (pending_.size() == 1 ? QStringLiteral("this file") : QStringLiteral("these files")) +
           QStringLiteral(" with your next Online AI message.");
}

QString AssistantScreenState::composerHint() const {
    if (pending_.isEmpty()) return QStringLiteral("Ask Brelt anything…");
    return QStringLiteral("Ask something about the attached ") +
           (pending_.size() == 1 ? QStringLiteral("file") : QStringLiteral("files")) + QStringLiteral("…");
}

QString AssistantScreenState::sendTooltip() const {
    return pending_.isEmpty() ? QStringLiteral("Send message")
                              : QStringLiteral("Send message with attachments");
}

QString AssistantScreenState::waitingText() const {
    if (!assistant()) return {};
    const QList<AssistantChatMessage>& messages = assistant()->assistantMessages();
    // Walks from the newest message back, so the latest assistant message supplies the question;
    // the fixed sentence stands in when there is none.
    for (auto it = messages.crbegin(); it != messages.crend(); ++it)
        if (it->role == u"assistant") return it->body;
    return QStringLiteral("Review this action before proceeding.");
}

QString AssistantScreenState::waitingHtml() const {
    // Rendered afresh on each call, outside the cache that rebuildMessages keeps.
    return renderAssistantMarkdown(waitingText(), false, colours_).html;
}

void AssistantScreenState::setMessageText(const QString& text) {
    // Returning on an equal text keeps a text field bound both ways from setting off signals
    // without end.
    if (text == messageText_) return;
    messageText_ = text;
    emit changed();
}

void AssistantScreenState::setSearchText(const QString& text) {
    if (text == searchText_) return;
    searchText_ = text;
    rebuildDirectory();
    emit changed();
}

void AssistantScreenState::setMarkdownShade(const QString& colour) {
    if (colour == colours_.shade) return;
    colours_.shade = colour;
    // The colours are written into the cached HTML, so every entry is stale and must go before the
    // rebuild. Raising the epoch makes renderBehind discard a result still being made with the old
    // colours. The other markdown setters follow the same steps.
    rendered_.clear();
    ++renderEpoch_;
    rebuildMessages();
    emit changed();
}
void AssistantScreenState::setMarkdownAccent(const QString& colour) {
    if (colour == colours_.accent) return;
    colours_.accent = colour;
    rendered_.clear();
    ++renderEpoch_;
    rebuildMessages();
    emit changed();
}
void AssistantScreenState::setMarkdownBorder(const QString& colour) {
    if (colour == colours_.border) return;
    colours_.border = colour;
    rendered_.clear();
    ++renderEpoch_;
    rebuildMessages();
    emit changed();
}

void AssistantScreenState::setMarkdownScale(double scale) {
    // qFuzzyCompare compares relatively and is of no use around zero; the check before it keeps
    // zero and negative scales out.
    if (scale <= 0 || qFuzzyCompare(scale, colours_.scale)) return;
    colours_.scale = scale;
    rendered_.clear();
    ++renderEpoch_;
    rebuildMessages();
    emit changed();
}

// The area is ignored and everything is rebuilt, with one changed signal after all parts are up to
// date.
void AssistantScreenState::recompute(Change::Areas) {
    rebuildMessages();
    rebuildDirectory();
    rebuildCompleted();
    rebuildContext();
    emit changed();
}

// Builds the rows newest first, with the "running" row ahead of them while a turn is in progress.
// Each message takes its HTML from rendered_ when body and role still match, and is otherwise
// rendered here or queued for renderBehind. The cache is then replaced by the entries used in this
// pass.
void AssistantScreenState::rebuildMessages() {
    AssistantState* a = assistant();
    if (!a) {
        messages_.setRows({});
        return;
    }
    const QList<AssistantChatMessage>& messages = a->assistantMessages();
    const bool running = a->assistantBusy();
    // The confirmation needs a pending action, no running turn and at least one message. It is
    // shown on the newest message only, and only if the assistant wrote it.
    const bool confirmShown = a->assistantPendingAction().has_value() && !running && !messages.isEmpty();
    const QString lastId = messages.isEmpty() ? QString() : messages.last().id;

    QList<RowModel::Row> list;
    list.reserve(messages.size() + 1);
    if (running)
        list.append({QStringLiteral("running"),
                     {QStringLiteral("running"), false, QString(), QString(), QVariantList(), QString(),
                      a->assistantProgressStages(), a->assistantProgressIndex(), QVariantList(), false, false,
                      QString(), QString(), QVariantList(), QString(), QString()}});
    // Collecting into a new map drops the entries of messages that are no longer listed, so the
    // cache does not grow from one conversation to the next.
    QHash<QString, Rendered> kept;
    // The latest messages, the ones the page opens on, are rendered here; the older ones show
    // as plain text until a worker has rendered them.
    constexpr qsizetype kRenderedAtOnce = 12;
    QList<Rendered> behind;
    QStringList behindIds;
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        const AssistantChatMessage& m = *it;
        const bool fromUser = m.role == u"user";
        Rendered r = rendered_.value(m.id);
        // An id not in the cache yields a default entry whose HTML is empty, which counts as not
        // rendered. A changed body or role does too.
        if (r.body != m.body || r.fromUser != fromUser || r.markdown.html.isEmpty()) {
            r.body = m.body;
            r.fromUser = fromUser;
            // The distance from the newest message counts from 0, so positions 0 to 11 are
            // rendered here and the 13th newest is the first to be queued.
            if (std::distance(messages.crbegin(), it) < kRenderedAtOnce) {
                r.markdown = renderAssistantMarkdown(m.body, fromUser, colours_);
            } else {
                // Queued before the plain text is filled in, so the worker gets the entry with its
                // body and role.
                behind.append(r);
                behindIds.append(m.id);
                r.markdown = {plainMessageHtml(m.body), {}};
            }
        }
        // A queued message is left out of the cache. Its plain text would match body and role on
        // the next pass, pass for finished Markdown and never be replaced.
        if (behindIds.isEmpty() || behindIds.last() != m.id) kept.insert(m.id, r);
        QVariantList images;
        for (const MarkdownImage& image : r.markdown.images)
            images.append(QVariantMap{{QStringLiteral("url"), image.url},
                                      {QStringLiteral("label"), image.label},
                                      {QStringLiteral("fallback"), image.fallback}});
        QVariantList attachments;
        for (const AssistantAttachment& file : m.attachments)
            attachments.append(
                QVariantMap{{QStringLiteral("name"), file.name},
                            {QStringLiteral("path"), file.path},
                            {QStringLiteral("isImage"), file.mimeType.startsWith(u"image/")},
                            {QStringLiteral("url"), fileUrl(file.path)},
                            {QStringLiteral("sizeLabel"), attachmentSizeLabel(file.sizeBytes)}});
        const RecordTime::Fields sent = m.sentAt.toLocal().fields();
        const bool hasReview = !m.reviewData.empty();
        ReviewCard card;
        QVariantList fields;
        if (hasReview) {
            card = reviewCard(m.reviewData);
            // The card has every field in rank order; the row takes the first three.
            for (qsizetype i = 0; i < card.fields.size() && i < 3; ++i)
                fields.append(QVariantMap{{QStringLiteral("label"), card.fields.at(i).label},
                                          {QStringLiteral("value"), card.fields.at(i).value}});
        }
        // A finished message's stage index equals its number of stages: with 3 stages it is 3, one
        // past the last, so no stage is the current one. The running row carries the live index
        // instead.
        list.append({m.id,
                     {QStringLiteral("message"), fromUser,
                      m.model.isEmpty() ? QString() : assistantModelDisplayName(m.model), r.markdown.html,
                      images, twoDigits(sent.hour) + u':' + twoDigits(sent.minute),
                      QStringList(m.progressStages), static_cast<int>(m.progressStages.size()), attachments,
                      confirmShown && !fromUser && m.id == lastId, hasReview, card.title, card.icon, fields,
                      m.confirmationTitle, m.confirmationDetail}});
    }
    rendered_ = std::move(kept);
    // Compared before the list is moved away. Only more rows than before ask for a scroll, so an
    // edit or a finished render in place does not move the reader.
    const bool grew = messages_.count() < list.size();
    messages_.setRows(std::move(list));
    if (grew) emit scrollToBottomRequested();
    // One worker at a time. Messages queued while it runs are dropped here without loss, since its
    // end calls rebuildMessages, which finds them again.
    if (!behind.isEmpty() && !renderingBehind_) renderBehind(std::move(behind), std::move(behindIds));
}

// Renders the queued bodies on a worker, stores them in the cache and rebuilds the rows.
void AssistantScreenState::renderBehind(QList<Rendered> bodies, QStringList ids) {
    renderingBehind_ = true;
    const quint64 epoch = renderEpoch_;
    // The lambda captures nothing and takes everything as parameters. Parameters are kept in the
    // coroutine's frame, while captures would be lost with the temporary lambda at the first wait.
    auto rendering = [](QPointer<AssistantScreenState> self, QList<Rendered> bodies, QStringList ids,
                        MarkdownColours colours, quint64 epoch) -> QCoro::Task<void> {
        // The worker has its own copies of the bodies and colours, as the setters may change the
        // page's while it runs.
        auto work = runInBackground([bodies = std::move(bodies), colours]() mutable {
            for (Rendered& r : bodies) r.markdown = renderAssistantMarkdown(r.body, r.fromUser, colours);
            return bodies;
        });
        const QList<Rendered> done = co_await work;
        if (!self) co_return;
        // Cleared before either rebuild below, so that the rebuild may start the next worker.
        self->renderingBehind_ = false;
        // Colours or scale changed during the work, so the result is dropped and the rebuild
        // queues the bodies again with the current ones.
        if (epoch != self->renderEpoch_) {
            self->rebuildMessages();
            co_return;
        }
        // An entry already in the cache was made later, by a rebuild during the work, and is kept
        // over the worker's. The two lists match by index.
        for (qsizetype i = 0; i < done.size(); ++i)
            if (!self->rendered_.contains(ids.at(i))) self->rendered_.insert(ids.at(i), done.at(i));
        // The rows take the rendered text; a message changed meanwhile is rendered again.
        self->rebuildMessages();
    }(QPointer<AssistantScreenState>(this), std::move(bodies), std::move(ids), colours_, epoch);
    QCoro::connect(std::move(rendering), this, [] {});
}

void AssistantScreenState::rebuildDirectory() {
    AssistantState* a = assistant();
    const Directory d = a ? conversationDirectory(a->assistantConversations(), searchText_, historyFilter_,
                                                  showAllPrevious_, pageClock()())
                          : Directory{};
    directoryEmpty_ = d.empty;
    const QString selected = selectedConversationId();
    QList<RowModel::Row> list;
    // Labels and the toggle get their kind as a prefix, such as "more:more", so their row ids stay
    // apart from conversation ids, which are used as they are.
    for (const DirectoryLine& line : d.lines)
        list.append(
            {line.kind == u"conversation" ? line.id : line.kind + u':' + line.id,
             {line.kind, line.title, line.time, line.kind == u"conversation" && line.id == selected}});
    directory_.setRows(std::move(list));
}

// The rows are worked out afresh from the current messages; without an assistant the list is
// empty.
void AssistantScreenState::rebuildCompleted() {
    AssistantState* a = assistant();
    QList<RowModel::Row> list;
    if (a) {
        for (const CompletedItem& item : completedActivity(a->assistantMessages())) {
            QVariantList records;
            for (const ActivityRecordRow& r : item.records)
                records.append(QVariantMap{{QStringLiteral("kind"), r.kind},
                                           {QStringLiteral("id"), r.id},
                                           {QStringLiteral("title"), r.title},
                                           {QStringLiteral("subtitle"), r.subtitle},
                                           {QStringLiteral("deleted"), r.deleted}});
            list.append({item.messageId, {item.title, item.when, item.detail, records}});
        }
    }
    completed_.setRows(std::move(list));
}

// Sets the three context texts from the selected team and from the newest message that has review
// data. Older reviews are not consulted, even when the newest one lacks a field.
void AssistantScreenState::rebuildContext() {
    AssistantState* a = assistant();
    const std::optional<TeamSpace> team = state() ? state()->selectedTeam() : std::nullopt;
    activeTeam_ = team ? team->name : QStringLiteral("No team selected");
    peopleInvolved_ = QStringLiteral("No person selected");
    recentReference_.clear();
    if (!a) {
        recentReference_ = QStringLiteral("Nothing referenced yet");
        return;
    }
    const QList<AssistantChatMessage>& messages = a->assistantMessages();
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        if (it->reviewData.empty()) continue;
        const QString assignee = jsonText(it->reviewData.if_contains("assignee"));
        if (it->reviewData.contains("assignee")) peopleInvolved_ = assignee;
        // A template outranks a title. If neither gives any text, the job tied to the conversation
        // is tried next, and the fixed sentence comes last.
        if (it->reviewData.contains("template"))
            recentReference_ = jsonText(it->reviewData.if_contains("template"));
        else if (it->reviewData.contains("title"))
            recentReference_ = jsonText(it->reviewData.if_contains("title"));
        break;
    }
    if (recentReference_.isEmpty() && a->assistantJobId()) {
        for (const JobItem& job : state()->jobs())
            if (job.id == *a->assistantJobId()) {
                recentReference_ = job.title;
                break;
            }
    }
    if (recentReference_.isEmpty()) recentReference_ = QStringLiteral("Nothing referenced yet");
}

// ---- Sending ----------------------------------------------------------------------------------

void AssistantScreenState::sendComposer() {
    auto turn = send(std::nullopt);
    QCoro::connect(std::move(turn), this, [] {});
}

void AssistantScreenState::sendText(const QString& text) {
    auto turn = send(text);
    QCoro::connect(std::move(turn), this, [] {});
}

// The text is taken by value because the coroutine outlives the caller's argument. Without a given
// text the composer's is used.
QCoro::Task<void> AssistantScreenState::send(std::optional<QString> given) {
    const QString text = given.value_or(messageText_);
    // Files alone are enough to send. While files are being prepared nothing is sent, because
    // attachFiles will replace the pending list when it finishes.
    if ((text.trimmed().isEmpty() && pending_.isEmpty()) || busy() || preparingAttachments_ || !assistant())
        co_return;
    QList<PellivaneAiAttachment> attachments = pending_;
    // The composer is emptied before the wait, so it is free at once and a second press finds
    // nothing to send.
    messageText_.clear();
    pending_.clear();
    emit changed();
    // The page may be destroyed while the turn runs; only this guarded pointer is used after the
    // wait.
    QPointer<AssistantScreenState> self(this);
    QPointer<PellivaneState> owner(state());
    try {
        auto turn = owner->assistantState().sendAssistant(text, std::move(attachments));
        co_await turn;
    } catch (const std::exception&) {
        // The turn has recorded what it could; a failed save shows in the storage notice.
    }
    if (self) emit self->scrollToBottomRequested();
}

void AssistantScreenState::answerPending(bool yes) {
    if (!state()) return;
    // The answer goes out as an ordinary message but not through send(), so the draft and the
    // pending files stay where they are.
    state()->sendAssistant(yes ? QStringLiteral("yes") : QStringLiteral("no"));
}

// ---- Attachments ------------------------------------------------------------------------------

QString AssistantScreenState::attachRefusal() const {
    // An empty result means files may be attached. attachFiles stops without a notice when there
    // is a reason, so the text has to be shown by whoever asks for it.
    if (preference() != u"gpt") return QStringLiteral("Switch to Online AI to attach images and documents.");
    if (pending_.size() >= kMaxAttachments) return QStringLiteral("You can attach up to 5 files at once.");
    return {};
}

void AssistantScreenState::dismissUploadNotice() {
    if (assistant()) assistant()->dismissAssistantUploadNotice();
}

void AssistantScreenState::pickFiles(bool images, QQuickItem* context) {
    auto pick = attachFiles(images, QPointer<QQuickItem>(context));
    QCoro::connect(std::move(pick), this, [] {});
}

// Runs in two waits: the file dialog, then the reading on a worker. The context item is held by a
// guarded pointer, as it may go away meanwhile.
QCoro::Task<void> AssistantScreenState::attachFiles(bool images, QPointer<QQuickItem> context) {
    if (!attachRefusal().isEmpty() || preparingAttachments_ || busy()) co_return;
    QPointer<AssistantScreenState> self(this);
    OpenFileDialog::Request request;
    request.title = images ? QStringLiteral("Attach images for Brelt to read")
                           : QStringLiteral("Attach documents for Brelt to read");
    request.multiple = true;
    request.filterLabel = images ? QStringLiteral("Images") : QStringLiteral("Documents");
    request.extensions = pickableExtensions(images);
    request.context = context;
    QStringList picked;
    try {
        auto open = OpenFileDialog::platform().open(request);
        picked = co_await open;
    } catch (const std::exception& error) {
        // A dialog that fails is reported in the message bar; one closed without a choice comes
        // back as an empty list and ends silently.
        if (self) emit self->notice(QString::fromUtf8(error.what()));
        co_return;
    }
    if (!self || picked.isEmpty()) co_return;

    // Set only once files are picked; from here to the result it holds back send() and another
    // attachFiles.
    preparingAttachments_ = true;
    emit changed();
    // Files are read and encoded off the window's thread: up to 8 MB must not stall a frame.
    const QList<PellivaneAiAttachment> working = pending_;
    // The worker gets copies of the list and the paths and touches nothing of the page.
    auto prepared = QtConcurrent::run(
        workPool(), [working, picked] { return prepareAttachments(working, picked, readWholeFile); });
    const PreparedAttachments result = co_await prepared;
    if (!self) co_return;
    // The result already includes the files that were pending before, so it replaces the list
    // instead of being added to it.
    pending_ = result.attachments;
    preparingAttachments_ = false;
    emit changed();
    if (!result.problems.isEmpty()) emit notice(result.problems.join(u' '));
}

void AssistantScreenState::removeAttachment(const QString& path) {
    const qsizetype before = pending_.size();
    // Drops every entry with this path; a path that is not pending changes nothing and sends no
    // signal.
    pending_.removeIf([&](const PellivaneAiAttachment& a) { return a.path == path; });
    if (pending_.size() != before) emit changed();
}

// ---- Tabs and the directory -----------------------------------------------------------------

void AssistantScreenState::chooseTab(const QString& tab) {
    // Any name other than "activity" means the conversation tab, so tab_ holds one of two values.
    const QString next = tab == u"activity" ? QStringLiteral("activity") : QStringLiteral("conversation");
    if (next == tab_) return;
    tab_ = next;
    emit changed();
    if (tab_ == u"conversation") emit scrollToBottomRequested();
}

void AssistantScreenState::chooseFilter(const QString& filter) {
    // Any value but "today" means "all", the two filters conversationDirectory knows.
    const QString next = filter == u"today" ? QStringLiteral("today") : QStringLiteral("all");
    if (next == historyFilter_) return;
    historyFilter_ = next;
    rebuildDirectory();
    emit changed();
}

void AssistantScreenState::toggleShowAllPrevious() {
    showAllPrevious_ = !showAllPrevious_;
    rebuildDirectory();
    emit changed();
}

void AssistantScreenState::choosePreference(const QString& value) {
    // The choice is ignored while a turn runs, so the preference does not change under it.
    if (assistant() && !busy()) assistant()->updateAssistantPreference(value);
}

void AssistantScreenState::selectConversation(const QString& id) {
    if (assistant()) assistant()->selectAssistantConversation(id);
    tab_ = QStringLiteral("conversation");
    emit changed();
    emit scrollToBottomRequested();
}

void AssistantScreenState::newConversation() {
    if (!assistant() || busy()) return;
    assistant()->createAssistantConversation();
    tab_ = QStringLiteral("conversation");
    emit changed();
}

QString AssistantScreenState::deleteQuestion(const QString& id) const {
    QString title;
    if (assistant())
        for (const AssistantConversation& c : assistant()->assistantConversations())
            if (c.id == id) title = c.title;
    return QStringLiteral("“") + title + QStringLiteral("” will be removed from this device.");
}

void AssistantScreenState::deleteConversation(const QString& id) {
    if (assistant()) assistant()->deleteAssistantConversation(id);
}

void AssistantScreenState::pageShown() {
    // The page opens on the conversation each time, whichever tab was left open.
    tab_ = QStringLiteral("conversation");
    emit changed();
    emit scrollToBottomRequested();
}

// ---- Records named by the Activity tab ------------------------------------------------------

void AssistantScreenState::openActivityRecord(const QString& kind, const QString& id) {
    PellivaneState* s = state();
    WorkspaceIntents* intents = WorkspaceIntents::of(this);
    const auto gone = [this] { emit notice(QStringLiteral("This record is no longer available.")); };
    if (!s || !intents) return gone();
    if (kind == u"job") {
        bool found =
            std::any_of(s->jobs().cbegin(), s->jobs().cend(), [&](const JobItem& j) { return j.id == id; });
        // A job may belong to a team instead of the person's own list, so the teams' jobs are
        // searched as well.
        for (const TeamSpace& team : s->teams())
            found = found || std::any_of(team.jobs.cbegin(), team.jobs.cend(),
                                         [&](const JobItem& j) { return j.id == id; });
        if (!found) return gone();
        emit intents->openJob(id);
        return;
    }
    if (kind == u"schedule") {
        if (std::none_of(s->sessions().cbegin(), s->sessions().cend(),
                         [&](const ScheduleBlock& b) { return b.id == id; }))
            return gone();
        emit intents->openSession(id);
        return;
    }
    if (kind == u"template") {
        if (std::none_of(s->templates().cbegin(), s->templates().cend(),
                         [&](const JobTemplate& t) { return t.id == id; }))
            return gone();
        emit intents->openTemplate(id);
        return;
    }
    if (kind == u"team") {
        const QList<TeamSpace>& teams = s->teams();
        for (qsizetype i = 0; i < teams.size(); ++i) {
            if (teams.at(i).id != id) continue;
            // Teams are selected by position, not by id, hence the counted loop. The team is made
            // current before the page is asked to open it.
            s->selectTeam(static_cast<int>(i));
            emit intents->openTeam(id);
            return;
        }
        return gone();
    }
    if (kind == u"contact") {
        for (const ContactChannel& c : s->contactsState().contacts()) {
            if (c.id != id) continue;
            // Contacts are opened by their e-mail, unlike the other kinds, which pass on the
            // record's id.
            emit intents->openContact(c.peerEmail);
            return;
        }
        return gone();
    }
    gone();
}
