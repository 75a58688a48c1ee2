#include "insertion/writer/typing_runs.h"

namespace venkal {

TypingRuns& TypingRuns::instance()
{
    static TypingRuns* runs = new TypingRuns;
    return *runs;
}

std::shared_ptr<TypingRun> TypingRuns::begin(qsizetype totalUnits)
{
    m_current = std::make_shared<TypingRun>(totalUnits);
    emit runStarted();
    return m_current;
}

void TypingRuns::end(const std::shared_ptr<TypingRun>& run)
{
    if (!run || m_current != run)
        return;
    m_current.reset();
    emit runEnded();
}

bool TypingRuns::stopCurrent()
{
    if (!m_current)
        return false;
    m_current->requestStop();
    return true;
}

} // namespace venkal

#include "moc_typing_runs.cpp"
