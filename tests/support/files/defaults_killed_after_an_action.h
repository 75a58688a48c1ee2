#pragma once

#include "platform/linux/json_user_defaults.h"
#include "platform/system/process/after_first_window.h"

#include <QString>

#include <chrono>
#include <memory>

namespace venkal::testing {

// A defaults domain over `folder` as the start that a kill ends opens it: the domain's writer is
// held (as until the program's first window shows) while this lives, and its delay is an hour,
// so that what an action on `killed` leaves on the disk is only what it wrote on the caller's
// thread. next() is the domain as the next start reads it from the disk.
class DefaultsKilledAfterAnAction {
public:
    explicit DefaultsKilledAfterAnAction(QString folder, QString domain = QStringLiteral("com.example.killed"))
        : m_folder(std::move(folder))
        , m_domain(std::move(domain))
    {
        AfterFirstWindow::hold();
        killed = std::make_shared<JsonUserDefaults>(m_domain, m_folder, std::chrono::hours(1));
    }
    ~DefaultsKilledAfterAnAction() { AfterFirstWindow::release(); }
    DefaultsKilledAfterAnAction(const DefaultsKilledAfterAnAction&) = delete;
    DefaultsKilledAfterAnAction& operator=(const DefaultsKilledAfterAnAction&) = delete;

    std::shared_ptr<JsonUserDefaults> next() const { return std::make_shared<JsonUserDefaults>(m_domain, m_folder); }

    std::shared_ptr<JsonUserDefaults> killed;

private:
    QString m_folder;
    QString m_domain;
};

} // namespace venkal::testing
