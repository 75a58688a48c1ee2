#include "tests/support/runner/temporary_xdg.h"

#include <QDir>

#include <cstdlib>

namespace venkal::testing {

TemporaryXdg::TemporaryXdg()
{
    pointXdgFoldersHere();
}

TemporaryXdg::TemporaryXdg(const QString& parent)
    : m_dir(parent + QStringLiteral("/venkal-test-XXXXXX"))
{
    pointXdgFoldersHere();
}

void TemporaryXdg::pointXdgFoldersHere()
{
    const QString root = m_dir.path();
    const struct {
        const char* variable;
        const char* folder;
    } folders[] = {
        {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},   {"XDG_STATE_HOME", "state"},
        {"XDG_CACHE_HOME", "cache"},   {"XDG_RUNTIME_DIR", "runtime"}, {"TMPDIR", "tmp"},
    };
    for (const auto& entry : folders) {
        const QString path = root + QLatin1Char('/') + QLatin1String(entry.folder);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ::setenv(entry.variable, QFile::encodeName(path).constData(), 1);
    }
}

}  // namespace venkal::testing
