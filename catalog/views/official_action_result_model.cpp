#include "catalog/views/official_action_result_model.h"

#include "app/localization/venkal_copy.h"

#include <QPointer>

namespace venkal {

OfficialActionResultModel::OfficialActionResultModel(
    OfficialStructuredResult result, InterfaceLanguage language, CopyHandler onCopy, QObject* parent)
    : QObject(parent)
    , m_result(std::move(result))
    , m_language(language)
    , m_onCopy(std::move(onCopy))
{
}

QList<OfficialActionResultLayout::Row> OfficialActionResultModel::rows() const
{
    return OfficialActionResultLayout::rows(m_result, m_language);
}

QString OfficialActionResultModel::copyTitle() const
{
    return VenkalCopy(m_language).text(QStringLiteral("复制"), QStringLiteral("Copy"));
}

std::optional<QString> OfficialActionResultModel::receipt() const
{
    if (!m_copyState)
        return std::nullopt;
    const VenkalCopy copy(m_language);
    return *m_copyState ? copy.text(QStringLiteral("已复制"), QStringLiteral("Copied"))
                        : copy.text(QStringLiteral("复制失败，请重试。"), QStringLiteral("Couldn't copy the result. Please try again."));
}

void OfficialActionResultModel::copy()
{
    if (m_copying)
        return;
    m_copying = true;
    m_copyState.reset();
    emit changed();
    QPointer<OfficialActionResultModel> self(this);
    const auto done = [self](bool copied) {
        if (!self || !self->m_copying)
            return;
        self->m_copyState = copied;
        self->m_copying = false;
        emit self->changed();
    };
    if (!m_onCopy) {
        done(false);
        return;
    }
    m_onCopy(copyText(), done);
}

} // namespace venkal

#include "moc_official_action_result_model.cpp"
