#pragma once

#include "state/app_state.h"

// Fills the central state's workspace directly, as a loaded workspace would be.
struct PellivaneStateAccess {
    static void setWorkspace(PellivaneState& s, QList<JobItem> jobs, QList<ScheduleBlock> sessions) {
        s.jobs_ = std::move(jobs);
        s.sessions_ = std::move(sessions);
        s.notifyChanged(Change::All);
    }
    static void setReduceMotion(PellivaneState& s, bool on) { s.reduceMotion_ = on; }
    static void signIn(PellivaneState& s) {
        s.authenticated_ = true;
        s.notifyChanged(Change::Account);
    }
    // The jobs themselves, for a test that edits one in place and announces it.
    static QList<JobItem>& jobs(PellivaneState& s) { return s.jobs_; }
};
