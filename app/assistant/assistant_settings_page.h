#pragma once

// The Assistant's page in Settings: its three sections and their navigation ids, the rules
// of what it shows (the current setup, the service status, the texts of each online model)
// and its one piece of local state, the open model's details. Every change it makes goes
// through the assistant's own preference operations, so the Assistant page agrees at once.

#include "shell/kit/row_model.h"
#include "shell/kit/state_follower.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One of the page's sections, as the Settings navigation lists them.
class AssistantSettingsSection {
public:
    enum Member { models, usage, privacy };
    constexpr AssistantSettingsSection(Member member) : member_(member) {}

    Member member() const { return member_; }
    // In navigation order.
    static const QList<AssistantSettingsSection>& members();
    // The member whose navigation id is `id`, tried in order; none for any other text.
    static std::optional<AssistantSettingsSection> fromNavigationId(const QString& id);
    // The member of a name ("models", "usage", "privacy"); none for any other text.
    static std::optional<AssistantSettingsSection> fromName(const QString& name);

    QString name() const;
    QString navigationId() const;
    // The row's label and icon in the Settings navigation.
    QString label() const;
    QString icon() const;

    friend bool operator==(AssistantSettingsSection a, AssistantSettingsSection b) {
        return a.member_ == b.member_;
    }

private:
    Member member_;
};

namespace assistantsettings {

// The content and the rail side by side; else the rail below the content.
bool railBeside(double width, double textScale);
// The key of the shown view: "assistant-", the section's name, "-", the open model or "overview".
QString viewKey(AssistantSettingsSection section, const QString& detailsModel);
// The line under the mode cards.
QString modeLine(bool wantsGpt);
// The Service status notice.
QString serviceStatusText(const QString& status, const QString& modelId);

// What the page says about one online model ("velmo" or "kessa").
struct ModelLine {
    QString text;
    QString icon;
};
struct ModelInfo {
    QString value;
    QString name;       // "GPT-5.6 Velmo"
    QString shortName;  // "Velmo"
    QString subtitle;
    QString badge;
    QString description;
    QList<ModelLine> bestFor;
    QString howItIsUsed;
    QString expectation;
    QString usedFor;  // the rail's "Used for"
};
// In list order: velmo, kessa.
const QList<ModelInfo>& models();
// Null for any value but "velmo" and "kessa".
const ModelInfo* modelInfo(const QString& value);
// The row's chip: "Selected" when it is the preferred model, else its badge.
QString modelChip(const ModelInfo& model, const QString& modelPreference);
// The filled button of the details rail.
QString useModelLabel(const ModelInfo& model, const QString& modelPreference, bool wantsGpt);

struct RailRow {
    QString id;
    QString label;
    QString value;
};
QString railHeading(bool detailsOpen);
// The rail's label–value rows: the current setup, or the open model's facts.
QList<RailRow> railRows(const QString& detailsModel, bool wantsGpt, const QString& modelPreference,
                        bool offlineFallback);

}  // namespace assistantsettings

// The page's changing state: the section shown, the open model's details (kept across every
// notification of the state, closed by the back buttons and by a change of section), and
// what the views read of the assistant's preferences.
class AssistantSettingsPageState : public StateFollower {
    Q_OBJECT
    QML_ELEMENT
    // "models", "usage" or "privacy"
    Q_PROPERTY(QString section READ section WRITE setSection NOTIFY viewChanged)
    // "", "velmo" or "kessa"
    Q_PROPERTY(QString detailsModel READ detailsModel NOTIFY viewChanged)
    Q_PROPERTY(QString viewKey READ viewKey NOTIFY viewChanged)
    // The open model's details ("" while none is open).
    Q_PROPERTY(QString detailsName READ detailsName NOTIFY viewChanged)
    Q_PROPERTY(QString detailsDescription READ detailsDescription NOTIFY viewChanged)
    Q_PROPERTY(QString detailsHowTitle READ detailsHowTitle NOTIFY viewChanged)
    Q_PROPERTY(QString detailsHowText READ detailsHowText NOTIFY viewChanged)
    Q_PROPERTY(QString detailsExpectation READ detailsExpectation NOTIFY viewChanged)
    Q_PROPERTY(QString railHeading READ railHeading NOTIFY viewChanged)
    Q_PROPERTY(QString useModelLabel READ useModelLabel NOTIFY pageChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY pageChanged)
    Q_PROPERTY(bool wantsGpt READ wantsGpt NOTIFY pageChanged)
    Q_PROPERTY(QString preference READ preference NOTIFY pageChanged)
    Q_PROPERTY(bool offlineFallback READ offlineFallback NOTIFY pageChanged)
    Q_PROPERTY(QString modeLine READ modeLine NOTIFY pageChanged)
    Q_PROPERTY(QString serviceStatus READ serviceStatus NOTIFY pageChanged)
    Q_PROPERTY(RowModel* modelRows READ modelRows CONSTANT)
    Q_PROPERTY(RowModel* railRows READ railRows CONSTANT)
    Q_PROPERTY(RowModel* bestForRows READ bestForRows CONSTANT)

public:
    explicit AssistantSettingsPageState(QObject* parent = nullptr);
    ~AssistantSettingsPageState() override;

    QString section() const { return section_.name(); }
    // A different section closes the details; an unknown name is ignored.
    void setSection(const QString& name);
    QString detailsModel() const { return detailsModel_; }
    QString viewKey() const;
    QString detailsName() const;
    QString detailsDescription() const;
    QString detailsHowTitle() const;
    QString detailsHowText() const;
    QString detailsExpectation() const;
    QString railHeading() const;
    QString useModelLabel() const;
    bool busy() const;
    bool wantsGpt() const;
    QString preference() const;
    QString modelPreference() const;
    bool offlineFallback() const;
    QString modeLine() const;
    QString serviceStatus() const;
    // [recordId = model value] title, subtitle, chip
    RowModel* modelRows() { return &modelRows_; }
    // [recordId] label, value
    RowModel* railRows() { return &railRows_; }
    // [recordId = place] text, icon: what the open model is best for
    RowModel* bestForRows() { return &bestForRows_; }

    Q_INVOKABLE bool railBeside(double width, double textScale) const {
        return assistantsettings::railBeside(width, textScale);
    }
    Q_INVOKABLE void openDetails(const QString& model);
    Q_INVOKABLE void closeDetails();
    Q_INVOKABLE void chooseMode(const QString& value);
    Q_INVOKABLE void setOfflineFallback(bool on);
    // The details rail's filled button: the open model, and Online AI with it.
    Q_INVOKABLE void useOpenModel();
    // The answer to "Clear assistant history?": only a yes while the page shows and no
    // reply is under way clears it.
    Q_INVOKABLE void answerClearHistory(const QVariant& answer);

signals:
    void viewChanged();
    void pageChanged();
    // A transient message for the page's message bar.
    void notice(const QString& text);

protected:
    void recompute(Change::Areas changed) override;

private:
    AssistantState* assistant() const;
    void rebuildRows();

    AssistantSettingsSection section_ = AssistantSettingsSection::models;
    QString detailsModel_;
    RowModel modelRows_;
    RowModel railRows_;
    RowModel bestForRows_;
};
