#pragma once

#include "app/localization/interface_language.h"
#include "catalog/official_action_result_layout.h"
#include "catalog/official_structured_result.h"

#include <QObject>

#include <functional>
#include <optional>

namespace venkal {

// The structured result view's rules: the rows it shows, its copy button and the receipt of
// the last copy. The copy itself is the host's (text in, success out); one runs at a time and
// its receipt stays until the next tap. GUI thread.
class OfficialActionResultModel : public QObject {
    Q_OBJECT
public:
    using CopyHandler = std::function<void(const QString& text, std::function<void(bool copied)> done)>;

    OfficialActionResultModel(OfficialStructuredResult result, InterfaceLanguage language, CopyHandler onCopy,
        QObject* parent = nullptr);

    const OfficialStructuredResult& result() const { return m_result; }
    InterfaceLanguage language() const { return m_language; }
    QList<OfficialActionResultLayout::Row> rows() const;

    // Absent: no receipt; true: copied; false: the copy failed.
    std::optional<bool> copyState() const { return m_copyState; }
    bool isCopying() const { return m_copying; }
    bool showsCopyButton() const { return true; }
    bool isCopyEnabled() const { return !m_copying; }
    QString copyText() const { return m_result.copyText(); }
    QString copyTitle() const;
    std::optional<QString> receipt() const;

    // A tap on the copy button: ignored while a copy runs; otherwise the receipt goes and the
    // host's handler is asked.
    void copy();

signals:
    void changed();

private:
    OfficialStructuredResult m_result;
    InterfaceLanguage m_language;
    CopyHandler m_onCopy;
    std::optional<bool> m_copyState;
    bool m_copying = false;
};

} // namespace venkal
