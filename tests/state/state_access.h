/*
 * Thin static forwarders let a caller run a state's private steps and read or replace its private
 * fields. The struct holds nothing itself, so everything it returns belongs to the state passed
 * in. Accessors that return a non-const reference hand out the live field, and a write through one
 * runs no member function of the state.
 */
#pragma once

// Reaches the private members of the central state from tests, the crash helper and the
// benchmark (each program defines this friend once).

#include "state/app_state.h"

struct PellivaneStateAccess {
    // The task is handed on unawaited, so the caller has to await it before checking what was
    // stored.
    static QCoro::Task<void> persist(PellivaneState& s) { return s.persist(); }
    static boost::json::object snapshot(const PellivaneState& s) { return s.workspaceSnapshot(); }
    static std::string snapshotText(const PellivaneState& s) { return s.workspaceSnapshotText(); }
    static void notifyStorageChanged(PellivaneState& s) { s.notifyStorageChanged(); }
    static void raiseGeneration(PellivaneState& s) { ++s.workspaceGeneration_; }
    static int persistRuns(const PellivaneState& s) { return s.persistQueue_.runsStarted(); }
    // The optional can be empty, so test it before dereferencing.
    static const std::optional<PreferenceStore>& store(const PellivaneState& s) { return s.store_; }
    static QString conversationTitle(const QList<AssistantChatMessage>& m) {
        return PellivaneState::assistantConversationTitle(m);
    }

    // This reference and those below must not outlive the state they come from.
    static bool& localResetPending(PellivaneState& s) { return s.localResetPending_; }
    static QList<JobItem>& jobs(PellivaneState& s) { return s.jobs_; }
    static QList<ScheduleBlock>& sessions(PellivaneState& s) { return s.sessions_; }
    static QList<TeamSpace>& teams(PellivaneState& s) { return s.teams_; }
    static QStringList& readNotificationIds(PellivaneState& s) { return s.readNotificationIds_; }
    // Indexing the returned map with an absent key inserts an empty list into the state itself.
    static QMap<QString, QList<TeamMessage>>& directMessages(PellivaneState& s) { return s.directMessages_; }
    static QList<AssistantChatMessage>& assistantMessages(PellivaneState& s) { return s.assistantMessages_; }
    static QStringList& assistantMemories(PellivaneState& s) { return s.assistantMemories_; }
    static QList<AssistantConversation>& assistantConversations(PellivaneState& s) {
        return s.assistantConversations_;
    }
    static QString& personalCodeToken(PellivaneState& s) { return s.personalCodeToken_; }
    static QString& theme(PellivaneState& s) { return s.theme_; }
    static AccountProfile& profile(PellivaneState& s) { return s.profile_; }
};
