#pragma once

// The file chooser for team documents: the platform's own dialog where it has one, Qt
// Quick's dialog elsewhere.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QQmlEngine;
class QWindow;

namespace host {

inline constexpr int maxTeamFiles = 500;

// What the chooser gave: the chosen paths in the dialog's order, or an error sentence and no
// paths at all. A cancelled dialog has neither.
struct TeamFileChoice {
    QStringList paths;
    QString error;
};

// Checks the dialog's chosen items: at most 500, each an existing file on the file system.
// Any failure discards every path.
TeamFileChoice teamFileChoiceFromUrls(const QList<QUrl>& urls);

// One open chooser. `done` runs once, from the event loop, when the user closes it; deleting
// the object first closes the dialog and `done` never runs.
class TeamFilesDialog : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void(const TeamFileChoice&)>;

    ~TeamFilesDialog() override;

    // The dialog item, for driving the chooser from tests; null when it could not be made.
    QObject* dialog() const { return dialog_; }

private:
    friend TeamFilesDialog* ShowTeamFilesDialog(QQmlEngine*, QWindow*, bool, TeamFilesDialog::Done);
    TeamFilesDialog(Done done) : done_(std::move(done)) {}
    void finish(const TeamFileChoice& choice);

private slots:
    void onAccepted();
    void onRejected();

private:
    QPointer<QObject> dialog_;
    Done done_;
};

// Opens a modal chooser titled "Choose team documents" over `owner` (or without an owner
// when it is null), allowing several files only when `allowMultiple`. The caller owns the
// returned object.
TeamFilesDialog* ShowTeamFilesDialog(QQmlEngine* engine, QWindow* owner, bool allowMultiple,
                                     TeamFilesDialog::Done done);

}  // namespace host
