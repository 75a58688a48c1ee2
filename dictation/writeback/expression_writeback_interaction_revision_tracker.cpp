#include "dictation/writeback/expression_writeback_interaction_revision_tracker.h"

namespace venkal {

quint64 ExpressionWritebackInteractionRevisionTracker::currentRevision() const
{
    const std::lock_guard guard(m_lock);
    return m_revisionStorage;
}

quint64 ExpressionWritebackInteractionRevisionTracker::incrementRevision()
{
    const std::lock_guard guard(m_lock);
    return ++m_revisionStorage;
}

} // namespace venkal
