#include "voice-lab/benchmark/benchmark_live_run.h"

#include "app/storage/raw_value_enum.h"

namespace venkal {

QString BenchmarkTranscriptionSources::rawValue(BenchmarkTranscriptionSource)
{
    return QStringLiteral("firebaseExpressionPolish");
}

const QList<BenchmarkTranscriptionSource>& BenchmarkTranscriptionSources::allCases()
{
    static const QList<BenchmarkTranscriptionSource> cases { BenchmarkTranscriptionSource::firebaseExpressionPolish };
    return cases;
}

QString BenchmarkRewriteModelProfile::id() const
{
    return QStringList { rawValue(provider), name, version, baseURL.value_or(QString()) }.join(QLatin1Char('|'));
}

} // namespace venkal
