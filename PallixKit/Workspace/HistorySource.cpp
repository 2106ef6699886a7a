/*
 * By default history never loads slowly, and speeding up does nothing.
 */
#include "Workspace/HistorySource.h"

namespace pallix {

QCoro::Task<bool> HistorySource::historyLoadsSlowly()
{
    co_return false;
}

QCoro::Task<void> HistorySource::speedUpHistory()
{
    co_return;
}

}  // namespace pallix
