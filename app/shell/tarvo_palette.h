#pragma once

#include "app/shell/tarvo_appearance_mode.h"

#include <QColor>
#include <QObject>

namespace venkal {

// The process-wide colour palette of the windows. Eight appearance modes fold onto three
// palettes; the current palette follows the last applied mode, and every colour getter reads
// it at the moment of the call.
class TarvoPalette : public QObject {
    Q_OBJECT
public:
    // dark and sunset are dark; creative stays creative; every other mode is light.
    static TarvoAppearanceMode folded(TarvoAppearanceMode mode);

    static TarvoPalette& shared();
    TarvoAppearanceMode mode() const { return m_mode; }
    // Folds the mode and, when that differs from the current one, makes it current and
    // announces the change; otherwise does nothing.
    void apply(TarvoAppearanceMode mode);

    QColor appBackgroundTop() const;
    QColor success() const;

signals:
    // The "venkal.appearanceModeDidChange" notice.
    void appearanceModeDidChange();

private:
    TarvoAppearanceMode m_mode = TarvoAppearanceMode::light;
};

}  // namespace venkal
