#pragma once

#include "ui-kit/text/text_fit_witness.h"

#include <QPixmap>
#include <QStringList>
#include <QWidget>

namespace venkal::testing {

// The texts of `window` (shown) that do not fit where they are drawn, by the program's own
// measure (the text-fit witness): one line each, KIND, WINDOW, OBJECT, NEEDED, HAS and TEXT apart
// by tabs. The window is drawn again first, as the witness measures while texts are painted.
inline QStringList cutTexts(QWidget& window)
{
    text_fit_witness::installWithoutReport();
    (void)window.grab();
    const QString name = !window.windowTitle().isEmpty() ? window.windowTitle()
        : !window.objectName().isEmpty()                 ? window.objectName()
                                                         : QString::fromLatin1(window.metaObject()->className());
    QStringList cut;
    for (const QString& line : text_fit_witness::unfitTexts()) {
        if (line.section(QLatin1Char('\t'), 1, 1) == name)
            cut.append(line);
    }
    return cut;
}

}  // namespace venkal::testing
