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

// The desktop's application for mail messages, which writes the file it got into
// `testing::launchedApplications()` (GIO reads it once a process: the test runs in a process of
// its own).
inline const QString mailApplication = QStringLiteral("venkal-test-mail.desktop");
inline void registerMailApplication(bool asDefault = true)
{
    testing::registerRecordingApplication(QStringLiteral("message/rfc822"), mailApplication, asDefault);
}

// The desktop's default for plain text: a mail message is text too, so GIO offers it for a
// draft where no application for mail messages is the default.
inline const QString textEditor = QStringLiteral("venkal-test-editor.desktop");
inline void registerTextEditor()
{
    testing::registerRecordingApplication(QStringLiteral("text/plain"), textEditor);
}

} // namespace venkal::voice_command_panel_test
