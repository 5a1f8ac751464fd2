// The writes of form templates: every writer (the designer, the Templates page, the
// assistant) stores templates, categories and favourites through these.

#include "jobs/jobs_state.h"

#include "state/app_state.h"
#include "state/undo_controller.h"
#include "templates/template_rules.h"

#include <QPointer>

namespace {

// Settles `result` with the outcome of one workspace write, so that any number of callers
// can wait for it while nobody is left with an unhandled failure.
QCoro::Task<void> settle(QCoro::Task<void> write, std::shared_ptr<PendingResult<void>> result) {
    // Both outcomes end in the shared result and nothing is rethrown, so the task can be started
    // without anyone awaiting it.
    try {
        co_await std::move(write);
        result->setValue();
    } catch (...) {
        result->setException(std::current_exception());
    }
}

}  // namespace

void JobsState::saveTemplate(const JobTemplate& given) {
    JobTemplate stored = given.withStableIds();

    // The iterator points into templates_ and is used until the new list is assigned, so
    // templates_ must not change in between.
    const auto existing = std::find_if(templates_.cbegin(), templates_.cend(),
                                       [&](const JobTemplate& t) { return t.id == stored.id; });
    if (existing != templates_.cend() && existing->name != stored.name) {
        // The undo runs later, when the iterator is no longer valid, so it captures copies of the
        // id and the old name.
        const QString id = stored.id;
        const QString oldName = existing->name;
        // The undo reads the list as it is when it runs: only the name goes back.
        core_.undo().offer(QStringLiteral("Template renamed"), [this, id, oldName]() -> QCoro::Task<void> {
            QList<JobTemplate> next = templates_;
            for (JobTemplate& t : next)
                if (t.id == id) t.name = oldName;
            templates_ = std::move(next);
            auto written = core_.persist();
            co_await written;
            core_.notifyChanged(Change::Templates);
        });
    }

    stored.category = storedTemplateCategory(stored.category);
    // Only the category list is compared without case. With "Electrical" listed, a template saved
    // as "electrical" adds no category and keeps its own spelling.
    if (!containsCategoryIgnoringCase(templateCategories_, stored.category)) {
        QStringList categories = templateCategories_;
        categories.append(stored.category);
        templateCategories_ = std::move(categories);
    }

    QList<JobTemplate> next;
    if (existing != templates_.cend()) {
        next = templates_;
        // A known template keeps its place in the list; a new one goes to the front.
        next[existing - templates_.cbegin()] = stored;
    } else {
        next.reserve(templates_.size() + 1);
        next << stored << templates_;
    }
    templates_ = std::move(next);

    auto result = std::make_shared<PendingResult<void>>();
    // Must be set before this method returns, because saveTemplateAndWait() picks it up right
    // after the call.
    templateSaveResult_ = result;
    QCoro::connect(settle(core_.persist(), result), core_.context(), [] {});
    // Listeners hear of the change without waiting for the write; its outcome reaches only those
    // who await the result.
    core_.notifyChanged(Change::Templates);
}

QCoro::Task<void> JobsState::saveTemplateAndWait(JobTemplate given) {
    // Comes first, so an exception here leaves the templates as they were.
    core_.state().checkEditorStorage();
    saveTemplate(given);
    // Takes its own share of the result, as another save during the wait replaces the member.
    auto result = templateSaveResult_;
    co_await awaitResult(result);
}

// True means the name was accepted into the list in memory; the write may still be running.
bool JobsState::addTemplateCategory(const QString& name) {
    const QString trimmed = name.trimmed();
    if (!templateCategoryAcceptable(templateCategories_, trimmed)) return false;
    QStringList categories = templateCategories_;
    categories.append(trimmed);
    templateCategories_ = std::move(categories);
    auto result = std::make_shared<PendingResult<void>>();
    QCoro::connect(settle(core_.persist(), result), core_.context(), [] {});
    core_.notifyChanged(Change::Templates);
    return true;
}

// The id is taken by value because the coroutine can outlive the caller's string. An unknown id
// changes and writes nothing.
QCoro::Task<void> JobsState::toggleTemplateFavourite(QString id) {
    const bool known =
        std::any_of(templates_.cbegin(), templates_.cend(), [&](const JobTemplate& t) { return t.id == id; });
    if (!known) co_return;
    if (templateFavouriteIds_.contains(id))
        templateFavouriteIds_.removeAll(id);
    else
        templateFavouriteIds_.append(id);
    core_.notifyChanged(Change::Templates);
    // The view is told before this write, and a failed write reaches whoever awaits the task.
    auto written = core_.persist();
    co_await written;
}
