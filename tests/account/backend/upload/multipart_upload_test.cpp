#include "account/backend/speech/firebase_cloud_stt_provider_override.h"
#include "account/backend/upload/multipart_upload_request.h"
#include "account/backend/upload/multipart_upload_temp_file.h"
#include "account/backend/upload/multipart_upload_writer.h"
#include "account/backend/speech/transcription_evidence.h"
#include "platform/system/process/info_dictionary.h"
#include "tests/support/services/loopback_http_server.h"
#include "tests/support/runner/test_wait.h"

#include <QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>

namespace venkal {
namespace {

using testing::LoopbackHttpResponse;
using testing::LoopbackHttpServer;

template <class T> T runToEnd(QCoro::Task<T> task, venkal::testing::CallerLocation caller = venkal::testing::CallerLocation::current())
{
    return testing::resultOf(std::move(task), "the upload", caller);
}

class MultipartUpload : public ::testing::Test {
protected:
    QString writeSource(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // A body of one field and one file part, as the clients write it.
    MultipartUploadTempFile writeBody(const QString& field, const QString& value, const QString& sourcePath)
    {
        MultipartUploadTempFile body
            = MultipartUploadTempFile::create(QStringLiteral("expression-polish-v2"), m_dir.path());
        auto writer = MultipartUploadWriter::open(body);
        EXPECT_TRUE(writer);
        EXPECT_TRUE((*writer)->appendFormField(field, value));
        EXPECT_TRUE((*writer)->appendFilePart(
            QStringLiteral("audio"), QUrl::fromLocalFile(sourcePath), QStringLiteral("audio/wav")));
        EXPECT_TRUE((*writer)->finish());
        return body;
    }

    static QByteArray expectedBody(const QString& boundary, const QByteArray& field, const QByteArray& value,
        const QByteArray& fileName, const QByteArray& contents)
    {
        const QByteArray b = boundary.toUtf8();
        return "--" + b + "\r\n" + "Content-Disposition: form-data; name=\"" + field + "\"\r\n" + "\r\n" + value
            + "\r\n" + "--" + b + "\r\n" + "Content-Disposition: form-data; name=\"audio\"; filename=\"" + fileName
            + "\"\r\n" + "Content-Type: audio/wav\r\n" + "\r\n" + contents + "\r\n" + "--" + b + "--\r\n";
    }

    static QByteArray contentsOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    QTemporaryDir m_dir;
};

TEST_F(MultipartUpload, TempFileNameAndBoundaryForm)
{
    InfoDictionary::setMainForTesting(QVariantMap { { "CFBundleIdentifier", "com.Example.App_1" } });
    const MultipartUploadTempFile first
        = MultipartUploadTempFile::create(QStringLiteral("cross-language-audio"), m_dir.path());
    const MultipartUploadTempFile second
        = MultipartUploadTempFile::create(QStringLiteral("cross-language-audio"), m_dir.path());
    InfoDictionary::setMainForTesting(QVariantMap {});
    const MultipartUploadTempFile bare = MultipartUploadTempFile::create(QStringLiteral("k"), m_dir.path());
    InfoDictionary::setMainForTesting(std::nullopt);

    const QString name = first.fileURL.fileName();
    EXPECT_TRUE(QRegularExpression(
        QStringLiteral(
            "^venkal-com-example-app-1-cross-language-audio-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.multipart$"))
                    .match(name)
                    .hasMatch())
        << name.toStdString();
    EXPECT_TRUE(bare.fileURL.fileName().startsWith(QStringLiteral("venkal-venkal-k-")));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^----VenkalBoundary[0-9A-F]{32}$")).match(first.boundary).hasMatch());
    EXPECT_EQ(first.boundary.size(), 50);
    EXPECT_NE(first.fileURL, second.fileURL);
    EXPECT_NE(first.boundary, second.boundary);
    EXPECT_EQ(first.contentType(), "multipart/form-data; boundary=" + first.boundary.toUtf8());

    QFileInfo info(first.path());
    EXPECT_TRUE(info.exists());
    EXPECT_EQ(info.size(), 0);
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions {});
    for (const auto& file : { first, second, bare }) {
        file.cleanup();
        EXPECT_FALSE(QFileInfo::exists(file.path()));
        file.cleanup(); // already gone: nothing happens
    }
}

TEST_F(MultipartUpload, BodyIsByteExactAndNothingIsEscaped)
{
    struct Case {
        QString value;
        QByteArray contents;
    };
    QByteArray big(65537, Qt::Uninitialized);
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    const Case cases[] = {
        { QStringLiteral("V"), QByteArray("\x01\x02\x03", 3) },
        { QStringLiteral("line\r\n\"quoted\" — 你好"), QByteArray() },
        { QString(), big },
    };
    for (const Case& c : cases) {
        const QString source = writeSource(QStringLiteral("clip \"1\".wav"), c.contents);
        const MultipartUploadTempFile body = writeBody(QStringLiteral("na\"me"), c.value, source);
        EXPECT_EQ(contentsOf(body.path()),
            expectedBody(body.boundary, "na\"me", c.value.toUtf8(), "clip \"1\".wav", c.contents));
        body.cleanup();
    }
}

TEST_F(MultipartUpload, WriterFailuresAreReportedNotSilent)
{
    const MultipartUploadTempFile body = MultipartUploadTempFile::create(QStringLiteral("k"), m_dir.path());
    auto writer = MultipartUploadWriter::open(body);
    ASSERT_TRUE(writer);
    const auto missing = (*writer)->appendFilePart(QStringLiteral("audio"),
        QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("absent.wav"))), QStringLiteral("audio/wav"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, MultipartUploadError::Kind::open);
    EXPECT_EQ(missing.error().fileName, QStringLiteral("absent.wav"));
    ASSERT_TRUE((*writer)->finish());
    EXPECT_FALSE((*writer)->appendFormField(QStringLiteral("late"), QStringLiteral("x")));
    body.cleanup();

    // A body file that vanished before the writer opened it is not silently recreated.
    const MultipartUploadTempFile gone = MultipartUploadTempFile::create(QStringLiteral("k"), m_dir.path());
    gone.cleanup();
    EXPECT_FALSE(MultipartUploadWriter::open(gone));
    EXPECT_FALSE(QFileInfo::exists(gone.path()));
}

// A body the disk refuses carries the system's reason with it: a full disk is told as one,
// never as the network the request never reached. (/dev/full refuses every write as a full
// disk does; the recording's contents copied into a body on the real small disk are proven
// end to end.)
TEST_F(MultipartUpload, AFullDiskRefusingTheBodyIsReportedAsAFullDisk)
{
    if (!QFileInfo(QStringLiteral("/dev/full")).isWritable())
        GTEST_SKIP() << "this machine has no /dev/full";
    MultipartUploadTempFile full;
    full.fileURL = QUrl::fromLocalFile(QStringLiteral("/dev/full"));
    full.boundary = QStringLiteral("----VenkalBoundaryX");
    auto writer = MultipartUploadWriter::open(full);
    ASSERT_TRUE(writer);
    const auto written = (*writer)->appendFormField(QStringLiteral("style"), QStringLiteral("plain"));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, MultipartUploadError::Kind::write);
    EXPECT_EQ(written.error().errorNumber, ENOSPC) << written.error().description.toStdString();
}

TEST_F(MultipartUpload, ExtraFieldsOfAudioUploads)
{
    const MultipartUploadTempFile body = MultipartUploadTempFile::create(QStringLiteral("k"), m_dir.path());
    auto writer = MultipartUploadWriter::open(body);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(appendDebugSTTProviderOverrideField(**writer, FirebaseCloudSTTProviderOverride::automatic));
    ASSERT_TRUE(appendDebugSTTProviderOverrideField(**writer, FirebaseCloudSTTProviderOverride::elevenLabs));

    struct Estimate {
        double level;
    };
    auto encode = [](const Estimate& e) -> Result<QByteArray, QString> {
        if (e.level < 0)
            return Unexpected { QStringLiteral("negative") };
        return QByteArray("{\"level\":\"") + QByteArray::number(e.level) + "\",\"bad\":\"\xff\"}";
    };
    using Evidence = TranscriptionEvidence<Estimate>;
    EXPECT_TRUE(transcriptionEvidenceFields(std::optional<Evidence> {}, encode)->isEmpty());
    EXPECT_TRUE(transcriptionEvidenceFields(std::optional<Evidence> { Evidence {} }, encode)->isEmpty());
    EXPECT_FALSE(transcriptionEvidenceFields(std::optional<Evidence> { Evidence { Estimate { -1 } } }, encode));
    const auto fields = transcriptionEvidenceFields(std::optional<Evidence> { Evidence { Estimate { 2 } } }, encode);
    ASSERT_TRUE(fields);
    ASSERT_TRUE(appendFormFields(**writer, *fields));
    ASSERT_TRUE((*writer)->finish());

    const QByteArray b = body.boundary.toUtf8();
    EXPECT_EQ(contentsOf(body.path()),
        "--" + b + "\r\nContent-Disposition: form-data; name=\"debug_stt_provider_override\"\r\n\r\nelevenlabs\r\n"
            + "--" + b
            + "\r\nContent-Disposition: form-data; "
              "name=\"audio_quality_metadata\"\r\n\r\n{\"level\":\"2\",\"bad\":\"\xEF\xBF\xBD\"}\r\n"
            + "--" + b + "--\r\n");
    body.cleanup();
}

class MultipartUploadSend : public MultipartUpload {
protected:
    Result<BackendHttpResponse, BackendTransportError> send(
        const MultipartUploadTempFile& body, MultipartUploadRequest::Options options = {})
    {
        QNetworkRequest request(m_server.url(QStringLiteral("/expression_polish_audio_v2?version=1")));
        request.setRawHeader("Authorization", "Bearer secret-token");
        return runToEnd(MultipartUploadRequest::send(m_network, request, body, options));
    }

    LoopbackHttpServer m_server;
    QNetworkAccessManager m_network;
};

TEST_F(MultipartUploadSend, ServerReceivesTheFileBytesAndTheFileIsRemoved)
{
    ASSERT_TRUE(m_server.isListening());
    m_server.route("POST", "/expression_polish_audio_v2", [](const auto&) {
        auto response = LoopbackHttpResponse::json(200, R"({"result":"ok"})");
        response.headers.emplaceBack("X-Venkal-Request-ID", "0f8fad5b-d9cb-469f-a165-70867728950e");
        return response;
    });
    QByteArray audio(200 * 1024, 'a');
    const QString source = writeSource(QStringLiteral("rec.wav"), audio);
    const MultipartUploadTempFile body = writeBody(QStringLiteral("mode"), QStringLiteral("polish"), source);
    const QByteArray written = contentsOf(body.path());

    const auto response = send(body);
    ASSERT_TRUE(response) << response.error().description.toStdString();
    EXPECT_EQ(response->statusCode, 200);
    EXPECT_EQ(response->body, R"({"result":"ok"})");
    EXPECT_FALSE(QFileInfo::exists(body.path()));
    EXPECT_TRUE(QFileInfo::exists(source));

    const auto received = m_server.lastRequest();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->method, "POST");
    EXPECT_EQ(received->body, written);
    EXPECT_EQ(received->header("Content-Type"), body.contentType());
    EXPECT_EQ(received->header("Content-Length"), QByteArray::number(written.size()));
    EXPECT_EQ(received->header("Authorization"), "Bearer secret-token");
}

TEST_F(MultipartUploadSend, FailureStatusesAreAnswersWithTheirBody)
{
    m_server.route("/expression_polish_audio_v2",
        [](const auto&) { return LoopbackHttpResponse::json(503, R"({"error_code":"auth_unavailable"})"); });
    const MultipartUploadTempFile body
        = writeBody(QStringLiteral("f"), QStringLiteral("v"), writeSource(QStringLiteral("a.wav"), "x"));
    const auto response = send(body);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->statusCode, 503);
    EXPECT_EQ(response->body, R"({"error_code":"auth_unavailable"})");
    EXPECT_FALSE(QFileInfo::exists(body.path()));
}

TEST_F(MultipartUploadSend, HostileAnswersFailCleanlyAndStillRemoveTheFile)
{
    struct Case {
        const char* name;
        LoopbackHttpResponse response;
        BackendTransportError::Kind kind;
    };
    LoopbackHttpResponse truncated
        = LoopbackHttpResponse::malformed("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort");
    LoopbackHttpResponse garbage = LoopbackHttpResponse::malformed("\x00\x01 not http at all\r\n\r\n");
    LoopbackHttpResponse huge = LoopbackHttpResponse::json(200, QByteArray(64 * 1024, 'x'));
    huge.chunkSize = 8 * 1024;
    const Case cases[] = {
        { "truncated", truncated, BackendTransportError::Kind::network },
        { "garbage", garbage, BackendTransportError::Kind::network },
        { "hang", LoopbackHttpResponse::hanging(), BackendTransportError::Kind::timedOut },
        { "huge", huge, BackendTransportError::Kind::responseTooLarge },
    };
    for (const Case& c : cases) {
        m_server.route("/expression_polish_audio_v2", [&c](const auto&) { return c.response; });
        const MultipartUploadTempFile body
            = writeBody(QStringLiteral("f"), QStringLiteral("v"), writeSource(QStringLiteral("a.wav"), "x"));
        MultipartUploadRequest::Options options;
        options.transferTimeout = std::chrono::milliseconds(300);
        options.maximumResponseBytes = 16 * 1024;
        const auto result = send(body, options);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().kind, c.kind) << c.name;
        EXPECT_FALSE(result.error().description.contains(QStringLiteral("secret-token"))) << c.name;
        EXPECT_FALSE(QFileInfo::exists(body.path())) << c.name;
    }
}

TEST_F(MultipartUploadSend, MissingBodyFileIsAnErrorNotAnEmptyUpload)
{
    const MultipartUploadTempFile body = MultipartUploadTempFile::create(QStringLiteral("k"), m_dir.path());
    body.cleanup();
    const auto result = send(body);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, BackendTransportError::Kind::bodyUnavailable);
    EXPECT_TRUE(m_server.requests().isEmpty());
}

// A dropped task does not stop the request (QCoro tasks run on when their handle goes);
// whenever that request ends, the body file still goes with it.
TEST_F(MultipartUploadSend, RequestNobodyAwaitsStillRemovesItsFileWhenItEnds)
{
    m_server.route("/expression_polish_audio_v2", [](const auto&) { return LoopbackHttpResponse::hanging(); });
    const MultipartUploadTempFile body
        = writeBody(QStringLiteral("f"), QStringLiteral("v"), writeSource(QStringLiteral("a.wav"), "x"));
    {
        QNetworkRequest request(m_server.url(QStringLiteral("/expression_polish_audio_v2")));
        auto task = MultipartUploadRequest::send(m_network, request, body);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_server.requests().isEmpty(); }));
    }
    EXPECT_TRUE(QFileInfo::exists(body.path()));
    // The client may retry once on a dropped connection; the retry meets a server that closes too.
    m_server.route("/expression_polish_audio_v2", [](const auto&) { return LoopbackHttpResponse::malformed({}); });
    m_server.closeAllConnections();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(body.path()); }));
}

} // namespace
} // namespace venkal
