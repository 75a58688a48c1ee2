#include "insertion/selection/selected_text_reader.h"

#include "platform/system/environment.h"

#include <QUuid>

#include <cstdio>

namespace venkal {

void SelectedTextReader::logSelfSelection(const std::function<QString()>& message)
{
    if (Environment::value(QStringLiteral("VENKAL_INTERNAL_TEST_MODE")) != QStringLiteral("1"))
        return;
    const QByteArray line = QStringLiteral("[venkal.selection] %1\n").arg(message()).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

QString SelectedTextReader::makeSelectionSentinel()
{
    return QStringLiteral("VENKAL_SELECTION_SENTINEL_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QString> SelectedTextReader::normalizedClipboardSelection(const std::optional<QString>& text, const QString& sentinel)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty() || trimmed == sentinel)
        return std::nullopt;
    return trimmed;
}

}  // namespace venkal
