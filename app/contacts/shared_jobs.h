#pragma once

// Jobs handed to a contact. The service keeps one shared job between a sender and a
// recipient; each side keeps its own copy in the job list ("sent" on the sender's side,
// "received" on the recipient's), and every sync brings both copies in line with the
// service. The personal token that authenticates the writes stays on this device: every job
// sent to the service carries no token.

#include "records/job_records.h"
#include "records/library_records.h"
#include "service/service_list_follower.h"
#include "state/state_core.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class SharedJobs {
public:
    explicit SharedJobs(StateCore& core) : core_(core) {}

    struct Offer {
        QString title;
        QString description;
        QString documentText;
        std::optional<RecordTime> dueDate;
        std::optional<double> price;
        QString priority = QStringLiteral("normal");
        QList<QString> templateIds;
        QList<JobTemplate> templateSnapshots;
    };
    // Hands a new job to a contact; once the service has it, it is first in the job list.
    QCoro::Task<void> sendContactJob(ContactChannel contact, Offer offer);
    // Replaces the local copies of shared jobs by the service's. A received job saved here
    // after the service's copy (its push did not arrive) keeps the local copy and is pushed
    // again.
    QCoro::Task<void> syncSharedJobs();
    QCoro::Task<void> answerSharedJob(JobItem job, bool accept);
    // Sends a saved received job back to the service.
    QCoro::Task<void> saveSharedJobRemote(JobItem job);

private:
    PellivaneState& state();

    StateCore& core_;
    // The service's shared jobs as last read, kept current from what changed since.
    ServiceListFollower fetched_{QStringLiteral("jobs"), ServiceListFollower::Order::SavedFirst};
    QString fetchedPath_;
};
