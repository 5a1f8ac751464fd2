#pragma once

// The job that the workspace benchmarks repeat: a realistic size, with a template answer and
// an audit entry, so encode and decode work on what real workspaces hold. Due dates repeat
// every 90 days and one job in three is archived, chosen so that every due day (today's
// too) has open jobs. Its origin is the person's own, so the Jobs page's first tab lists it.

#include "records/models.h"

#include <boost/json.hpp>

#include <chrono>

inline JobItem benchmarkJob(int i, const RecordTime& base) {
    JobItem job;
    job.id = QStringLiteral("job-%1").arg(1700000000000000LL + i);
    job.title = QStringLiteral("Quarterly fire door inspection, block %1").arg(i);
    job.description = QStringLiteral(
        "Check closers, seals, signage and hold-open devices on every floor; "
        "record defects with photographs and agree a remedial plan with the "
        "site manager before the end of the visit.");
    job.status = i % 3 == 1 ? QStringLiteral("archived") : QStringLiteral("ready");
    job.origin = QStringLiteral("self");
    job.dueDate = base + std::chrono::hours(24 * (i % 90));
    job.createdAt = base;
    job.updatedAt = base + std::chrono::minutes(i);
    job.templateIds = {QStringLiteral("template-risk")};
    job.values["template-risk"] =
        boost::json::object{{"scope", "Doors on levels 1 to 4"}, {"overall-risk", "Moderate"}};
    JobAuditEntry audit;
    audit.id = QStringLiteral("audit-%1").arg(i);
    audit.action = QStringLiteral("created");
    audit.actorName = QStringLiteral("Ana Ruiz");
    audit.createdAt = base;
    job.auditTrail = {audit};
    return job;
}

// The sizes the workspace benchmarks run at.
inline constexpr int kBenchSizes[] = {10000, 100000};
