#pragma once

#include <QTemporaryDir>

namespace venkal::testing {

// Points every XDG folder (config, data, state, cache, runtime) and the temporary directory
// into one fresh temporary folder for the life of the object, and restores nothing: it is
// meant to live for a whole test process.
class TemporaryXdg {
public:
    TemporaryXdg();
    QString root() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

}  // namespace venkal::testing
