#include "voice-command-panel/cards/voice_command_app_picker.h"

#include "voice-command-flow/copy/voice_command_preview_copy.h"

#include <algorithm>

Q_LOGGING_CATEGORY(lcAppMenu, "venkal.voiceCommandPanel")

namespace venkal {

namespace VoiceCommandAppPicker {

bool sameApplication(const VoiceCommandAppCandidate& left, const VoiceCommandAppCandidate& right)
{
    return left.connectorID == right.connectorID && left.connectorInstanceID == right.connectorInstanceID;
}

namespace {

QList<VoiceCommandAppCandidate> otherApps(
    const std::optional<VoiceCommandAppCandidate>& selected, const QList<VoiceCommandAppCandidate>& alternatives)
{
    QList<VoiceCommandAppCandidate> choices;
    for (const VoiceCommandAppCandidate& candidate : alternatives) {
        if (selected && sameApplication(candidate, *selected))
            continue;
        if (std::none_of(choices.cbegin(), choices.cend(), [&](const VoiceCommandAppCandidate& kept) { return sameApplication(kept, candidate); }))
            choices.append(candidate);
    }
    return choices;
}

} // namespace

QList<VoiceCommandAppCandidate> targets(const VoiceCommandAppCandidate& of, const std::optional<VoiceCommandAppCandidate>& selected,
    const QList<VoiceCommandAppCandidate>& alternatives)
{
    QList<VoiceCommandAppCandidate> all;
    if (selected)
        all.append(*selected);
    all.append(alternatives);
    QList<VoiceCommandAppCandidate> kept;
    QStringList ids;
    for (const VoiceCommandAppCandidate& candidate : all) {
        if (!sameApplication(candidate, of) || ids.contains(candidate.id()))
            continue;
        ids.append(candidate.id());
        kept.append(candidate);
    }
    return kept;
}

std::optional<Menu> menu(const std::optional<VoiceCommandAppCandidate>& selected, const QList<VoiceCommandAppCandidate>& alternatives,
    const QString& label, bool isExpanded, const std::optional<VoiceCommandAppCandidate>& choosingTargetsFor,
    InterfaceLanguage language)
{
    const QList<VoiceCommandAppCandidate> apps = otherApps(selected, alternatives);
    if (!isExpanded || apps.isEmpty())
        return std::nullopt;
    Menu shown;
    const QList<VoiceCommandAppCandidate> listed
        = choosingTargetsFor ? targets(*choosingTargetsFor, selected, alternatives) : QList<VoiceCommandAppCandidate> {};
    shown.targetMode = !listed.isEmpty();
    if (shown.targetMode) {
        shown.rows = listed;
        shown.header = VoiceCommandPreviewCopy::text(choosingTargetsFor->connectorID == QLatin1String("apple_mail")
                ? VoiceCommandPreviewCopy::Key::selectMailAccount
                : VoiceCommandPreviewCopy::Key::selectTarget,
            language);
        shown.identity = choosingTargetsFor->id();
    } else {
        if (selected)
            shown.rows.append(*selected);
        shown.rows.append(apps);
        shown.header = label;
        shown.identity = QStringLiteral("apps");
    }
    if (selected)
        shown.selectedID = selected->id();
    return shown;
}

Pick pick(const VoiceCommandAppCandidate& chosen, bool targetMode, const std::optional<VoiceCommandAppCandidate>& selected,
    const QList<VoiceCommandAppCandidate>& alternatives)
{
    const bool isSelected = selected && selected->id() == chosen.id();
    if (!targetMode && !isSelected && targets(chosen, selected, alternatives).size() >= 2)
        return Pick::showTargets;
    return isSelected ? Pick::dismiss : Pick::dismissAndSelect;
}

} // namespace VoiceCommandAppPicker

namespace VoiceCommandAppMenuKeys {

Result handle(int key, Qt::KeyboardModifiers modifiers, int focus, int count)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return { false, Action::none, focus };
    const auto moved = [&](int delta, bool wraps) -> Result {
        if (count <= 0)
            return { true, Action::none, focus };
        const int next = wraps ? (focus + delta + count) % count : std::clamp(focus + delta, 0, count - 1);
        return { true, Action::move, next };
    };
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: return { true, Action::choose, focus };
    case Qt::Key_Down: return moved(+1, false);
    case Qt::Key_Up: return moved(-1, false);
    case Qt::Key_Tab: return moved((modifiers & Qt::ShiftModifier) ? -1 : +1, true);
    // Shift-Tab arrives as its own key.
    case Qt::Key_Backtab: return moved(-1, true);
    case Qt::Key_Escape: return { true, Action::dismiss, focus };
    default: return { false, Action::none, focus };
    }
}

int initialFocus(const QStringList& ids, const std::optional<QString>& selectedID)
{
    if (ids.isEmpty())
        return -1;
    const qsizetype selected = selectedID ? ids.indexOf(*selectedID) : -1;
    return selected >= 0 ? int(selected) : 0;
}

} // namespace VoiceCommandAppMenuKeys

} // namespace venkal
