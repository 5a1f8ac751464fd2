#pragma once

// How one screen asks for another: typed signals, one per kind of request, on a singleton
// of the QML engine. The main window switches pages on `openPage`; the subsystems that own
// a dialog or viewer open it on their own signal (the job details on `openJob`, the session
// editor on `openSession` ...). A request without a listener yet does nothing.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "shell/workspace_pages.h"

class WorkspaceIntents : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The instance of the engine that runs `object`, or none outside an engine.
    static WorkspaceIntents* of(const QObject* object);

    // Runs `step` after `milliseconds` (at once for 0) while `context`, an item of the main
    // window, is still on screen; a step whose window has gone does nothing.
    static void after(QObject* context, int milliseconds, std::function<void()> step);

signals:
    void openPage(WorkspacePage::Page page);
    void openJob(const QString& jobId);
    void editJob(const QString& jobId);
    // A new job, with the template `templateId` ticked when one is given.
    void createJob(const QString& templateId = QString());
    void openSession(const QString& sessionId);
    // A new session on today's date.
    void addSession();
    void openTemplate(const QString& templateId);
    void createTemplate();
    // Selects the team and shows the Teams page.
    void openTeam(const QString& teamId);
    void openConversation(const QString& contactId);
    // A person's profile, by the e-mail address that identifies them across contacts and teams.
    void openContact(const QString& email);
    // A Library file (`teamId` empty) or a team's file.
    void openFile(const QString& fileId, const QString& teamId);
};
