#include "content-actions/content_action_parameters.h"

#include "catalog/official_parameter_labels.h"
#include "content-actions/content_action_definition.h"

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


ContentActionParameterValues ContentActionParameterValues::defaults(
    ContentActionKind kind, TranslationTargetLanguage targetLanguage)
{
    ContentActionParameterValues values;
    for (const ContentActionParameterKind parameter : parameterKinds(kind)) {
        switch (parameter) {
        case ContentActionParameterKind::targetLanguage:
            values.targetLanguage = targetLanguage;
            break;
        case ContentActionParameterKind::register_:
            values.register_ = ContentActionRegister::neutral;
            break;
        case ContentActionParameterKind::format:
            values.format = SummaryFormat::bullets;
            break;
        case ContentActionParameterKind::detail:
            values.detail = SummaryDetail::brief;
            break;
        case ContentActionParameterKind::depth:
            values.depth = ExplanationDepth::plain;
            break;
        case ContentActionParameterKind::mode:
            values.mode = RewriteMode::polish;
            break;
        case ContentActionParameterKind::tone:
            values.tone = RewriteTone::preserve;
            break;
        case ContentActionParameterKind::outputLanguage:
        case ContentActionParameterKind::length:
            break;
        }
    }
    return values;
}

ContentActionParameterValues ContentActionParameterValues::filtered(ContentActionKind kind) const
{
    ContentActionParameterValues kept;
    for (const ContentActionParameterKind parameter : parameterKinds(kind)) {
        switch (parameter) {
        case ContentActionParameterKind::targetLanguage:
            kept.targetLanguage = targetLanguage;
            break;
        case ContentActionParameterKind::outputLanguage:
            kept.outputLanguage = outputLanguage;
            break;
        case ContentActionParameterKind::register_:
            kept.register_ = register_;
            break;
        case ContentActionParameterKind::length:
            kept.length = length;
            break;
        case ContentActionParameterKind::format:
            kept.format = format;
            break;
        case ContentActionParameterKind::detail:
            kept.detail = detail;
            break;
        case ContentActionParameterKind::depth:
            kept.depth = depth;
            break;
        case ContentActionParameterKind::mode:
            kept.mode = mode;
            break;
        case ContentActionParameterKind::tone:
            kept.tone = tone;
            break;
        }
    }
    return kept;
}

ContentActionParameterValues ContentActionParameterValues::over(const ContentActionParameterValues& fallback) const
{
    ContentActionParameterValues merged;
    merged.targetLanguage = targetLanguage ? targetLanguage : fallback.targetLanguage;
    merged.outputLanguage = outputLanguage ? outputLanguage : fallback.outputLanguage;
    merged.register_ = register_ ? register_ : fallback.register_;
    merged.length = length ? length : fallback.length;
    merged.format = format ? format : fallback.format;
    merged.detail = detail ? detail : fallback.detail;
    merged.depth = depth ? depth : fallback.depth;
    merged.mode = mode ? mode : fallback.mode;
    merged.tone = tone ? tone : fallback.tone;
    return merged;
}

bool ContentActionParameterValues::isEmpty() const
{
    return *this == ContentActionParameterValues {};
}

std::optional<QMap<QString, QString>> ContentActionParameterValues::actionOptions(
    const ContentActionParameterValues& values, const ContentActionDefinition* definition,
    std::optional<ContentActionKind> actionKind, bool customPrompt)
{
    if (!definition || definition->origin != ContentActionOrigin::builtIn || customPrompt)
        return std::nullopt;
    bool inTable = false;
    for (const ContentActionDefinition& row : ContentActionDefinition::builtIns())
        inTable = inTable || (row.id == definition->id && row.kind == definition->kind);
    if (!inTable || actionKind != definition->kind)
        return std::nullopt;
    QMap<QString, QString> options;
    switch (definition->kind) {
    case ContentActionKind::translate:
        options.insert(QStringLiteral("register"),
            values.register_ == ContentActionRegister::formal       ? QStringLiteral("formal")
                : values.register_ == ContentActionRegister::casual ? QStringLiteral("casual")
                                                                    : QStringLiteral("preserve"));
        break;
    case ContentActionKind::summarize:
        options.insert(QStringLiteral("format"), values.selectedOption(QStringLiteral("format")));
        options.insert(QStringLiteral("detail"), values.selectedOption(QStringLiteral("detail")));
        break;
    case ContentActionKind::explain:
        options.insert(QStringLiteral("depth"), values.selectedOption(QStringLiteral("depth")));
        break;
    case ContentActionKind::rewrite:
        options.insert(QStringLiteral("mode"), values.selectedOption(QStringLiteral("mode")));
        options.insert(QStringLiteral("tone"), values.selectedOption(QStringLiteral("tone")));
        break;
    default:
        return std::nullopt;
    }
    return options;
}

JsonResult<ContentActionParameterValues> ContentActionParameterValues::decode(
    const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    ContentActionParameterValues values;
    VENKAL_JSON_TRY(target, json::readOptional(object, QStringLiteral("targetLanguage"), path,
                                json::readRawValue<TranslationTargetLanguage>));
    VENKAL_JSON_TRY(output, json::readOptional(object, QStringLiteral("outputLanguage"), path,
                                json::readRawValue<TranslationTargetLanguage>));
    VENKAL_JSON_TRY(reg, json::readOptional(object, QStringLiteral("register"), path,
                             json::readRawValue<ContentActionRegister>));
    VENKAL_JSON_TRY(length, json::readOptional(object, QStringLiteral("length"), path,
                                json::readRawValue<ExpressionOutputLength>));
    VENKAL_JSON_TRY(format,
        json::readOptional(object, QStringLiteral("format"), path, json::readRawValue<SummaryFormat>));
    VENKAL_JSON_TRY(detail,
        json::readOptional(object, QStringLiteral("detail"), path, json::readRawValue<SummaryDetail>));
    VENKAL_JSON_TRY(depth,
        json::readOptional(object, QStringLiteral("depth"), path, json::readRawValue<ExplanationDepth>));
    VENKAL_JSON_TRY(mode, json::readOptional(object, QStringLiteral("mode"), path, json::readRawValue<RewriteMode>));
    VENKAL_JSON_TRY(tone, json::readOptional(object, QStringLiteral("tone"), path, json::readRawValue<RewriteTone>));
    values.targetLanguage = target;
    values.outputLanguage = output;
    values.register_ = reg;
    values.length = length;
    values.format = format;
    values.detail = detail;
    values.depth = depth;
    values.mode = mode;
    values.tone = tone;
    return values;
}

QJsonObject ContentActionParameterValues::toJson() const
{
    QJsonObject object;
    const auto put = [&object](const char* key, const auto& field) {
        if (field)
            object.insert(QLatin1String(key), rawValue(*field));
    };
    put("targetLanguage", targetLanguage);
    put("outputLanguage", outputLanguage);
    put("register", register_);
    put("length", length);
    put("format", format);
    put("detail", detail);
    put("depth", depth);
    put("mode", mode);
    put("tone", tone);
    return object;
}

} // namespace venkal
