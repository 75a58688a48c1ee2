#pragma once

#include "app/workflows/vozudi_ridi_connection_settings_focus.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace venkal {

// The state behind a connect card: the choices of one recovery request (equal choices merged),
// the one chosen, and where the one connection attempt stands. What saving and checking mean is
// the card's: the model only orders them, one attempt at a time, and drops whatever arrives for
// an attempt that was cancelled, replaced or whose request stopped being current. A stale attempt
// ends `cancelled`, never `failed`. GUI thread.
class VozudiRidiInlineConnectionModel final : public QObject {
    Q_OBJECT
public:
    using Option = VozudiRidiConnectionSettingsFocus::Option;
    enum class Phase { idle, connecting, checking, failed, completed, cancelled };
    // Saves or authorizes the chosen connection; true when saved.
    using Save = std::function<QCoro::Task<bool>(Option option)>;
    // Checks the destination again; false when it is still not usable.
    using Refresh = std::function<QCoro::Task<bool>()>;
    using IsCurrent = std::function<bool()>;

    // A single choice is chosen at once; among several, none is.
    explicit VozudiRidiInlineConnectionModel(const QList<Option>& options, QObject* parent = nullptr);

    const QList<Option>& options() const { return m_options; }
    const std::optional<QString>& selectedOptionID() const { return m_selectedOptionID; }
    std::optional<Option> selectedOption() const;
    Phase phase() const { return m_phase; }
    bool isBusy() const { return m_phase == Phase::connecting || m_phase == Phase::checking; }

    // Refused while busy, once completed or cancelled, and for an id no choice has.
    void select(const QString& optionID);
    // Whatever runs is dropped; the model stays cancelled.
    void cancel();
    // One attempt: a save when the chosen choice was not saved here yet or `hasChanges`, then the
    // check. Nothing while busy, completed or cancelled, with nothing chosen or a stale request.
    // The busy phase is set before this returns; the task ends with the attempt.
    QCoro::Task<void> connect(bool hasChanges, IsCurrent isCurrent, Save save, Refresh refresh);

signals:
    void selectedOptionIDChanged();
    void phaseChanged();

private:
    void setPhase(Phase phase);
    static QCoro::Task<void> attempt(QPointer<VozudiRidiInlineConnectionModel> model, QUuid snapshot,
        CancellationToken operation, bool needsSave, Option option, IsCurrent isCurrent, Save save, Refresh refresh);

    QList<Option> m_options;
    std::optional<QString> m_selectedOptionID;
    Phase m_phase = Phase::idle;
    std::optional<CancellationToken> m_operation;
    std::optional<QString> m_savedOptionID;
    QUuid m_generation = QUuid::createUuid();
};

} // namespace venkal
