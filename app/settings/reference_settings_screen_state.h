#pragma once

// The changing state and the logic of the Settings page: the selected section with the
// rail's search and its two expandable groups, the profile draft with its visibility scopes
// and the save, and the preference pages' writes. The page's QML holds layout only.

#include "settings/settings_state.h"
#include "shell/kit/row_model.h"
#include "shell/page_models.h"

#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class ReferenceSettingsScreenState : public StateFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString section READ section NOTIFY viewChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY viewChanged)
    Q_PROPERTY(bool assistantExpanded READ assistantExpanded NOTIFY viewChanged)
    Q_PROPERTY(bool storageExpanded READ storageExpanded NOTIFY viewChanged)
    Q_PROPERTY(bool switchingSection READ switchingSection NOTIFY viewChanged)
    Q_PROPERTY(int sectionMenuRevision READ sectionMenuRevision NOTIFY viewChanged)
    Q_PROPERTY(bool withAssistant READ withAssistant CONSTANT)
    // The assistant page's section ("models", "usage", "privacy") of the selected id, or "".
    Q_PROPERTY(QString assistantSection READ assistantSection NOTIFY viewChanged)
    // The rail's headings, rows and group rows; each group's sub-items are in its own list,
    // so the group row and its sub-list are drawn, pointed at and focused as one.
    Q_PROPERTY(RowModel* navigation READ navigation CONSTANT)
    Q_PROPERTY(RowModel* assistantItems READ assistantItems CONSTANT)
    Q_PROPERTY(RowModel* storageItems READ storageItems CONSTANT)
    Q_PROPERTY(QVariantList sectionMenu READ sectionMenuItems CONSTANT)
    // The selected section's place in that menu (-1 for none).
    Q_PROPERTY(int sectionMenuIndex READ sectionMenuIndex NOTIFY viewChanged)
    Q_PROPERTY(bool dirty READ dirty NOTIFY draftChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY draftChanged)
    Q_PROPERTY(bool savedNotice READ savedNotice NOTIFY draftChanged)
    Q_PROPERTY(QVariant draft READ draftValue NOTIFY draftChanged)
    Q_PROPERTY(QVariant scopes READ scopesValue NOTIFY draftChanged)
    Q_PROPERTY(double completeness READ completeness NOTIFY draftChanged)
    Q_PROPERTY(QString completenessLabel READ completenessLabel NOTIFY draftChanged)
    Q_PROPERTY(QString contactsSummary READ contactsSummary NOTIFY draftChanged)
    Q_PROPERTY(QString sharedTeamsSummary READ sharedTeamsSummary NOTIFY draftChanged)
    Q_PROPERTY(RowModel* blockedPeople READ blockedPeople CONSTANT)
    // [recordId = number] number ("01"), title, body, last: the terms' articles
    Q_PROPERTY(RowModel* termsArticles READ termsArticles CONSTANT)
    Q_PROPERTY(QVariant collaboration READ collaborationValue NOTIFY stateValuesChanged)

public:
    explicit ReferenceSettingsScreenState(QObject* parent = nullptr);
    ~ReferenceSettingsScreenState() override;

    // ---- Sections and the rail -----------------------------------------------------------
    QString section() const { return section_; }
    QString searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    bool assistantExpanded() const { return assistantExpanded_; }
    bool storageExpanded() const { return storageExpanded_; }
    bool switchingSection() const { return switchingSection_; }
    int sectionMenuRevision() const { return sectionMenuRevision_; }
    // Whether the assistant's settings page is part of the app.
    bool withAssistant() const;
    QString assistantSection() const;
    RowModel* navigation() { return &navigation_; }
    RowModel* assistantItems() { return &assistantItems_; }
    RowModel* storageItems() { return &storageItems_; }
    QVariantList sectionMenuItems() const;
    int sectionMenuIndex() const;

    // Changes the section; a group id opens its group. With unsaved profile changes it asks
    // first through `discardQuestion` and waits for `answerDiscard`.
    Q_INVOKABLE void selectSection(const QString& id);
    Q_INVOKABLE void answerDiscard(bool discard);
    // The narrow menu's choice: after it the menu shows the section again.
    Q_INVOKABLE void chooseFromMenu(const QString& id);
    // group: "assistant" or "storage"
    Q_INVOKABLE void toggleGroup(const QString& group);
    Q_INVOKABLE void setGroupExpanded(const QString& group, bool open);
    Q_INVOKABLE void setGroupHovered(const QString& group, bool hovered);
    Q_INVOKABLE void setGroupFocused(const QString& group, bool focused);
    // The width-dependent facts: {wide, railWidth, profileRailBeside}.
    Q_INVOKABLE QVariantMap layout(double width, double textScale) const;

    // ---- Profile and privacy -------------------------------------------------------------
    bool dirty() const { return dirty_; }
    bool saving() const { return saving_; }
    bool savedNotice() const { return savedNotice_; }
    QVariant draftValue() const { return draftMap(); }
    QVariantMap draftMap() const;
    QVariant scopesValue() const;
    double completeness() const;
    QString completenessLabel() const;
    QString contactsSummary() const;
    QString sharedTeamsSummary() const;
    RowModel* blockedPeople() { return &blockedPeople_; }
    RowModel* termsArticles() { return &termsArticles_; }
    // The scope a drop-down shows: the draft's when offered, else the last offered one.
    Q_INVOKABLE QString shownScope(const QString& detail, const QStringList& allowed) const;
    Q_INVOKABLE bool scopeVisible(const QString& detail) const;
    Q_INVOKABLE void setScope(const QString& detail, const QString& scope);
    Q_INVOKABLE void setDetailShown(const QString& detail, bool shown);
    // The edit dialog's fields, its check and its result.
    Q_INVOKABLE QVariantMap editFields() const;
    Q_INVOKABLE QString editError(const QString& displayName, const QString& phone) const;
    Q_INVOKABLE void applyEdit(const QVariantMap& fields, const QString& notedEmail);
    Q_INVOKABLE void choosePhoto(QQuickItem* context);
    Q_INVOKABLE void cancelChanges();
    Q_INVOKABLE void save();
    // The contact's view of the draft: [{label, value}] and the heading facts.
    Q_INVOKABLE QVariantMap preview() const;
    Q_INVOKABLE void setBlocked(const QString& contactId, bool blocked);
    Q_INVOKABLE void downloadData(QQuickItem* context);

    // ---- Preference pages ----------------------------------------------------------------
    Q_INVOKABLE void setTheme(const QString& theme);
    Q_INVOKABLE void setAccent(const QString& accent);
    Q_INVOKABLE void useBreltStyle();
    Q_INVOKABLE void setScheduleStart(int hour);
    Q_INVOKABLE void setScheduleEnd(int hour);
    Q_INVOKABLE void setCompact(bool on);
    Q_INVOKABLE void setReduceMotion(bool on);
    Q_INVOKABLE void setHighContrast(bool on);
    Q_INVOKABLE void setTextScale(double scale);
    Q_INVOKABLE void setReminders(bool on);
    Q_INVOKABLE void setTeamUpdates(bool on);
    Q_INVOKABLE void setJobUpdates(bool on);
    Q_INVOKABLE void checkConnection();
    Q_INVOKABLE void logOut();
    Q_INVOKABLE QString titleCase(const QString& text) const;
    Q_INVOKABLE QString hourLabel(int hour) const;
    QVariant collaborationValue() const;

    // For tests: the group close delay.
    static constexpr int kGroupCloseMs = 220;

signals:
    void viewChanged();
    void draftChanged();
    void stateValuesChanged();
    // The section change waits for an answer to "Discard unsaved changes?".
    void discardQuestion();
    // A transient message for the page's message bar.
    void notice(const QString& text);

protected:
    void recompute(Change::Areas changed) override;

private:
    struct Group {
        bool expanded = false;
        bool hovered = false;
        bool focused = false;
        QTimer closeTimer;
    };
    Group& group(const QString& name) { return name == u"assistant" ? assistant_ : storage_; }
    bool& expandedFlag(const QString& name) {
        return name == u"assistant" ? assistantExpanded_ : storageExpanded_;
    }
    void scheduleClose(const QString& name);
    void rebuildNavigation();
    void rebuildBlocked();
    void markDirty();
    void resetDraft();
    void finishSwitch(const QString& id);
    QCoro::Task<void> runSave();
    QCoro::Task<void> runChoosePhoto(QPointer<QQuickItem> context);
    QCoro::Task<void> runDownload(QPointer<QQuickItem> context);
    QCoro::Task<void> runBlocked(QString id, bool blocked);

    QString section_ = QStringLiteral("profile");
    bool assistantExpanded_ = false;
    bool storageExpanded_ = false;
    Group assistant_;
    Group storage_;
    bool switchingSection_ = false;
    QString pendingSection_;
    int sectionMenuRevision_ = 0;
    QString searchText_;
    bool dirty_ = false;
    bool saving_ = false;
    bool savedNotice_ = false;
    bool draftTaken_ = false;
    AccountProfile draftProfile_;
    OrderedTextMap scopes_;
    RowModel navigation_;
    RowModel assistantItems_;
    RowModel storageItems_;
    RowModel blockedPeople_;
    RowModel termsArticles_;
};
