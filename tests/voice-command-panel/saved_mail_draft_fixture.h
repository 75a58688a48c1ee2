#pragma once

#include "platform/linux/mail/maildir_drafts.h"
#include "tests/support/desktop/desktop_default_application.h"

#include <QString>

#include <gtest/gtest.h>

namespace venkal::voice_command_panel_test {

// A draft saved in the desktop's Drafts folder (under the test's XDG data folder) as the mail
// connector saves one, without addresses; its file, empty when it could not be saved.
inline QString saveMailDraft(const QString& subject, const QString& body)
{
    const MaildirDrafts drafts(MaildirDrafts::defaultFolder(), QString());
    EXPECT_TRUE(drafts.ensureWritable());
    const auto issued = drafts.issue(MailDraftMessage { QStringLiteral("draft-%1@localhost").arg(subject.size()),
        QStringLiteral("me@example.org"), {}, {}, {}, subject, body });
    EXPECT_TRUE(issued) << (issued ? std::string() : issued.error().toStdString());
    if (!issued)
        return {};
    const auto saved = drafts.save(*issued);
    EXPECT_TRUE(saved);
    return saved ? *saved : QString();
}

// The desktop's application for mail messages (GIO reads it once a process: the test runs in a
// process of its own).
inline void registerMailApplication()
{
    testing::registerDefaultApplication(QStringLiteral("message/rfc822"), QStringLiteral("venkal-test-mail.desktop"), "true %u");
}

} // namespace venkal::voice_command_panel_test
