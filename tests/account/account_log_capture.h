#pragma once

#include <QLoggingCategory>
#include <QStringList>

namespace venkal::testing {

// Collects what the sign-in service writes to its log category while it lives.
class AccountLogCapture {
public:
    AccountLogCapture()
    {
        s_lines = {};
        m_previous = qInstallMessageHandler(&AccountLogCapture::handle);
    }
    ~AccountLogCapture() { qInstallMessageHandler(m_previous); }
    AccountLogCapture(const AccountLogCapture&) = delete;
    AccountLogCapture& operator=(const AccountLogCapture&) = delete;

    QStringList lines() const { return s_lines; }
    QString all() const { return s_lines.join(QLatin1Char('\n')); }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& text)
    {
        if (context.category && QLatin1String(context.category) == QLatin1String("venkal.account"))
            s_lines << text;
    }

    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace venkal::testing
