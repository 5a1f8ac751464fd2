/*
 * A failed write puts the fields back before listeners are told, then rethrows.
 */
#include "state/state_core.h"

QCoro::Task<void> StateCore::persistOrRollBack(std::function<void()> rollBack, Change::Areas areas) {
    try {
        auto written = persist();
        co_await written;
    } catch (...) {
        rollBack();
        notifyChanged(areas);
        throw;
    }
}
