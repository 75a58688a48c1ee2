#pragma once

#include <QTemporaryDir>

namespace venkal::testing {

// Points every XDG folder (config, data, state, cache, runtime) and the temporary directory
// into one fresh temporary folder for the life of the object, and restores nothing: the test
// main makes one for the whole process and one for each test, and restores the environment
// itself. The folder is made in `parent` (default: the temporary directory); keep it short,
// since sockets made in these folders have a path limit of about a hundred bytes.
class TemporaryXdg {
public:
    TemporaryXdg();
    explicit TemporaryXdg(const QString& parent);
    QString root() const { return m_dir.path(); }

private:
    void pointXdgFoldersHere();

    QTemporaryDir m_dir;
};

}  // namespace venkal::testing
