#include "home/history/history_word_correction_sheet_model.h"

#include "app/localization/venkal_copy.h"
#include "home/history/history_word_correction_planner.h"

#include <array>

namespace venkal {

namespace {

// "Remember" has its own word per language; it is not the catalog's.
constexpr std::array<const char16_t*, 8> kRemember { u"Remember", u"Recordar", u"Merken", u"Mémoriser", u"Memorizar",
    u"记住", u"記憶する", u"기억하기" };

} // namespace

HistoryWordCorrectionSheetModel::HistoryWordCorrectionSheetModel(QString outputText, InterfaceLanguage language,
    Save onSave, std::function<void()> dismiss, LocalizedTextLookup catalog)
    : m_outputText(std::move(outputText))
    , m_language(language)
    , m_onSave(std::move(onSave))
    , m_dismiss(std::move(dismiss))
    , m_catalog(std::move(catalog))
{
}

void HistoryWordCorrectionSheetModel::setObserved(const QString& value)
{
    if (value != m_observed)
        m_message.reset();
    m_observed = value;
}

void HistoryWordCorrectionSheetModel::setPreferred(const QString& value)
{
    if (value != m_preferred)
        m_message.reset();
    m_preferred = value;
}

HistoryWordCorrectionValidation HistoryWordCorrectionSheetModel::validation() const
{
    return HistoryWordCorrectionPlanner::validate(m_outputText, m_observed, m_preferred);
}

std::optional<QString> HistoryWordCorrectionSheetModel::hint() const
{
    if (m_message)
        return m_message;
    const VenkalCopy copy(m_language, m_catalog);
    switch (validation().kind) {
    case HistoryWordCorrectionValidation::Kind::notInText:
        return copy.historyFixWordNotInText();
    case HistoryWordCorrectionValidation::Kind::inadmissible:
        return copy.historyFixWordInadmissible();
    case HistoryWordCorrectionValidation::Kind::ready:
    case HistoryWordCorrectionValidation::Kind::empty:
    case HistoryWordCorrectionValidation::Kind::unchanged:
        break;
    }
    return std::nullopt;
}

bool HistoryWordCorrectionSheetModel::canSave() const
{
    return validation().kind == HistoryWordCorrectionValidation::Kind::ready;
}

QString HistoryWordCorrectionSheetModel::title() const
{
    return VenkalCopy(m_language, m_catalog).historyFixWordTitle();
}

QString HistoryWordCorrectionSheetModel::observedLabel() const
{
    return VenkalCopy(m_language, m_catalog).historyFixWordObservedLabel();
}

QString HistoryWordCorrectionSheetModel::preferredLabel() const
{
    return VenkalCopy(m_language, m_catalog).historyFixWordPreferredLabel();
}

QString HistoryWordCorrectionSheetModel::cancelTitle() const
{
    return VenkalCopy(m_language, m_catalog).text(QStringLiteral("取消"), QStringLiteral("Cancel"));
}

QString HistoryWordCorrectionSheetModel::saveTitle() const
{
    return QString::fromUtf16(kRemember[static_cast<std::size_t>(m_language)]);
}

HistoryWordCorrectionResult HistoryWordCorrectionSheetModel::save()
{
    using Kind = HistoryWordCorrectionResult::Kind;
    // A list without a save handler cannot store anything.
    const HistoryWordCorrectionResult result
        = m_onSave ? m_onSave(m_observed, m_preferred) : HistoryWordCorrectionResult { Kind::failed, {} };
    const VenkalCopy copy(m_language, m_catalog);
    switch (result.kind) {
    case Kind::saved:
        if (m_dismiss)
            m_dismiss();
        break;
    case Kind::invalid:
        m_message = result.validation.kind == HistoryWordCorrectionValidation::Kind::inadmissible
            ? copy.historyFixWordInadmissible()
            : copy.historyFixWordNotInText();
        break;
    case Kind::conflict:
    case Kind::failed:
        m_message = copy.historyFixWordFailed();
        break;
    }
    return result;
}

void HistoryWordCorrectionSheetModel::cancel()
{
    if (m_dismiss)
        m_dismiss();
}

} // namespace venkal
