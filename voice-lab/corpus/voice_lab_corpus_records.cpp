#include "voice-lab/corpus/voice_lab_corpus_records.h"

#include "app/storage/ordered_json_writer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace venkal {

// ---- Languages

const QList<VoiceLabScriptLanguage>& VoiceLabScriptLanguages::allCases()
{
    static const QList<VoiceLabScriptLanguage> cases { VoiceLabScriptLanguage::chinese, VoiceLabScriptLanguage::english,
        VoiceLabScriptLanguage::mixed };
    return cases;
}

QString VoiceLabScriptLanguages::rawValue(VoiceLabScriptLanguage language)
{
    switch (language) {
    case VoiceLabScriptLanguage::chinese:
        return QStringLiteral("zh");
    case VoiceLabScriptLanguage::english:
        return QStringLiteral("en");
    case VoiceLabScriptLanguage::mixed:
        return QStringLiteral("zh_en");
    }
    return QString();
}

std::optional<VoiceLabScriptLanguage> VoiceLabScriptLanguages::fromRawValue(const QString& raw)
{
    for (VoiceLabScriptLanguage language : allCases()) {
        if (rawValue(language) == raw)
            return language;
    }
    return std::nullopt;
}

QString VoiceLabScriptLanguages::title(VoiceLabScriptLanguage language, InterfaceLanguage interfaceLanguage)
{
    switch (language) {
    case VoiceLabScriptLanguage::chinese:
        return interface_language::localized(interfaceLanguage, QStringLiteral("中文"), QStringLiteral("Chinese"));
    case VoiceLabScriptLanguage::english:
        return interface_language::localized(interfaceLanguage, QStringLiteral("英文"), QStringLiteral("English"));
    case VoiceLabScriptLanguage::mixed:
        return interface_language::localized(interfaceLanguage, QStringLiteral("中英混输"), QStringLiteral("Chinese + English"));
    }
    return QString();
}

// ---- Manifest

VoiceLabCorpusManifest VoiceLabCorpusManifest::fresh(const VoiceLabScriptPack& pack, const QDateTime& now)
{
    VoiceLabCorpusManifest manifest;
    manifest.schemaVersion = QString::fromLatin1(schema);
    manifest.datasetID = pack.id + QLatin1Char('-') + pack.version;
    manifest.scriptPackID = pack.id;
    manifest.scriptPackVersion = pack.version;
    manifest.createdAt = now;
    manifest.updatedAt = now;
    manifest.retentionPolicyID = QString::fromLatin1(retentionPolicy);
    manifest.deletionProcedureID = QString::fromLatin1(deletionProcedure);
    return manifest;
}

std::optional<VoiceLabCorpusTake> VoiceLabCorpusManifest::latestTake(const QString& sampleID) const
{
    const VoiceLabCorpusTake* latest = nullptr;
    for (const VoiceLabCorpusTake& take : takes) {
        if (take.sampleID == sampleID && (!latest || take.capturedAt > latest->capturedAt))
            latest = &take;
    }
    if (!latest)
        return std::nullopt;
    return *latest;
}

QSet<QString> VoiceLabCorpusManifest::recordedSampleIDs() const
{
    QSet<QString> ids;
    for (const VoiceLabCorpusTake& take : takes)
        ids.insert(take.sampleID);
    return ids;
}

// ---- Errors

QString VoiceLabCorpusError::description() const
{
    switch (kind) {
    case Kind::invalidIdentifier:
        return QStringLiteral("Unsafe Voice Lab identifier: ") + detail;
    case Kind::scriptPackMissing:
        return QStringLiteral("The bundled Voice Lab script pack is missing.");
    case Kind::pendingAudioMissing:
        return QStringLiteral("The pending Voice Lab audio file is missing.");
    case Kind::fileSystem:
    case Kind::decoding:
        return detail;
    }
    return detail;
}

// ---- Coding

namespace {

// A JSON value of the corpus documents, written pretty with sorted keys.
struct CorpusJsonNode {
    enum class Type { string, integer, number, array, object };
    Type type = Type::string;
    QString text;
    qint64 integer = 0;
    double number = 0;
    QList<CorpusJsonNode> elements;
    std::map<QString, CorpusJsonNode> members; // QString's order: by UTF-16 units, as the keys here are ASCII

    static CorpusJsonNode string(QString value) { CorpusJsonNode n; n.text = std::move(value); return n; }
    static CorpusJsonNode integral(qint64 value) { CorpusJsonNode n; n.type = Type::integer; n.integer = value; return n; }
    static CorpusJsonNode real(double value) { CorpusJsonNode n; n.type = Type::number; n.number = value; return n; }
    static CorpusJsonNode strings(const QStringList& values)
    {
        CorpusJsonNode n;
        n.type = Type::array;
        for (const QString& value : values)
            n.elements.append(string(value));
        return n;
    }
    static CorpusJsonNode object() { CorpusJsonNode n; n.type = Type::object; return n; }
    static CorpusJsonNode array() { CorpusJsonNode n; n.type = Type::array; return n; }
};

void appendCorpusJsonString(QByteArray& out, const QString& text)
{
    // The shared escaping, then "/" escaped as the corpus format writes it.
    QByteArray escaped;
    appendJsonString(escaped, text);
    escaped.replace("/", "\\/");
    out += escaped;
}

void writeCorpusJson(QByteArray& out, const CorpusJsonNode& node, int depth)
{
    const QByteArray indent(2 * (depth + 1), ' ');
    const QByteArray closing(2 * depth, ' ');
    switch (node.type) {
    case CorpusJsonNode::Type::string:
        appendCorpusJsonString(out, node.text);
        return;
    case CorpusJsonNode::Type::integer:
        out += QByteArray::number(node.integer);
        return;
    case CorpusJsonNode::Type::number:
        out += QByteArray::number(node.number, 'g', QLocale::FloatingPointShortest);
        return;
    case CorpusJsonNode::Type::array: {
        if (node.elements.isEmpty()) {
            out += "[\n\n" + closing + "]";
            return;
        }
        out += "[\n";
        for (qsizetype i = 0; i < node.elements.size(); ++i) {
            out += indent;
            writeCorpusJson(out, node.elements.at(i), depth + 1);
            out += i + 1 < node.elements.size() ? ",\n" : "\n";
        }
        out += closing + "]";
        return;
    }
    case CorpusJsonNode::Type::object: {
        if (node.members.empty()) {
            out += "{\n\n" + closing + "}";
            return;
        }
        out += "{\n";
        std::size_t index = 0;
        for (const auto& [key, value] : node.members) {
            out += indent;
            appendCorpusJsonString(out, key);
            out += " : ";
            writeCorpusJson(out, value, depth + 1);
            out += ++index < node.members.size() ? ",\n" : "\n";
        }
        out += closing + "}";
        return;
    }
    }
}

QByteArray corpusJsonBytes(const CorpusJsonNode& root)
{
    QByteArray out;
    writeCorpusJson(out, root, 0);
    return out;
}

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

CorpusJsonNode takeNode(const VoiceLabCorpusTake& take)
{
    CorpusJsonNode n = CorpusJsonNode::object();
    n.members["acceptable_outputs"] = CorpusJsonNode::strings(take.acceptableOutputs);
    n.members["captured_at"] = CorpusJsonNode::string(VoiceLabCorpusCoding::dateText(take.capturedAt));
    n.members["category"] = CorpusJsonNode::string(take.category);
    if (take.channelCount)
        n.members["channel_count"] = CorpusJsonNode::integral(*take.channelCount);
    if (take.durationMs)
        n.members["duration_ms"] = CorpusJsonNode::integral(*take.durationMs);
    n.members["gold_verbatim_transcript"] = CorpusJsonNode::string(take.goldVerbatimTranscript);
    n.members["id"] = CorpusJsonNode::string(uuidText(take.id));
    if (take.inputDeviceName)
        n.members["input_device_name"] = CorpusJsonNode::string(*take.inputDeviceName);
    if (take.inputDeviceTransport)
        n.members["input_device_transport"] = CorpusJsonNode::string(*take.inputDeviceTransport);
    if (take.inputDeviceUID)
        n.members["input_device_uid"] = CorpusJsonNode::string(*take.inputDeviceUID);
    n.members["language"] = CorpusJsonNode::string(VoiceLabScriptLanguages::rawValue(take.language));
    if (take.normalizedPeak)
        n.members["normalized_peak"] = CorpusJsonNode::real(*take.normalizedPeak);
    if (take.normalizedRMS)
        n.members["normalized_rms"] = CorpusJsonNode::real(*take.normalizedRMS);
    n.members["protected_facts"] = CorpusJsonNode::strings(take.protectedFacts);
    n.members["relative_audio_path"] = CorpusJsonNode::string(take.relativeAudioPath);
    n.members["risk_tags"] = CorpusJsonNode::strings(take.riskTags);
    n.members["sample_id"] = CorpusJsonNode::string(take.sampleID);
    if (take.sampleRateHz)
        n.members["sample_rate_hz"] = CorpusJsonNode::integral(*take.sampleRateHz);
    n.members["source_text"] = CorpusJsonNode::string(take.sourceText);
    return n;
}

CorpusJsonNode scriptNode(const VoiceLabScript& script)
{
    CorpusJsonNode n = CorpusJsonNode::object();
    n.members["acceptable_outputs"] = CorpusJsonNode::strings(script.acceptableOutputs);
    n.members["category"] = CorpusJsonNode::string(script.category);
    n.members["gold_verbatim_transcript"] = CorpusJsonNode::string(script.goldVerbatimTranscript);
    n.members["id"] = CorpusJsonNode::string(script.id);
    n.members["language"] = CorpusJsonNode::string(VoiceLabScriptLanguages::rawValue(script.language));
    n.members["protected_facts"] = CorpusJsonNode::strings(script.protectedFacts);
    n.members["read_aloud_text"] = CorpusJsonNode::string(script.readAloudText);
    n.members["risk_tags"] = CorpusJsonNode::strings(script.riskTags);
    n.members["title"] = CorpusJsonNode::string(script.title);
    return n;
}

// ---- Reading

JsonResult<VoiceLabScriptLanguage> readCorpusLanguage(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(raw, json::readString(value, path));
    if (const auto language = VoiceLabScriptLanguages::fromRawValue(raw))
        return *language;
    return Unexpected { json::dataCorrupted(path, QStringLiteral("unknown language \"%1\"").arg(raw)) };
}

JsonResult<QDateTime> readCorpusDate(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(raw, json::readString(value, path));
    if (const auto date = VoiceLabCorpusCoding::parseDate(raw))
        return *date;
    return Unexpected { json::dataCorrupted(path, QStringLiteral("not an ISO 8601 date-time")) };
}

JsonResult<QUuid> readCorpusUuid(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(raw, json::readString(value, path));
    const QUuid id = QUuid::fromString(raw);
    if (id.isNull() || raw.size() != 36)
        return Unexpected { json::dataCorrupted(path, QStringLiteral("not a UUID")) };
    return id;
}

JsonResult<VoiceLabScript> readCorpusScript(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceLabScript script;
    VENKAL_JSON_TRY(id, json::readRequired(object, QStringLiteral("id"), path, json::readString));
    VENKAL_JSON_TRY(language, json::readRequired(object, QStringLiteral("language"), path, readCorpusLanguage));
    VENKAL_JSON_TRY(category, json::readRequired(object, QStringLiteral("category"), path, json::readString));
    VENKAL_JSON_TRY(title, json::readRequired(object, QStringLiteral("title"), path, json::readString));
    VENKAL_JSON_TRY(text, json::readRequired(object, QStringLiteral("read_aloud_text"), path, json::readString));
    VENKAL_JSON_TRY(gold, json::readRequired(object, QStringLiteral("gold_verbatim_transcript"), path, json::readString));
    VENKAL_JSON_TRY(risks, json::readRequired(object, QStringLiteral("risk_tags"), path, json::readStringArray));
    VENKAL_JSON_TRY(facts, json::readRequired(object, QStringLiteral("protected_facts"), path, json::readStringArray));
    VENKAL_JSON_TRY(outputs, json::readRequired(object, QStringLiteral("acceptable_outputs"), path, json::readStringArray));
    return VoiceLabScript { id, language, category, title, text, gold, risks, facts, outputs };
}

JsonResult<VoiceLabCorpusTake> readCorpusTake(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceLabCorpusTake take;
    VENKAL_JSON_TRY(id, json::readRequired(object, QStringLiteral("id"), path, readCorpusUuid));
    VENKAL_JSON_TRY(sampleID, json::readRequired(object, QStringLiteral("sample_id"), path, json::readString));
    VENKAL_JSON_TRY(source, json::readRequired(object, QStringLiteral("source_text"), path, json::readString));
    VENKAL_JSON_TRY(gold, json::readRequired(object, QStringLiteral("gold_verbatim_transcript"), path, json::readString));
    VENKAL_JSON_TRY(language, json::readRequired(object, QStringLiteral("language"), path, readCorpusLanguage));
    VENKAL_JSON_TRY(category, json::readRequired(object, QStringLiteral("category"), path, json::readString));
    VENKAL_JSON_TRY(risks, json::readRequired(object, QStringLiteral("risk_tags"), path, json::readStringArray));
    VENKAL_JSON_TRY(facts, json::readRequired(object, QStringLiteral("protected_facts"), path, json::readStringArray));
    VENKAL_JSON_TRY(outputs, json::readRequired(object, QStringLiteral("acceptable_outputs"), path, json::readStringArray));
    VENKAL_JSON_TRY(relative, json::readRequired(object, QStringLiteral("relative_audio_path"), path, json::readString));
    VENKAL_JSON_TRY(captured, json::readRequired(object, QStringLiteral("captured_at"), path, readCorpusDate));
    VENKAL_JSON_TRY(duration, json::readOptional(object, QStringLiteral("duration_ms"), path, json::readInt64));
    VENKAL_JSON_TRY(rate, json::readOptional(object, QStringLiteral("sample_rate_hz"), path, json::readInt64));
    VENKAL_JSON_TRY(channels, json::readOptional(object, QStringLiteral("channel_count"), path, json::readInt64));
    VENKAL_JSON_TRY(peak, json::readOptional(object, QStringLiteral("normalized_peak"), path, json::readDouble));
    VENKAL_JSON_TRY(rms, json::readOptional(object, QStringLiteral("normalized_rms"), path, json::readDouble));
    VENKAL_JSON_TRY(deviceName, json::readOptional(object, QStringLiteral("input_device_name"), path, json::readString));
    VENKAL_JSON_TRY(deviceUID, json::readOptional(object, QStringLiteral("input_device_uid"), path, json::readString));
    VENKAL_JSON_TRY(transport, json::readOptional(object, QStringLiteral("input_device_transport"), path, json::readString));
    return VoiceLabCorpusTake { id, sampleID, source, gold, language, category, risks, facts, outputs, relative, captured,
        duration, rate, channels, peak, rms, deviceName, deviceUID, transport };
}

} // namespace

QString VoiceLabCorpusCoding::dateText(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QDateTime> VoiceLabCorpusCoding::parseDate(const QString& text)
{
    // An internet date-time: a date, "T", a time with an optional fraction and a zone ("Z" or
    // an offset). Qt's ISO reader also takes forms without a zone, which are refused here.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

QByteArray VoiceLabCorpusCoding::encode(const VoiceLabCorpusManifest& manifest)
{
    CorpusJsonNode root = CorpusJsonNode::object();
    root.members["created_at"] = CorpusJsonNode::string(dateText(manifest.createdAt));
    root.members["dataset_id"] = CorpusJsonNode::string(manifest.datasetID);
    root.members["deletion_procedure_id"] = CorpusJsonNode::string(manifest.deletionProcedureID);
    root.members["retention_policy_id"] = CorpusJsonNode::string(manifest.retentionPolicyID);
    root.members["schema_version"] = CorpusJsonNode::string(manifest.schemaVersion);
    root.members["script_pack_id"] = CorpusJsonNode::string(manifest.scriptPackID);
    root.members["script_pack_version"] = CorpusJsonNode::string(manifest.scriptPackVersion);
    CorpusJsonNode takes = CorpusJsonNode::array();
    for (const VoiceLabCorpusTake& take : manifest.takes)
        takes.elements.append(takeNode(take));
    root.members["takes"] = std::move(takes);
    root.members["updated_at"] = CorpusJsonNode::string(dateText(manifest.updatedAt));
    return corpusJsonBytes(root);
}

QByteArray VoiceLabCorpusCoding::encode(const VoiceLabScriptPack& pack)
{
    CorpusJsonNode root = CorpusJsonNode::object();
    root.members["id"] = CorpusJsonNode::string(pack.id);
    CorpusJsonNode samples = CorpusJsonNode::array();
    for (const VoiceLabScript& script : pack.samples)
        samples.elements.append(scriptNode(script));
    root.members["samples"] = std::move(samples);
    root.members["schema_version"] = CorpusJsonNode::string(pack.schemaVersion);
    root.members["title"] = CorpusJsonNode::string(pack.title);
    root.members["version"] = CorpusJsonNode::string(pack.version);
    return corpusJsonBytes(root);
}

JsonResult<VoiceLabCorpusManifest> VoiceLabCorpusCoding::decodeManifest(const QByteArray& bytes)
{
    VENKAL_JSON_TRY(object, json::readObjectDocument(bytes));
    const QString path;
    VENKAL_JSON_TRY(schema, json::readRequired(object, QStringLiteral("schema_version"), path, json::readString));
    VENKAL_JSON_TRY(dataset, json::readRequired(object, QStringLiteral("dataset_id"), path, json::readString));
    VENKAL_JSON_TRY(packID, json::readRequired(object, QStringLiteral("script_pack_id"), path, json::readString));
    VENKAL_JSON_TRY(packVersion, json::readRequired(object, QStringLiteral("script_pack_version"), path, json::readString));
    VENKAL_JSON_TRY(created, json::readRequired(object, QStringLiteral("created_at"), path, readCorpusDate));
    VENKAL_JSON_TRY(updated, json::readRequired(object, QStringLiteral("updated_at"), path, readCorpusDate));
    VENKAL_JSON_TRY(retention, json::readRequired(object, QStringLiteral("retention_policy_id"), path, json::readString));
    VENKAL_JSON_TRY(deletion, json::readRequired(object, QStringLiteral("deletion_procedure_id"), path, json::readString));
    VENKAL_JSON_TRY(takesArray, json::readRequired(object, QStringLiteral("takes"), path, json::readArray));
    QList<VoiceLabCorpusTake> takes;
    takes.reserve(takesArray.size());
    for (qsizetype i = 0; i < takesArray.size(); ++i) {
        VENKAL_JSON_TRY(take, readCorpusTake(takesArray.at(i), QStringLiteral("takes[%1]").arg(i)));
        takes.append(std::move(take));
    }
    return VoiceLabCorpusManifest { schema, dataset, packID, packVersion, created, updated, retention, deletion, takes };
}

JsonResult<VoiceLabScriptPack> VoiceLabCorpusCoding::decodeScriptPack(const QByteArray& bytes)
{
    VENKAL_JSON_TRY(object, json::readObjectDocument(bytes));
    const QString path;
    VENKAL_JSON_TRY(schema, json::readRequired(object, QStringLiteral("schema_version"), path, json::readString));
    VENKAL_JSON_TRY(id, json::readRequired(object, QStringLiteral("id"), path, json::readString));
    VENKAL_JSON_TRY(version, json::readRequired(object, QStringLiteral("version"), path, json::readString));
    VENKAL_JSON_TRY(title, json::readRequired(object, QStringLiteral("title"), path, json::readString));
    VENKAL_JSON_TRY(samplesArray, json::readRequired(object, QStringLiteral("samples"), path, json::readArray));
    QList<VoiceLabScript> samples;
    for (qsizetype i = 0; i < samplesArray.size(); ++i) {
        VENKAL_JSON_TRY(script, readCorpusScript(samplesArray.at(i), QStringLiteral("samples[%1]").arg(i)));
        samples.append(std::move(script));
    }
    return VoiceLabScriptPack { schema, id, version, title, samples };
}

} // namespace venkal
