/*
 * Lets a test put a PellivaneState into a chosen condition and then start a single operation on
 * it. Nothing is stored here: calls are passed straight on, and the setters assign fields directly
 * without sending any change notice. The returned tasks work on the given state, so it must
 * outlive them.
 */
#pragma once

// Reaches the central state's private online operations and fields for the service tests.

#include "service/service_connection.h"
#include "state/app_state.h"

struct PellivaneStateAccess {
    // Not a coroutine itself: it moves its arguments on and hands back the state's own task.
    // Leaving out the body passes nullopt, which differs from a JSON null.
    static QCoro::Task<boost::json::object> request(PellivaneState& s, QString path, QString method = "GET",
                                                    std::optional<boost::json::value> body = std::nullopt) {
        return s.collaborationRequest(std::move(path), std::move(method), std::move(body));
    }
    static QCoro::Task<boost::json::object> upload(PellivaneState& s, OrderedTextMap fields, QString file,
                                                   QString fileName, QString path) {
        return s.uploadCollaborationFile(std::move(fields), std::move(file), std::move(fileName),
                                         std::move(path));
    }
    static QCoro::Task<QByteArray> download(PellivaneState& s, QString path) {
        return s.downloadCollaborationFile(std::move(path));
    }
    static QCoro::Task<qint64> downloadTo(PellivaneState& s, QString path, QString destination) {
        return s.downloadCollaborationFileTo(std::move(path), std::move(destination));
    }
    static QCoro::Task<void> registerNetworkProfile(PellivaneState& s) { return s.registerNetworkProfile(); }
    static QCoro::Task<void> setStablePersonalIdentity(PellivaneState& s, QString password) {
        return s.setStablePersonalIdentity(std::move(password));
    }
    static void ensurePersonalCode(PellivaneState& s) { s.ensurePersonalCode(); }
    static QString collaborationToken() { return PellivaneState::collaborationToken(); }
    static QString displayNameFromEmail(const QString& email) {
        return PellivaneState::displayNameFromEmail(email);
    }
    // This returns nothing to wait on; a test that needs the closing to be finished awaits
    // waitForHttpClientsClosed.
    static void closeHttpClients(PellivaneState& s) { s.closeHttpClients(); }
    static QCoro::Task<void> waitForHttpClientsClosed(PellivaneState& s) {
        return s.waitForHttpClientsClosed();
    }
    static int httpClients(const PellivaneState& s) { return s.httpClients(); }
    // Returns a reference into the state's own service, so an assignment changes the live
    // settings.
    static ServiceTimeoutSettings& timeouts(PellivaneState& s) { return s.service().timeouts(); }
    static bool networkProfileRegistered(const PellivaneState& s) { return s.networkProfileRegistered_; }

    static void setAuthenticated(PellivaneState& s, bool value) { s.authenticated_ = value; }
    // The two flags are set independently, so a test can have a reset pending but not yet running.
    static void setResetFlags(PellivaneState& s, bool pending, bool running) {
        s.localResetPending_ = pending;
        s.localResetInProgress_ = running;
    }
    static void setSyncPaused(PellivaneState& s, bool paused) { s.workspaceSyncPaused_ = paused; }
    static void setProfile(PellivaneState& s, QString name, QString email) {
        s.profile_.name = std::move(name);
        s.profile_.email = std::move(email);
    }
    // Leaving out the last argument also clears any previous token set earlier.
    static void setIdentity(PellivaneState& s, QString code, QString token, QString previous = {}) {
        s.personalCode_ = std::move(code);
        s.personalCodeToken_ = std::move(token);
        s.previousPersonalCodeToken_ = std::move(previous);
    }
    // Only the counter moves; the workspace's contents stay as they were.
    static void raiseGeneration(PellivaneState& s) { ++s.workspaceGeneration_; }
};
