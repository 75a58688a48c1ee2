#include "tests/support/files/stored_defaults_copy.h"

#include "platform/linux/json_user_defaults.h"

#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <optional>

namespace venkal::testing {

std::shared_ptr<UserDefaults> storedDefaultsCopy(
    const QString& domain, const QString& folder, const std::function<void()>& afterTheFirstDocumentRead)
{
    struct Copy {
        QTemporaryDir folder;
        std::shared_ptr<JsonUserDefaults> defaults;
    };
    auto copy = std::make_shared<Copy>();
    const QString name = JsonUserDefaults::fileNameForDomain(domain) + QStringLiteral(".json");
    const QStringList files { name, name + QStringLiteral(".changes") };
    const auto readFile = [&](const QString& file) -> std::optional<QByteArray> {
        QFile stored(folder + QLatin1Char('/') + file);
        if (!stored.open(QIODevice::ReadOnly))
            return std::nullopt;
        return stored.readAll();
    };
    // A running program writes its document and then drops the record's lines the document now
    // holds: a document read before its write with a record read after the drop holds neither
    // those lines nor what they set. The pair is read again until a read finds both as the one
    // before it did.
    using Pair = std::array<std::optional<QByteArray>, 2>;
    std::optional<Pair> earlier;
    Pair read;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        read[0] = readFile(files.at(0));
        if (attempt == 0 && afterTheFirstDocumentRead)
            afterTheFirstDocumentRead();
        read[1] = readFile(files.at(1));
        if (earlier && *earlier == read)
            break;
        earlier = read;
    }
    for (qsizetype index = 0; index < files.size(); ++index) {
        QFile kept(copy->folder.filePath(files.at(index)));
        if (read.at(index) && kept.open(QIODevice::WriteOnly))
            kept.write(*read.at(index));
    }
    copy->defaults = std::make_shared<JsonUserDefaults>(domain, copy->folder.path());
    return std::shared_ptr<UserDefaults>(copy, copy->defaults.get());
}

} // namespace venkal::testing
