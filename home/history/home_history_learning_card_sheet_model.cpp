#include "home/history/home_history_learning_card_sheet_model.h"

#include "app/localization/venkal_copy.h"

#include <QPointer>

namespace venkal {

namespace {

QString cardFormatCode(HistoryLearningCardCase cardCase)
{
    switch (cardCase) {
    case HistoryLearningCardCase::legacy: return QStringLiteral("legacy_v1");
    case HistoryLearningCardCase::compact: return QStringLiteral("compact_v1");
    case HistoryLearningCardCase::selective: return QStringLiteral("selective_v2");
    case HistoryLearningCardCase::contrastive: return QStringLiteral("contrastive_v3");
    }
    return {};
}

} // namespace

HomeHistoryLearningCardSheetModel::HomeHistoryLearningCardSheetModel(ExpressionHistoryEntry entry,
    InterfaceLanguage language, qreal maximumHeight, Reading onReading, const HistoryLearningCardViews* views,
    LocalizedTextLookup catalog, QObject* parent)
    : QObject(parent)
    , m_entry(std::move(entry))
    , m_language(language)
    , m_maximumHeight(maximumHeight)
    , m_onReading(std::move(onReading))
    , m_views(views)
    , m_catalog(std::move(catalog))
{
    if (m_views) {
        m_outcome = m_views->outcomeDetails(m_entry);
        m_context = m_views->learningCardContext(m_entry);
    }
}

bool HomeHistoryLearningCardSheetModel::usesReadingLayout() const
{
    return m_outcome && venkal::usesReadingLayout(m_outcome->cardFormat);
}

QString HomeHistoryLearningCardSheetModel::readingCopyCode() const
{
    return m_outcome && m_outcome->explanationLanguageCode ? *m_outcome->explanationLanguageCode
                                                           : historyLanguageCode(m_language);
}

QString HomeHistoryLearningCardSheetModel::title() const
{
    if (usesReadingLayout() && m_views)
        return m_views->selectiveCopyText(readingCopyCode(), HistoryLearningCardViews::learningTipKey);
    return VenkalCopy(m_language, m_catalog).text(QStringLiteral("学习卡片"), QStringLiteral("Learning card"));
}

QString HomeHistoryLearningCardSheetModel::closeLabel() const
{
    if (usesReadingLayout() && m_views)
        return m_views->selectiveCopyText(readingCopyCode(), HistoryLearningCardViews::closeLearningTipKey);
    return VenkalCopy(m_language, m_catalog).text(QStringLiteral("关闭学习提示"), QStringLiteral("Close learning tip"));
}

QString HomeHistoryLearningCardSheetModel::footerCopyLanguageCode() const
{
    return m_context && m_context->sourceLanguageCode ? *m_context->sourceLanguageCode : historyLanguageCode(m_language);
}

QStringList HomeHistoryLearningCardSheetModel::footerHighlights() const
{
    if (m_outcome && m_outcome->card && m_outcome->card->cardCase == HistoryLearningCardCase::contrastive)
        return m_outcome->card->contrastiveSources;
    return {};
}

void HomeHistoryLearningCardSheetModel::setShowsOriginal(bool value)
{
    if (m_showsOriginal == value)
        return;
    m_showsOriginal = value;
    emit stateChanged();
}

void HomeHistoryLearningCardSheetModel::setSelectedPoint(std::optional<int> value)
{
    if (m_selectedPoint == value)
        return;
    m_selectedPoint = value;
    emit stateChanged();
}

void HomeHistoryLearningCardSheetModel::selectFooterHighlight(int index)
{
    setSelectedPoint(index);
    reportReading(DiscoverAnalytics::LearningCardAction::anchorSelected,
        DiscoverAnalytics::LearningCardAnchorSource::original);
}

void HomeHistoryLearningCardSheetModel::reportReading(
    DiscoverAnalytics::LearningCardAction action, std::optional<DiscoverAnalytics::LearningCardAnchorSource> anchorSource)
{
    if (!m_outcome || !m_outcome->card)
        return;
    const bool isAnchor = action == DiscoverAnalytics::LearningCardAction::anchorSelected;
    bool reports = true;
    if (isAnchor) {
        reports = !m_readingLog.anchoredCards.contains(m_entry.id);
        m_readingLog.anchoredCards.insert(m_entry.id);
    }
    if (!reports || !m_onReading)
        return;
    QVariantMap parameters;
    parameters.insert(QStringLiteral("action"), rawValue(action));
    parameters.insert(QStringLiteral("item_count"), m_outcome->card->itemCount);
    if (m_outcome->companionDeliveryID)
        parameters.insert(QStringLiteral("companion_delivery_id"), *m_outcome->companionDeliveryID);
    parameters.insert(QStringLiteral("surface"),
        m_readingLog.surface == DiscoverAnalytics::LearningCardSurface::history ? QStringLiteral("history")
                                                                                 : QStringLiteral("hud"));
    parameters.insert(QStringLiteral("card_format"), cardFormatCode(m_outcome->card->cardCase));
    if (isAnchor && anchorSource)
        parameters.insert(QStringLiteral("anchor_source"), rawValue(*anchorSource));
    m_onReading(QString::fromLatin1(readingEvent), parameters);
}

HistoryLearningCardBindings HomeHistoryLearningCardSheetModel::bindings()
{
    QPointer<HomeHistoryLearningCardSheetModel> self(this);
    HistoryLearningCardBindings bindings;
    bindings.showsOriginal = [self] { return self && self->showsOriginal(); };
    bindings.setShowsOriginal = [self](bool value) {
        if (self)
            self->setShowsOriginal(value);
    };
    bindings.selectedPoint = [self] { return self ? self->selectedPoint() : std::nullopt; };
    bindings.setSelectedPoint = [self](std::optional<int> value) {
        if (self)
            self->setSelectedPoint(value);
    };
    bindings.report = [self](DiscoverAnalytics::LearningCardAction action,
                          std::optional<DiscoverAnalytics::LearningCardAnchorSource> source) {
        if (self)
            self->reportReading(action, source);
    };
    return bindings;
}

} // namespace venkal

#include "moc_home_history_learning_card_sheet_model.cpp"
