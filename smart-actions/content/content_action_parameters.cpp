#include "smart-actions/content/content_action_parameters.h"

#include "catalog/official_parameter_labels.h"

namespace venkal {

std::vector<ContentActionParameterKind> parameterKinds(ContentActionKind kind)
{
    using K = ContentActionParameterKind;
    switch (kind) {
    case ContentActionKind::translate:
        return { K::targetLanguage, K::register_ };
    case ContentActionKind::summarize:
        return { K::outputLanguage, K::format, K::detail };
    case ContentActionKind::explain:
        return { K::outputLanguage, K::depth };
    case ContentActionKind::rewrite:
        return { K::outputLanguage, K::mode, K::tone };
    default:
        return {};
    }
}

bool isMenuParameter(ContentActionParameterKind kind)
{
    return !parameterKey(kind).isEmpty();
}

QString parameterKey(ContentActionParameterKind kind)
{
    switch (kind) {
    case ContentActionParameterKind::format:
        return QStringLiteral("format");
    case ContentActionParameterKind::detail:
        return QStringLiteral("detail");
    case ContentActionParameterKind::depth:
        return QStringLiteral("depth");
    case ContentActionParameterKind::mode:
        return QStringLiteral("mode");
    case ContentActionParameterKind::tone:
        return QStringLiteral("tone");
    default:
        return QString();
    }
}

namespace {

template <class E> QStringList rawValues()
{
    QStringList values;
    for (const E value : allCases<E>())
        values.append(rawValue(value));
    return values;
}

} // namespace

QStringList menuOptions(ContentActionParameterKind kind)
{
    switch (kind) {
    case ContentActionParameterKind::format:
        return rawValues<SummaryFormat>();
    case ContentActionParameterKind::detail:
        return rawValues<SummaryDetail>();
    case ContentActionParameterKind::depth:
        return rawValues<ExplanationDepth>();
    case ContentActionParameterKind::mode:
        return rawValues<RewriteMode>();
    case ContentActionParameterKind::tone:
        return rawValues<RewriteTone>();
    default:
        return {};
    }
}

QString title(ContentActionRegister value, InterfaceLanguage language)
{
    switch (value) {
    case ContentActionRegister::formal:
        return interface_language::localized(language, QStringLiteral("正式"), QStringLiteral("Formal"));
    case ContentActionRegister::neutral:
        return OfficialParameterLabels::valueLabel(QStringLiteral("preserve"), QString(), language);
    case ContentActionRegister::casual:
        return interface_language::localized(language, QStringLiteral("口语"), QStringLiteral("Casual"));
    }
    return QString();
}

QString title(ExpressionOutputLength value, InterfaceLanguage language)
{
    switch (value) {
    case ExpressionOutputLength::concise:
        return interface_language::localized(language, QStringLiteral("短句"), QStringLiteral("Concise"));
    case ExpressionOutputLength::balanced:
        return interface_language::localized(language, QStringLiteral("平衡"), QStringLiteral("Balanced"));
    case ExpressionOutputLength::detailed:
        return interface_language::localized(language, QStringLiteral("展开"), QStringLiteral("Detailed"));
    }
    return QString();
}

namespace {

template <class E> QString optionOr(const std::optional<E>& field)
{
    return rawValue(field.value_or(static_cast<E>(0)));
}

template <class E> void setOption(std::optional<E>& field, const QString& option)
{
    if (const std::optional<E> value = fromRawValue<E>(option))
        field = value;
}

} // namespace

QString ContentActionParameterValues::selectedOption(const QString& key) const
{
    if (key == u"format")
        return optionOr(format);
    if (key == u"detail")
        return optionOr(detail);
    if (key == u"depth")
        return optionOr(depth);
    if (key == u"mode")
        return optionOr(mode);
    if (key == u"tone")
        return optionOr(tone);
    return QString();
}

ContentActionParameterValues ContentActionParameterValues::withOption(const QString& key, const QString& option) const
{
    ContentActionParameterValues changed = *this;
    if (key == u"format")
        setOption(changed.format, option);
    else if (key == u"detail")
        setOption(changed.detail, option);
    else if (key == u"depth")
        setOption(changed.depth, option);
    else if (key == u"mode")
        setOption(changed.mode, option);
    else if (key == u"tone")
        setOption(changed.tone, option);
    return changed;
}

} // namespace venkal
