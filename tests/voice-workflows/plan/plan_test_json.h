#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"
#include "tests/support/runner/build_tree.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace venkal::plan_test {

// A JSON text with single quotes for double quotes, so that tables of cases stay readable.
inline QJsonValue json(const char* text)
{
    QByteArray bytes(text);
    bytes.replace('\'', '"');
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + bytes + "]", &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.array().at(0);
}

inline QJsonObject object(const char* text)
{
    return json(text).toObject();
}

// What an encoder wrote, read back as a value.
inline QJsonValue reread(const OrderedJsonObject& object)
{
    return QJsonDocument::fromJson(object.toJson()).object();
}

// Decodes `text` with `Record::decode`, expecting an error of `kind` at `path`.
template <class Record>
void expectDecodingError(const char* text, JsonDecodingError::Kind kind, const QString& path)
{
    const auto decoded = Record::decode(json(text), QString());
    ASSERT_FALSE(decoded) << text;
    EXPECT_EQ(decoded.error().kind, kind) << text << " " << decoded.error().description().toStdString();
    EXPECT_EQ(decoded.error().codingPath, path) << text;
}

} // namespace venkal::plan_test

#include <QFile>

namespace venkal::plan_test {

// A document of tests/voice-workflows/fixtures.
inline QByteArray fixture(const char* name)
{
    QFile file(venkal::testing::checkoutPath(QStringLiteral(VENKAL_VOICE_WORKFLOW_FIXTURES "/") + QLatin1String(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

inline QJsonObject fixtureObject(const char* name)
{
    return QJsonDocument::fromJson(fixture(name)).object();
}

inline QByteArray documentOf(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace venkal::plan_test
