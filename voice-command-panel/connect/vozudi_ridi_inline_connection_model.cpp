#include "voice-command-panel/connect/vozudi_ridi_inline_connection_model.h"

#include <QPointer>
#include <QSet>

#include <utility>

namespace venkal {

VozudiRidiInlineConnectionModel::VozudiRidiInlineConnectionModel(const QList<Option>& options, QObject* parent)
    : QObject(parent)
{
    QSet<QString> seen;
    for (const Option& option : options) {
        const QString id = option.id();
        if (seen.contains(id))
            continue;
        seen.insert(id);
        m_options.append(option);
    }
    if (m_options.size() == 1)
        m_selectedOptionID = m_options.first().id();
}

std::optional<VozudiRidiInlineConnectionModel::Option> VozudiRidiInlineConnectionModel::selectedOption() const
{
    if (!m_selectedOptionID)
        return std::nullopt;
    for (const Option& option : m_options) {
        if (option.id() == *m_selectedOptionID)
            return option;
    }
    return std::nullopt;
}

void VozudiRidiInlineConnectionModel::select(const QString& optionID)
{
    if (isBusy() || m_phase == Phase::cancelled || m_phase == Phase::completed)
        return;
    const bool offered = std::any_of(m_options.begin(), m_options.end(), [&](const Option& option) { return option.id() == optionID; });
    if (!offered || m_selectedOptionID == optionID)
        return;
    m_selectedOptionID = optionID;
    m_savedOptionID.reset();
    emit selectedOptionIDChanged();
    setPhase(Phase::idle);
}

void VozudiRidiInlineConnectionModel::cancel()
{
    m_generation = QUuid::createUuid();
    if (m_operation)
        m_operation->cancel();
    setPhase(Phase::cancelled);
}

QCoro::Task<void> VozudiRidiInlineConnectionModel::connect(bool hasChanges, IsCurrent isCurrent, Save save, Refresh refresh)
{
    const std::optional<Option> option = selectedOption();
    if (isBusy() || m_phase == Phase::completed || m_phase == Phase::cancelled || !option || !isCurrent || !isCurrent())
        return []() -> QCoro::Task<void> { co_return; }();
    const bool needsSave = !m_savedOptionID || *m_savedOptionID != option->id() || hasChanges;
    // Observers see the busy phase before anything is awaited.
    setPhase(needsSave ? Phase::connecting : Phase::checking);
    m_operation = CancellationToken();
    return attempt(QPointer(this), m_generation, *m_operation, needsSave, *option, std::move(isCurrent), std::move(save),
        std::move(refresh));
}

QCoro::Task<void> VozudiRidiInlineConnectionModel::attempt(QPointer<VozudiRidiInlineConnectionModel> model, QUuid snapshot,
    CancellationToken operation, bool needsSave, Option option, IsCurrent isCurrent, Save save, Refresh refresh)
{
    const auto sameGeneration = [&] { return model && model->m_generation == snapshot; };
    const auto stillValid = [&] { return !operation.isCancelled() && sameGeneration() && isCurrent(); };
    // An attempt found stale ends the model only while nothing newer replaced it.
    const auto endStale = [&] {
        if (sameGeneration())
            model->setPhase(Phase::cancelled);
    };
    if (!model)
        co_return;
    if (needsSave) {
        bool saved = false;
        if (save) {
            auto saving = save(option);
            saved = co_await std::move(saving);
        }
        if (!stillValid()) {
            endStale();
            co_return;
        }
        if (!saved) {
            model->setPhase(Phase::failed);
            co_return;
        }
        model->m_savedOptionID = option.id();
    }
    if (!stillValid()) {
        endStale();
        co_return;
    }
    model->setPhase(Phase::checking);
    bool usable = false;
    if (refresh) {
        auto refreshing = refresh();
        usable = co_await std::move(refreshing);
    }
    if (usable) {
        // The check's own success is not asked whether the request is still current.
        if (!operation.isCancelled() && sameGeneration())
            model->setPhase(Phase::completed);
        co_return;
    }
    if (stillValid())
        model->setPhase(Phase::failed);
    else
        endStale();
}

void VozudiRidiInlineConnectionModel::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

} // namespace venkal

#include "moc_vozudi_ridi_inline_connection_model.cpp"
