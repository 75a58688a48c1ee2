#include "platform/linux/loadable_module.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <dlfcn.h>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(loadableModuleLog, "venkal.modules")

} // namespace

QString loadableModulePath(const char* fileName, const char* buildPath)
{
    if (QCoreApplication::instance()) {
        const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/venkal/")
            + QLatin1String(fileName);
        if (QFileInfo::exists(installed))
            return QFileInfo(installed).canonicalFilePath();
    }
    return buildPath ? QString::fromUtf8(buildPath) : QString();
}

void* openLoadableModule(const QString& path, const char* fileName, QString& error)
{
    if (path.isEmpty()) {
        error = QStringLiteral("%1 was not found").arg(QLatin1String(fileName));
        return nullptr;
    }
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        error = QStringLiteral("%1: %2").arg(path, reason ? QString::fromLocal8Bit(reason) : QString());
    }
    return handle;
}

void* openSystemLibrary(const char* soname, QString& error)
{
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        error = QStringLiteral("%1 could not be loaded: %2")
                    .arg(QLatin1String(soname), reason ? QString::fromLocal8Bit(reason) : QString());
    }
    return handle;
}

void logUnavailableModule(const QString& error)
{
    qCWarning(loadableModuleLog).noquote() << "A module of the program cannot be used:" << error;
}

bool systemLibraryIsLoaded(const char* soname)
{
    void* handle = ::dlopen(soname, RTLD_NOLOAD | RTLD_LAZY);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

QString libraryLacksFunctions(void* handle, const char* soname, const QStringList& missing)
{
    ::dlclose(handle);
    return QStringLiteral("%1 has no %2").arg(QLatin1String(soname), missing.join(QStringLiteral(", ")));
}

} // namespace venkal
