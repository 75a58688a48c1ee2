#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace venkal {

// The identity service's options that this application reads from its configuration
// property list.
struct FirebaseAuthOptions {
    QString apiKey;
    QString googleClientID;
};

// Where the identity service's configuration file is found: the application's resources
// first; then, in internal test mode only, the file named by "VENKAL_FIREBASE_CONFIG_PATH"
// and three paths relative to the working directory. A release build never takes its
// credentials from the environment or the working directory.
struct FirebaseConfigurationLookup {
    static QString fileName() { return QStringLiteral("GoogleService-Info.plist"); }

    QStringList resourceDirectories;
    bool internalTestMode = false;
    std::function<std::optional<QString>(const QString& name)> environment;
    QString currentDirectory;

    // The installed resources beside the executable, the process environment and working
    // directory, and the build's internal test mode switch.
    static FirebaseConfigurationLookup standard();

    std::optional<QString> configurationFilePath() const;
    // Every path `configurationFilePath` looks at, in its order: what a person is told when the
    // file is not found, so they know where to put it.
    QStringList searchedPaths() const;

    // The options of a configuration file: nothing when the file cannot be read or is not
    // a property-list dictionary. Missing keys read as empty texts.
    static std::optional<FirebaseAuthOptions> readOptions(const QString& path);

    // The internal test mode switch: the information dictionary's "VenkalInternalTestMode"
    // Boolean, else the environment's "VENKAL_INTERNAL_TEST_MODE" (1, true, yes, on).
    static bool internalTestModeEnabled();
};

}  // namespace venkal
