#pragma once

#include "support/state_seed.h"

// A loaded workspace of jobs and sessions, and the motion setting, read through the decoder.
namespace pages_test {
inline void setWorkspace(PellivaneState& s, const QList<JobItem>& jobs,
                         const QList<ScheduleBlock>& sessions) {
    StateSeed::load(s, {{"jobs", seedRecords(jobs)}, {"sessions", seedRecords(sessions)}});
}
// Loads `jobs` as an edit of the jobs alone: only the jobs area is announced.
inline void editJobs(PellivaneState& s, const QList<JobItem>& jobs) {
    StateSeed::load(s, {{"jobs", seedRecords(jobs)}}, Change::Jobs);
}
inline void setRecords(PellivaneState& s, const QList<JobTemplate>& templates, const QList<TeamSpace>& teams,
                       const QList<LibraryItem>& library, const QList<ContactChannel>& contacts) {
    StateSeed::load(s, {{"templates", seedRecords(templates)},
                        {"teams", seedRecords(teams)},
                        {"libraryItems", seedRecords(library)},
                        {"contacts", seedRecords(contacts)}});
}
inline void setReduceMotion(PellivaneState& s, bool on) { StateSeed::load(s, {{"reduceMotion", on}}); }
}  // namespace pages_test
