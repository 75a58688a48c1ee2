#include "audio/live-preview/status_hud_live_preview.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace venkal {

enum class InterfaceLanguage;

namespace {

struct LivePreviewSpies {
    explicit LivePreviewSpies(StatusHUDLivePreview& model)
        : finalized(&model, &StatusHUDLivePreview::finalizedChanged)
        , volatileText(&model, &StatusHUDLivePreview::volatileTextChanged)
        , processing(&model, &StatusHUDLivePreview::isProcessingChanged)
        , copy(&model, &StatusHUDLivePreview::copyChanged)
    {
    }
    QList<int> counts() const
    {
        return { int(finalized.count()), int(volatileText.count()), int(processing.count()), int(copy.count()) };
    }
    QSignalSpy finalized;
    QSignalSpy volatileText;
    QSignalSpy processing;
    QSignalSpy copy;
};

const StatusHUDLivePreview::Copy kPreviewCopy { "badge", "hint", "finalizing", "listening" };

TEST(StatusHUDLivePreviewTest, UpdateTrimsTheHeadOfTheTranscript)
{
    struct Row {
        QString finalized;
        QString volatileText;
        QString shownFinalized;
        QString shownVolatile;
    };
    const QList<Row> rows {
        { "  hello", " world", "hello", " world" },
        { "   ", "  tail", "", "tail" },
        { "\n\u3000text", "", "text", "" },
        { "", "\tonly volatile", "", "only volatile" },
        { "kept ", " spaced ", "kept ", " spaced " },
    };
    for (const Row& row : rows) {
        StatusHUDLivePreview model;
        model.update(row.finalized, row.volatileText, false, kPreviewCopy);
        EXPECT_EQ(model.finalized(), row.shownFinalized);
        EXPECT_EQ(model.volatileText(), row.shownVolatile);
        EXPECT_TRUE(model.isActive());
    }
}

TEST(StatusHUDLivePreviewTest, AnnouncesOnlyWhatChanged)
{
    StatusHUDLivePreview model;
    LivePreviewSpies spies(model);
    model.update("a", "b", false, kPreviewCopy);
    EXPECT_EQ(spies.counts(), (QList<int> { 1, 1, 0, 1 }));
    model.clear();
    EXPECT_FALSE(model.isActive());
    model.update("a", "b", false, kPreviewCopy);
    EXPECT_TRUE(model.isActive());
    // Same values once more: nothing announced, still active.
    const QList<int> before = spies.counts();
    model.update("a", "b", false, kPreviewCopy);
    EXPECT_EQ(spies.counts(), before);
    model.update("a", "c", true, kPreviewCopy);
    EXPECT_EQ(spies.counts(), (QList<int> { before[0], before[1] + 1, before[2] + 1, before[3] }));
}

TEST(StatusHUDLivePreviewTest, ClearEmptiesTheTextsAndKeepsTheCopy)
{
    StatusHUDLivePreview model;
    LivePreviewSpies spies(model);
    // Clearing an inactive preview still announces the three.
    model.clear();
    EXPECT_EQ(spies.counts(), (QList<int> { 1, 1, 1, 0 }));
    model.update("done", " next", true, kPreviewCopy);
    model.clear();
    EXPECT_FALSE(model.isActive());
    EXPECT_EQ(model.finalized(), "");
    EXPECT_EQ(model.volatileText(), "");
    EXPECT_FALSE(model.isProcessing());
    EXPECT_EQ(model.copy(), kPreviewCopy);
}

TEST(StatusHUDLivePreviewTest, CopyTextsOfTheEightLanguages)
{
    // In the order of the interface languages: English, Spanish, German, French, Portuguese,
    // Chinese, Japanese, Korean.
    const QList<StatusHUDLivePreview::Copy> rows {
        { "Live preview", "Finalized when you stop", "Finalizing — the result replaces this", "Listening…" },
        { "Vista previa en vivo", "Se finaliza al terminar", "Finalizando: el resultado la reemplaza", "Escuchando…" },
        { "Live-Vorschau", "Fertig nach dem Stopp", "Wird finalisiert – Ergebnis folgt", "Hört zu …" },
        { "Aperçu en direct", "Finalisé à l’arrêt", "Finalisation : le résultat le remplace", "À l’écoute…" },
        { "Prévia ao vivo", "Finalizado ao parar", "Finalizando: o resultado a substitui", "Ouvindo…" },
        { "实时预览", "结束录音后整理", "正在整理，结果会替换这段预览", "正在聆听…" },
        { "ライブプレビュー", "録音を止めると仕上げます", "仕上げ中。結果に置き換わります", "聞き取り中…" },
        { "실시간 미리보기", "녹음을 마치면 정리돼요", "정리 중 · 결과로 바뀌어요", "듣는 중…" },
    };
    for (int index = 0; index < rows.size(); ++index) {
        SCOPED_TRACE(index);
        const auto copy = StatusHUDLivePreview::Copy::localLivePreview(static_cast<InterfaceLanguage>(index));
        EXPECT_EQ(copy.badge, rows[index].badge);
        EXPECT_EQ(copy.hint, rows[index].hint);
        EXPECT_EQ(copy.finalizing, rows[index].finalizing);
        EXPECT_EQ(copy.listening, rows[index].listening);
    }
    const auto english = StatusHUDLivePreview::Copy::localLivePreview(static_cast<InterfaceLanguage>(0));
    EXPECT_TRUE(english.listening.endsWith(QChar(0x2026)));
    EXPECT_TRUE(english.finalizing.contains(QChar(0x2014)));
    const auto german = StatusHUDLivePreview::Copy::localLivePreview(static_cast<InterfaceLanguage>(2));
    EXPECT_TRUE(german.finalizing.contains(QChar(0x2013)));
    EXPECT_TRUE(german.listening.endsWith(QStringLiteral(" \u2026")));
    const auto french = StatusHUDLivePreview::Copy::localLivePreview(static_cast<InterfaceLanguage>(3));
    EXPECT_EQ(french.hint.count(QChar(0x2019)), 1);
    EXPECT_EQ(french.listening.count(QChar(0x2019)), 1);
}

} // namespace
} // namespace venkal
