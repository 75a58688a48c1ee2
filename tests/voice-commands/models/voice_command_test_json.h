#pragma once

#include "app/storage/json_decoding.h"
#include "tests/support/runner/qt_test_printing.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <gtest/gtest.h>

namespace venkal::voice_command_test {

// A JSON value written in a test as text.
inline QJsonValue jsonValue(const QByteArray& text)
{
    const QJsonDocument document = QJsonDocument::fromJson("[" + text + "]");
    EXPECT_TRUE(document.isArray()) << text.constData();
    return document.array().at(0);
}

inline QJsonObject jsonObject(const QByteArray& text)
{
    return jsonValue(text).toObject();
}


// The data-corruption message and coding path of a failed decode, "ok" when it succeeded.
template <class T> QString failure(const JsonResult<T>& result)
{
    if (result)
        return QStringLiteral("ok");
    return result.error().codingPath + QStringLiteral(": ") + result.error().message;
}

} // namespace venkal::voice_command_test
