#include "account/signin/firebase_configuration_lookup.h"

#include "platform/linux/property_list_library.h"
#include "platform/system/process/environment.h"
#include "platform/system/process/info_dictionary.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

namespace venkal {

FirebaseConfigurationLookup FirebaseConfigurationLookup::standard()
{
    FirebaseConfigurationLookup lookup;
    if (QCoreApplication::instance()) {
        const QString appDir = QCoreApplication::applicationDirPath();
        lookup.resourceDirectories
            = { QDir(appDir).filePath(QStringLiteral("../share/venkal")), QDir(appDir).filePath(QStringLiteral("resources")) };
    }
    lookup.internalTestMode = internalTestModeEnabled();
    lookup.environment = [](const QString& name) { return Environment::value(name); };
    lookup.currentDirectory = QDir::currentPath();
    return lookup;
}

QStringList FirebaseConfigurationLookup::searchedPaths() const
{
    QStringList paths;
    for (const QString& directory : resourceDirectories)
        paths.append(QFileInfo(QDir(directory).filePath(fileName())).absoluteFilePath());
    if (!internalTestMode)
        return paths;
    if (environment) {
        if (auto value = environment(QStringLiteral("VENKAL_FIREBASE_CONFIG_PATH"))) {
            const QString trimmed = value->trimmed();
            if (!trimmed.isEmpty())
                paths.append(QDir(currentDirectory).filePath(trimmed));
        }
    }
    static const QStringList relative = { QStringLiteral("config.GoogleService-Info.plist"),
        QStringLiteral("../config/macos/GoogleService-Info.plist"),
        QStringLiteral("../../config/macos/GoogleService-Info.plist") };
    for (const QString& candidate : relative)
        paths.append(QDir(currentDirectory).filePath(candidate));
    return paths;
}

std::optional<QString> FirebaseConfigurationLookup::configurationFilePath() const
{
    const QStringList paths = searchedPaths();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // The installed resources must be files; a path of the test mode may be anything there.
        if (i < resourceDirectories.size() ? QFileInfo(paths.at(i)).isFile() : QFileInfo::exists(paths.at(i)))
            return paths.at(i);
    }
    return std::nullopt;
}

namespace {

QString stringItem(const PropertyListLibrary& plist, plist_t dictionary, const char* key)
{
    plist_t node = plist.dict_get_item(dictionary, key);
    if (!node || plist.get_node_type(node) != PLIST_STRING)
        return {};
    char* value = nullptr;
    plist.get_string_val(node, &value);
    const QString text = value ? QString::fromUtf8(value) : QString();
    std::free(value);
    return text;
}

}  // namespace

std::optional<FirebaseAuthOptions> FirebaseConfigurationLookup::readOptions(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A configuration file is a few kilobytes; anything far larger is not one.
    const QByteArray data = file.read(1 << 20);
    if (data.isEmpty())
        return std::nullopt;
    const LateLoadedLibrary<PropertyListLibrary>& library = systemLibrary<PropertyListLibrary>();
    if (!library.functions) {
        qWarning().noquote() << "The sign-in configuration cannot be read:" << library.error;
        return std::nullopt;
    }
    const PropertyListLibrary& plist = *library.functions;
    plist_t root = nullptr;
    plist.from_memory(data.constData(), static_cast<uint32_t>(data.size()), &root);
    if (!root)
        return std::nullopt;
    std::optional<FirebaseAuthOptions> options;
    if (plist.get_node_type(root) == PLIST_DICT)
        options = FirebaseAuthOptions { stringItem(plist, root, "API_KEY"), stringItem(plist, root, "CLIENT_ID") };
    plist.free(root);
    return options;
}

bool FirebaseConfigurationLookup::internalTestModeEnabled()
{
    if (auto value = InfoDictionary::main().boolean(QStringLiteral("VenkalInternalTestMode")))
        return *value;
    if (auto value = Environment::value(QStringLiteral("VENKAL_INTERNAL_TEST_MODE"))) {
        const QString text = value->trimmed().toLower();
        return text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("yes")
            || text == QLatin1String("on");
    }
    return false;
}

}  // namespace venkal
