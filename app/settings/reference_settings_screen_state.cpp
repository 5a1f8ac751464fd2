/*
 * Backs the settings screen: it keeps the open section, the rail's rows and a draft of the profile
 * with its visibility scopes, and hands preference changes to the central state. Edits touch only
 * the draft; markDirty compares it with the stored values, and save writes it while saving_ holds
 * off further edits. Leaving a section with an unsaved draft parks the target until answerDiscard
 * is called, and switchingSection_ refuses other switches meanwhile. Dialogs and writes run as
 * coroutines that may outlive the page or the state, so they hold both through QPointers. The view
 * learns of changes through the row models and the draftChanged, viewChanged and
 * stateValuesChanged signals.
 */
#include "settings/reference_settings_screen_state.h"

#include "assistant/assistant_settings_page.h"
#include "documents/save_file_dialog.h"
#include "library/reference_workspace_screens.h"
#include "platform/open_file_dialog.h"
#include "settings/settings_rules.h"
#include "state/app_state.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>
#include <QUrl>

namespace rules = settingsrules;
namespace ws = workspacescreens;

namespace {

// The rail's roles, in row order.
QList<QByteArray> navigationRoles() {
    // Rows are filled by position, so a role added here needs its value at the same place in
    // rebuildNavigation.
    return {"kind", "label", "icon", "group", "selected", "open", "accessibleName"};
}

// What assistive technology calls a row: a group row is announced as the settings group it
// opens, every other row by its label.
QString accessibleName(const settingsrules::NavigationEntry& e) {
    // Any group other than "storage" is announced as the assistant group, so a third group would
    // need its own case.
    if (e.kind != u"group") return e.label;
    return e.group == u"storage" ? QStringLiteral("Data and Storage settings group")
                                 : QStringLiteral("Assistant settings group");
}

// A missing key gives an empty string, so a field left out of the map given to applyEdit clears
// that field in the draft.
QString text(const QVariantMap& map, const char* key) {
    return map.value(QString::fromLatin1(key)).toString();
}

}  // namespace

ReferenceSettingsScreenState::ReferenceSettingsScreenState(QObject* parent)
    : StateFollower(Change::Account | Change::Settings | Change::Contacts | Change::Teams, parent),
      navigation_(navigationRoles()),
      assistantItems_({"label", "icon", "selected"}),
      storageItems_({"label", "icon", "selected"}),
      blockedPeople_({"name", "email", "blocked"}),
      termsArticles_({"number", "title", "body", "last"}) {
    for (const QString& name : {QStringLiteral("assistant"), QStringLiteral("storage")}) {
        Group& g = group(name);
        g.closeTimer.setSingleShot(true);
        g.closeTimer.setInterval(kGroupCloseMs);
        connect(&g.closeTimer, &QTimer::timeout, this, [this, name] {
            Group& fired = group(name);
            // The timer starts when either the pointer or the focus leaves, so the other may still
            // hold the group open. For example, the pointer leaves while the keyboard focus is
            // inside: hovered is false, focused is true, and the group stays open.
            if (!fired.hovered && !fired.focused) setGroupExpanded(name, false);
        });
    }
    rebuildNavigation();
    QList<RowModel::Row> articles;
    const QList<rules::TermsArticle>& terms = rules::termsArticles();
    for (qsizetype i = 0; i < terms.size(); ++i) {
        // Pads to two digits: index 0 gives "01", index 9 gives "10". The number also serves as
        // the row's id.
        const QString number = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        articles << RowModel::Row{number, {number, terms[i].title, terms[i].body, i + 1 == terms.size()}};
    }
    termsArticles_.setRows(std::move(articles));
}

ReferenceSettingsScreenState::~ReferenceSettingsScreenState() = default;

// Later state changes never overwrite the draft from here, so edits in progress survive a profile
// update arriving from elsewhere. Only the derived values and, when contacts changed, the blocked
// list are refreshed.
void ReferenceSettingsScreenState::recompute(Change::Areas changed) {
    PellivaneState* s = state();
    if (s && !draftTaken_) {
        // The draft is taken once, when the page first sees the state.
        draftTaken_ = true;
        resetDraft();
        emit draftChanged();
    }
    if (changed.testAnyFlags(Change::Contacts)) rebuildBlocked();
    emit stateValuesChanged();
}

// ---- Sections and the rail -----------------------------------------------------------------

bool ReferenceSettingsScreenState::withAssistant() const { return true; }

// Empty when the open section has no counterpart among the assistant's sections.
QString ReferenceSettingsScreenState::assistantSection() const {
    const std::optional<AssistantSettingsSection> section =
        AssistantSettingsSection::fromNavigationId(section_);
    return section ? section->name() : QString();
}

QVariantList ReferenceSettingsScreenState::sectionMenuItems() const {
    QVariantList items;
    for (const auto& [label, value] : rules::sectionMenu(withAssistant()))
        items << QVariantMap{{"text", label}, {"value", value}};
    return items;
}

int ReferenceSettingsScreenState::sectionMenuIndex() const {
    const QList<std::pair<QString, QString>> items = rules::sectionMenu(withAssistant());
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].second == section_) return static_cast<int>(i);
    // No entry is current when the open section is not offered in the menu.
    return -1;
}

void ReferenceSettingsScreenState::setSearchText(const QString& text) {
    if (text == searchText_) return;
    searchText_ = text;
    rebuildNavigation();
    emit viewChanged();
}

// Rebuilds the rail and both groups' inner lists from the search text, the open section and the
// expanded flags. It must run after any of these changes, because selection and open state are
// copied into the rows and not looked up later.
void ReferenceSettingsScreenState::rebuildNavigation() {
    QList<RowModel::Row> rows;
    for (const rules::NavigationEntry& e : rules::navigationEntries(searchText_, section_, assistantExpanded_,
                                                                    storageExpanded_, withAssistant())) {
        // Drawn inside their group, which grows to show them.
        if (e.kind == u"sub") continue;
        rows << RowModel::Row{e.id,
                              {e.kind, e.label, e.icon, e.group, e.selected, e.open, accessibleName(e)}};
    }
    navigation_.setRows(std::move(rows));
    const auto items = [this](const QList<rules::SubSection>& subs) {
        QList<RowModel::Row> out;
        for (const rules::SubSection& sub : subs)
            out << RowModel::Row{sub.id, {sub.label, sub.icon, sub.id == section_}};
        return out;
    };
    // The inner lists ignore the search text; only the rail's own rows are given it.
    assistantItems_.setRows(items(rules::assistantSubSections()));
    storageItems_.setRows(items(rules::storageSubSections()));
}

void ReferenceSettingsScreenState::selectSection(const QString& id) {
    // The two group ids open their group without choosing a section. This comes before the guards
    // below, so a group can still be opened during a save or a pending switch.
    if (id == u"assistant" || id == u"storage") {
        setGroupExpanded(id, true);
        return;
    }
    PellivaneState* s = state();
    // A switch is refused during a save, since a discard would reset the draft being written, and
    // while another switch waits for its answer.
    if (saving_ || switchingSection_ || (s && s->localResetInProgress())) return;
    if (id == section_ || !rules::isSelectableSection(id)) return;
    if (rules::isAssistantSection(id) && !withAssistant()) return;
    // Set before the signals go out, so a handler that calls selectSection again is turned away
    // instead of starting a second switch.
    switchingSection_ = true;
    emit viewChanged();
    if (dirty_) {
        // The target has to be stored before the question is emitted, as a handler may call
        // answerDiscard at once and that does nothing without a pending section.
        pendingSection_ = id;
        emit discardQuestion();
        return;
    }
    finishSwitch(id);
}

// Ends a switch that waits on an unsaved draft. Keeping the draft leaves the section as it was;
// discarding reloads the stored values and completes the switch. An answer with no question open
// is ignored.
void ReferenceSettingsScreenState::answerDiscard(bool discard) {
    if (!switchingSection_ || pendingSection_.isEmpty()) return;
    // Copied because the member is cleared before finishSwitch needs the id.
    const QString id = pendingSection_;
    pendingSection_.clear();
    if (!discard) {
        switchingSection_ = false;
        emit viewChanged();
        return;
    }
    resetDraft();
    emit draftChanged();
    finishSwitch(id);
}

// Makes the switch take effect, opening the group that holds the new section so its selected row
// can be seen. switchingSection_ must be false before viewChanged goes out, because chooseFromMenu
// waits for a viewChanged with the flag down.
void ReferenceSettingsScreenState::finishSwitch(const QString& id) {
    section_ = id;
    if (rules::isAssistantSection(id)) assistantExpanded_ = true;
    if (rules::isStorageSection(id)) storageExpanded_ = true;
    savedNotice_ = false;
    switchingSection_ = false;
    rebuildNavigation();
    emit viewChanged();
    emit draftChanged();
}

void ReferenceSettingsScreenState::chooseFromMenu(const QString& id) {
    selectSection(id);
    if (switchingSection_) {
        // Waiting for the discard question: the menu is raised when it is answered.
        QMetaObject::Connection* once = new QMetaObject::Connection;
        *once = connect(this, &ReferenceSettingsScreenState::viewChanged, this, [this, once] {
            // selectSection and answerDiscard can emit viewChanged for other reasons; only one
            // sent after the switch has ended counts.
            if (switchingSection_) return;
            // Disconnecting comes before the emit below, which would otherwise run this lambda
            // again with a freed handle.
            disconnect(*once);
            delete once;
            // The counter rises even if the user kept the draft and section_ did not change, so a
            // watcher is told in both cases.
            ++sectionMenuRevision_;
            emit viewChanged();
        });
        return;
    }
    ++sectionMenuRevision_;
    emit viewChanged();
}

void ReferenceSettingsScreenState::toggleGroup(const QString& name) {
    setGroupExpanded(name, !expandedFlag(name));
}

void ReferenceSettingsScreenState::setGroupExpanded(const QString& name, bool open) {
    if (name != u"assistant" && name != u"storage") return;
    // The timer is stopped even when the flag already matches. That is how the pointer or focus
    // coming back cancels a pending close of a group that is still open.
    group(name).closeTimer.stop();
    bool& flag = expandedFlag(name);
    if (flag == open) return;
    flag = open;
    rebuildNavigation();
    emit viewChanged();
}

// Entering opens the group at once, while leaving only starts the close timer, which gives the
// pointer kGroupCloseMs to return. Unknown names are dropped before group() is asked for them.
void ReferenceSettingsScreenState::setGroupHovered(const QString& name, bool hovered) {
    if (name != u"assistant" && name != u"storage") return;
    group(name).hovered = hovered;
    if (hovered)
        setGroupExpanded(name, true);
    else
        scheduleClose(name);
}

void ReferenceSettingsScreenState::setGroupFocused(const QString& name, bool focused) {
    if (name != u"assistant" && name != u"storage") return;
    group(name).focused = focused;
    if (focused)
        setGroupExpanded(name, true);
    else
        scheduleClose(name);
}

// Starting a running QTimer restarts it, so the delay counts from the latest time the pointer or
// focus left.
void ReferenceSettingsScreenState::scheduleClose(const QString& name) { group(name).closeTimer.start(); }

QVariantMap ReferenceSettingsScreenState::layout(double width, double textScale) const {
    const rules::SettingsLayout l = rules::settingsLayout(width, textScale);
    return {{"wide", l.wide}, {"railWidth", l.railWidth}, {"profileRailBeside", l.profileRailBeside}};
}

// ---- Profile and privacy -------------------------------------------------------------------

void ReferenceSettingsScreenState::resetDraft() {
    // Without a state the draft keeps its values and only the dirty flag is cleared.
    if (PellivaneState* s = state()) {
        draftProfile_ = s->profile();
        scopes_ = s->settingsState().contactVisibilityScopes();
    }
    dirty_ = false;
}

// Compares instead of just setting the flag, so changing a value and then changing it back makes
// the draft clean again. Call it after every edit of draftProfile_ or scopes_.
void ReferenceSettingsScreenState::markDirty() {
    PellivaneState* s = state();
    dirty_ = s && rules::profileChanged(draftProfile_, s->profile(), scopes_,
                                        s->settingsState().contactVisibilityScopes());
    savedNotice_ = false;
    emit draftChanged();
}

QVariantMap ReferenceSettingsScreenState::draftMap() const {
    const PellivaneState* s = state();
    // The account name and email shown come from the stored profile, so they do not follow the
    // draft.
    const AccountProfile stored = s ? s->profile() : AccountProfile{};
    const auto orNotAdded = [](const QString& v) { return v.isEmpty() ? QStringLiteral("Not added") : v; };
    // An empty time zone shows the system's zone without writing it to the draft. The photo is an
    // empty string unless the path names an existing file, so a deleted picture does not leave a
    // broken link.
    return {
        {"displayLabel", rules::displayLabel(draftProfile_)},
        {"initials", ws::initials(rules::displayLabel(draftProfile_))},
        {"accountName", stored.name},
        {"accountEmail", stored.email},
        {"email", draftProfile_.email},
        {"jobTitle", orNotAdded(draftProfile_.jobTitle)},
        {"company", orNotAdded(draftProfile_.company)},
        {"phone", orNotAdded(draftProfile_.phone)},
        {"location", orNotAdded(draftProfile_.location)},
        {"timeZone", draftProfile_.timeZone.isEmpty() ? QString::fromUtf8(QTimeZone::systemTimeZoneId())
                                                      : draftProfile_.timeZone},
        {"photo", draftProfile_.avatarPath.isEmpty() || !QFileInfo(draftProfile_.avatarPath).isFile()
                      ? QString()
                      : QUrl::fromLocalFile(draftProfile_.avatarPath).toString()},
    };
}

QVariant ReferenceSettingsScreenState::scopesValue() const {
    QVariantMap map;
    for (const auto& [key, value] : scopes_) map.insert(key, value);
    return map;
}

double ReferenceSettingsScreenState::completeness() const {
    return rules::profileCompleteness(draftProfile_);
}
QString ReferenceSettingsScreenState::completenessLabel() const {
    return rules::completenessLabel(completeness());
}
QString ReferenceSettingsScreenState::contactsSummary() const {
    return rules::visibilitySummary(scopes_, QStringLiteral("contacts"));
}
QString ReferenceSettingsScreenState::sharedTeamsSummary() const {
    return rules::visibilitySummary(scopes_, QStringLiteral("sharedTeams"));
}

// Narrows a scope to what a control can offer, without changing the draft. With "sharedTeams" in
// the draft and {"contacts", "nobody"} allowed, it returns "nobody", the last entry, so the order
// of the allowed list matters. An empty list allows everything.
QString ReferenceSettingsScreenState::shownScope(const QString& detail, const QStringList& allowed) const {
    const QString scope = SettingsState::scopeOf(scopes_, detail);
    if (allowed.contains(scope) || allowed.isEmpty()) return scope;
    return allowed.last();
}

bool ReferenceSettingsScreenState::scopeVisible(const QString& detail) const {
    return SettingsState::scopeOf(scopes_, detail) != u"nobody";
}

void ReferenceSettingsScreenState::setScope(const QString& detail, const QString& scope) {
    if (saving_) return;
    bool found = false;
    for (auto& [key, value] : scopes_)
        if (key == detail) {
            value = scope;
            found = true;
        }
    // A detail with no entry yet is added at the end; existing entries keep their places.
    if (!found) scopes_.append({detail, scope});
    markDirty();
}

// Switching a detail on sets "sharedTeams" whatever scope it had before, so turning it off and on
// again does not bring back "contacts".
void ReferenceSettingsScreenState::setDetailShown(const QString& detail, bool shown) {
    setScope(detail, shown ? QStringLiteral("sharedTeams") : QStringLiteral("nobody"));
}

QVariantMap ReferenceSettingsScreenState::editFields() const {
    const PellivaneState* s = state();
    // The name field starts from the display label, not the raw displayName, so applying the form
    // untouched can write that label into the draft.
    return {{"displayName", rules::displayLabel(draftProfile_)},
            {"jobTitle", draftProfile_.jobTitle},
            {"company", draftProfile_.company},
            {"phone", draftProfile_.phone},
            {"location", draftProfile_.location},
            {"timeZone", draftProfile_.timeZone},
            {"accountName", s ? s->profile().name : QString()},
            {"email", s ? s->profile().email : QString()}};
}

QString ReferenceSettingsScreenState::editError(const QString& displayName, const QString& phone) const {
    return rules::profileEditError(displayName, phone);
}

// notedEmail is the address the caller noted earlier. If the account's email has changed since,
// the fields may belong to another account and are dropped. Values are trimmed but not checked
// here; editError is a separate call.
void ReferenceSettingsScreenState::applyEdit(const QVariantMap& fields, const QString& notedEmail) {
    PellivaneState* s = state();
    if (!s || saving_ || s->profile().email != notedEmail) return;
    draftProfile_.displayName = text(fields, "displayName").trimmed();
    draftProfile_.jobTitle = text(fields, "jobTitle").trimmed();
    draftProfile_.company = text(fields, "company").trimmed();
    draftProfile_.phone = text(fields, "phone").trimmed();
    draftProfile_.location = text(fields, "location").trimmed();
    draftProfile_.timeZone = text(fields, "timeZone").trimmed();
    markDirty();
}

void ReferenceSettingsScreenState::choosePhoto(QQuickItem* context) {
    if (saving_) return;
    runChoosePhoto(QPointer<QQuickItem>(context));
}

// The page may be closed while the dialog is open, so after the wait members are reached only
// through self.
QCoro::Task<void> ReferenceSettingsScreenState::runChoosePhoto(QPointer<QQuickItem> context) {
    QPointer<ReferenceSettingsScreenState> self(this);
    QStringList paths;
    try {
        OpenFileDialog::Request request;
        request.title = QStringLiteral("Choose a profile photo");
        request.filterLabel = QStringLiteral("Images");
        request.extensions = {"png", "jpg", "jpeg", "gif", "bmp", "webp"};
        request.context = context;
        auto picking = OpenFileDialog::platform().open(request);
        paths = co_await picking;
    } catch (...) {
        if (self) emit self->notice(ws::friendlyError(std::current_exception()));
        co_return;
    }
    // An empty list leaves the draft alone. saving_ is tested again because a save may have begun
    // while the dialog was open.
    if (!self || paths.isEmpty() || self->saving_) co_return;
    // Only the chosen path is kept for now; runSave imports the picture, so cancelling the changes
    // imports nothing.
    self->draftProfile_.avatarPath = paths.first();
    self->markDirty();
}

void ReferenceSettingsScreenState::cancelChanges() {
    if (saving_) return;
    resetDraft();
    savedNotice_ = false;
    emit draftChanged();
}

void ReferenceSettingsScreenState::save() {
    if (!dirty_ || saving_ || !state()) return;
    runSave();
}

QCoro::Task<void> ReferenceSettingsScreenState::runSave() {
    QPointer<ReferenceSettingsScreenState> self(this);
    QPointer<PellivaneState> s = state();
    // Raised before the first wait, so edits, cancelling, section switches and a second save are
    // refused until the coroutine finishes.
    saving_ = true;
    savedNotice_ = false;
    emit draftChanged();
    emit viewChanged();
    // Local copies let the save go on with the same values even if the page is destroyed during a
    // wait.
    AccountProfile profile = draftProfile_;
    const OrderedTextMap scopes = scopes_;
    try {
        // Only a newly chosen photo is imported, and its path is replaced by the one the import
        // returns. An unchanged path is saved as it stands.
        if (!profile.avatarPath.isEmpty() && profile.avatarPath != s->profile().avatarPath) {
            auto importing = s->importProfilePhoto(profile.avatarPath);
            profile.avatarPath = co_await importing;
        }
        // The state may have gone during the import. Throwing leads to the shared handler, which
        // tells the user if the page still exists.
        if (!s) throw StateError(QStringLiteral("The workspace closed before the profile was saved."));
        auto saving = s->saveProfileAndPrivacy(profile, SettingsState::visibilityFromScopes(scopes), scopes);
        co_await saving;
        if (self && s) {
            // Reloading the stored profile brings in the imported photo's path. After that only
            // the scopes can still differ and leave the draft dirty.
            self->draftProfile_ = s->profile();
            self->dirty_ = rules::profileChanged(self->draftProfile_, s->profile(), self->scopes_,
                                                 s->settingsState().contactVisibilityScopes());
            self->savedNotice_ = true;
        }
    } catch (...) {
        if (self) emit self->notice(ws::friendlyError(std::current_exception()));
    }
    if (!self) co_return;
    // Reached after success and failure alike, or the page would stay locked. A failed save leaves
    // dirty_ set, so the user can try again.
    self->saving_ = false;
    emit self->draftChanged();
    emit self->viewChanged();
}

// Shows the draft, not the stored profile, as others would see it. A detail whose scope is
// "nobody" gets no row, while a visible but empty one still gets a row with a blank value.
QVariantMap ReferenceSettingsScreenState::preview() const {
    QVariantList rows;
    const auto add = [&rows, this](const char* detail, const char* label, const QString& value) {
        if (scopeVisible(QString::fromLatin1(detail)))
            rows << QVariantMap{{"label", QString::fromLatin1(label)}, {"value", value}};
    };
    add("email", "Email", draftProfile_.email);
    add("phone", "Phone", draftProfile_.phone);
    add("location", "Location", draftProfile_.location);
    add("localTime", "Local time",
        rules::localTimeLabel(draftProfile_.timeZone, QDateTime::currentDateTime()));
    // Joining only the filled parts avoids a stray separator: "Designer" with no company gives
    // "Designer", not "Designer · ".
    QStringList line;
    for (const QString& v : {draftProfile_.jobTitle, draftProfile_.company})
        if (!v.isEmpty()) line << v;
    return {{"name", rules::displayLabel(draftProfile_)},
            {"line", line.join(QStringLiteral(" · "))},
            {"rows", rows}};
}

void ReferenceSettingsScreenState::rebuildBlocked() {
    QList<RowModel::Row> rows;
    if (const PellivaneState* s = state())
        for (const ContactChannel& c : s->contactsState().contacts())
            rows << RowModel::Row{
                c.id, {c.peerName, c.peerEmail, s->contactsState().blockedContactIds().contains(c.id)}};
    blockedPeople_.setRows(std::move(rows));
}

void ReferenceSettingsScreenState::setBlocked(const QString& contactId, bool blocked) {
    runBlocked(contactId, blocked);
}

// The id is taken by value because the coroutine goes on after setBlocked has returned, when a
// reference to the caller's string could dangle.
QCoro::Task<void> ReferenceSettingsScreenState::runBlocked(QString id, bool blocked) {
    QPointer<ReferenceSettingsScreenState> self(this);
    QPointer<PellivaneState> s = state();
    if (!s) co_return;
    try {
        auto storing = s->contactsState().setContactBlocked(id, blocked);
        co_await storing;
    } catch (...) {
        if (self) emit self->notice(ws::friendlyError(std::current_exception()));
    }
    // The switch shows what was stored, also after a failed write.
    if (self) self->rebuildBlocked();
}

void ReferenceSettingsScreenState::downloadData(QQuickItem* context) {
    runDownload(QPointer<QQuickItem>(context));
}

QCoro::Task<void> ReferenceSettingsScreenState::runDownload(QPointer<QQuickItem> context) {
    QPointer<ReferenceSettingsScreenState> self(this);
    QPointer<PellivaneState> s = state();
    if (!s) co_return;
    try {
        SaveFileDialog::Request request;
        request.title = QStringLiteral("Download my Brelt data");
        request.suggestedName = QStringLiteral("vimra-data-export.json");
        request.extensions = {QStringLiteral("json")};
        request.context = context;
        request.chooseOnly = true;
        auto asking = SaveFileDialog::platform().save(request);
        const std::optional<QString> chosen = co_await asking;
        // A cancelled dialog, or a state that closed meanwhile, ends the export without a notice.
        if (!chosen || !s) co_return;
        auto exporting = s->storage().exportAccountData(*chosen);
        co_await exporting;
        if (self) emit self->notice(QStringLiteral("Your Brelt data was exported."));
    } catch (...) {
        if (self) emit self->notice(ws::friendlyError(std::current_exception()));
    }
}

// ---- Preference pages ----------------------------------------------------------------------

#define BRELT_APPEARANCE(field, value)                   \
    do {                                                 \
        if (PellivaneState* s = state()) {               \
            AppearanceChange change;                     \
            change.field = value;                        \
            s->settingsState().updateAppearance(change); \
        }                                                \
    } while (false)

// Each of these setters sends a change with a single field filled in, and does nothing when there
// is no state.
void ReferenceSettingsScreenState::setTheme(const QString& theme) { BRELT_APPEARANCE(themeName, theme); }
void ReferenceSettingsScreenState::setAccent(const QString& accent) { BRELT_APPEARANCE(accentName, accent); }
void ReferenceSettingsScreenState::setScheduleStart(int hour) { BRELT_APPEARANCE(scheduleFrom, hour); }
void ReferenceSettingsScreenState::setScheduleEnd(int hour) { BRELT_APPEARANCE(scheduleTo, hour); }
void ReferenceSettingsScreenState::setCompact(bool on) { BRELT_APPEARANCE(compactMode, on); }
void ReferenceSettingsScreenState::setReduceMotion(bool on) { BRELT_APPEARANCE(reduceMotionMode, on); }
void ReferenceSettingsScreenState::setHighContrast(bool on) { BRELT_APPEARANCE(highContrastMode, on); }
void ReferenceSettingsScreenState::setTextScale(double scale) { BRELT_APPEARANCE(textScaleFactor, scale); }
#undef BRELT_APPEARANCE

// Sets theme, accent and density in one update, so followers need not pass through a mix of old
// and new values.
void ReferenceSettingsScreenState::useBreltStyle() {
    if (PellivaneState* s = state())
        s->settingsState().updateAppearance({.themeName = QStringLiteral("warm"),
                                             .accentName = QStringLiteral("terracotta"),
                                             .compactMode = false});
}

void ReferenceSettingsScreenState::setReminders(bool on) {
    if (PellivaneState* s = state()) s->settingsState().updatePreferences({.reminders = on});
}
void ReferenceSettingsScreenState::setTeamUpdates(bool on) {
    if (PellivaneState* s = state()) s->settingsState().updatePreferences({.teamUpdates = on});
}
void ReferenceSettingsScreenState::setJobUpdates(bool on) {
    if (PellivaneState* s = state()) s->settingsState().updatePreferences({.jobUpdates = on});
}

void ReferenceSettingsScreenState::checkConnection() {
    PellivaneState* s = state();
    // The lambda captures nothing and takes the task as a parameter, which a coroutine keeps in
    // its own frame. A capture would be lost with the temporary lambda at the first suspension.
    if (!s) return;
    // Its outcome reaches the user through the state (the Inbox's notices, the counts).
    QCoro::connect(
        [](QCoro::Task<void> refresh) -> QCoro::Task<void> {
            try {
                co_await std::move(refresh);
            } catch (const std::exception&) {}
        }(s->contactsState().refreshNetworkRequests()),
        s, [] {});
}

void ReferenceSettingsScreenState::logOut() {
    // The empty callback is tied to the state's lifetime, and nothing here waits for the sign-out
    // to finish.
    if (PellivaneState* s = state()) QCoro::connect(s->account().signOut(), s, [] {});
}

QString ReferenceSettingsScreenState::titleCase(const QString& text) const { return rules::titleCase(text); }

QString ReferenceSettingsScreenState::hourLabel(int hour) const {
    // Hour 7 gives "07:00" and 18 gives "18:00"; the range is not checked.
    return QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
}

QVariant ReferenceSettingsScreenState::collaborationValue() const {
    const PellivaneState* s = state();
    // Without a state the counts are zero and the label is the one for "private", so the view
    // still finds all three keys.
    if (!s)
        return QVariantMap{{"contacts", 0}, {"teams", 0}, {"privacy", rules::defaultPrivacyLabel("private")}};
    return QVariantMap{{"contacts", int(s->contactsState().contacts().size())},
                       {"teams", int(s->teams().size())},
                       {"privacy", rules::defaultPrivacyLabel(s->settingsState().defaultPrivacy())}};
}
