// The central state's operations that the shell calls.

#include "state/app_state.h"

#include <exception>

void PellivaneState::setAssistantPageVisible(bool visible) {
    assistantPageVisible_ = visible;
    if (visible && assistantRepliedWhileAway_) {
        assistantRepliedWhileAway_ = false;
        notifyChanged(Change::Assistant);
    }
}

QCoro::Task<void> PellivaneState::retryLocalReset() {
    try {
        co_await resetLocalAccountData();
    } catch (const std::exception&) {
        // The reset sets the storage notice and keeps itself pending; the screen shows that.
    }
}
