#include "voice-lab/workspace/voice_lab_corpus_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_typography.h"
#include "app/shell/settings/settings_building_blocks.h"
#include "ui-kit/layout/top_aligned_layout.h"
#include "ui-kit/text/tracked_text.h"
#include "app/shell/pages/page_blocks.h"

#include <QBoxLayout>
#include <QLabel>

namespace venkal {

namespace {

using PageBlocks::label;

QVBoxLayout* corpusColumn(int spacing)
{
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QHBoxLayout* corpusRow(int spacing)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

PageSurfaceWidget::Look corpusPanelLook()
{
    PageSurfaceWidget::Look look;
    look.radius = 16;
    look.fill = &PageBlocks::card;
    look.stroke = &PageBlocks::outline;
    return look;
}

PageSurfaceWidget::Look corpusCapsule(PageBlocks::ColourSource fill)
{
    PageSurfaceWidget::Look look;
    look.capsule = true;
    look.fill = std::move(fill);
    return look;
}

QWidget* corpusPill(const QString& text, PageBlocks::ColourSource fill, PageBlocks::ColourSource colour, qreal horizontal,
    qreal vertical, QWidget* parent)
{
    auto* row = corpusRow(0);
    auto* pill = new PageSurfaceWidget(corpusCapsule(std::move(fill)), row, horizontal, vertical, parent);
    row->addWidget(label(text, VenkalTextStyle::caption, std::move(colour), 1, pill));
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return pill;
}

PageBlocks::ColourSource corpusWhite(qreal opacity)
{
    return [opacity] {
        QColor white(Qt::white);
        white.setAlphaF(opacity);
        return white;
    };
}

} // namespace

VoiceLabCorpusWidget::VoiceLabCorpusWidget(VoiceLabCorpusModel model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("voice-lab-corpus"));
    auto* column = corpusColumn(22);
    setLayout(column);
    column->addWidget(makeHeader());
    if (m_model.controller().pack()) {
        column->addWidget(makeProgressStrip());
        column->addWidget(makeCaptureWorkspace());
        column->addWidget(makeLocation());
    } else {
        column->addWidget(makeErrorState());
    }
}

QWidget* VoiceLabCorpusWidget::makeHeader()
{
    // At the top, every line of the wrapped explanation kept.
    auto* row = new TopAlignedRowLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto* header = new PageSurfaceWidget(corpusPanelLook(), row, 18, this);
    header->setObjectName(QStringLiteral("voice-lab-corpus-header"));

    PageSurfaceWidget::Look tileLook;
    tileLook.radius = 15;
    tileLook.fill = &PageBlocks::sidebar;
    auto* tileRow = corpusRow(0);
    auto* tile = new PageSurfaceWidget(tileLook, tileRow, 0, header);
    tile->setFixedSize(52, 52);
    tileRow->addWidget(new PageSymbolWidget(QStringLiteral("waveform.badge.mic"), 23, &PageBlocks::content, tile), 0, Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignTop);

    auto* titles = corpusColumn(6);
    auto* titleRow = corpusRow(10);
    titleRow->addWidget(label(m_model.text(QStringLiteral("本地语料录制"), QStringLiteral("Local corpus capture")),
        VenkalTextStyle::sectionTitle, &PageBlocks::textPrimary, 1, header));
    titleRow->addWidget(corpusPill(m_model.text(QStringLiteral("仅内部测试"), QStringLiteral("INTERNAL ONLY")), &PageBlocks::warning,
        &PageBlocks::onWarning, 9, 4, header));
    titleRow->addStretch(1);
    titles->addLayout(titleRow);
    titles->addWidget(PageBlocks::plainLabel(m_model.text(QStringLiteral("集中朗读固定脚本，试听后保存为可复用 WAV。录制和保存阶段不会调用 Firebase、ASR、模型或任何上传接口。"),
                                QStringLiteral("Read fixed scripts, review each take, and save reusable WAV files. Capture and save never call Firebase, ASR, a model, or an upload endpoint.")),
        VenkalTextStyle::body, PageBlocks::textSecondary(), header));
    auto* titleBox = new QWidget(header);
    titleBox->setLayout(titles);
    row->addWidget(titleBox, 1);

    auto* microphone = corpusColumn(5);
    microphone->setAlignment(Qt::AlignRight | Qt::AlignTop);
    auto addTrailing = [&](TrackedTextLabel* text) {
        TrackedTextStyle style = text->textStyle();
        style.alignment = Qt::AlignRight | Qt::AlignVCenter;
        text->setTextStyle(style);
        microphone->addWidget(text, 0, Qt::AlignRight);
    };
    addTrailing(label(m_model.text(QStringLiteral("当前麦克风"), QStringLiteral("Selected microphone")), VenkalTextStyle::caption,
        &PageBlocks::textSecondary, 1, header));
    TrackedTextLabel* name = label(m_model.microphoneName(), VenkalTextStyle::cardTitle, &PageBlocks::textPrimary, 1, header);
    name->setObjectName(QStringLiteral("voice-lab-microphone"));
    addTrailing(name);
    if (const std::optional<QString> detail = m_model.microphoneDetail())
        addTrailing(label(*detail, VenkalTextStyle::meta, &PageBlocks::textSecondary, 1, header));
    row->addLayout(microphone);
    return header;
}

QWidget* VoiceLabCorpusWidget::makeProgressStrip()
{
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("voice-lab-progress-strip"));
    auto* row = corpusRow(12);
    strip->setLayout(row);
    for (const VoiceLabCorpusModel::LanguageTile& tile : m_model.languageTiles()) {
        PageSurfaceWidget::Look look;
        look.radius = 14;
        look.fill = &PageBlocks::card;
        look.stroke = tile.selected ? PageBlocks::ColourSource(&PageBlocks::warning) : PageBlocks::ColourSource(&PageBlocks::outline);
        look.lineWidth = tile.selected ? 1.5 : 1.0;
        auto* column = corpusColumn(10);
        auto* button = new PageTileButton(look, column, 15, strip);
        button->setObjectName(QStringLiteral("voice-lab-language-") + VoiceLabScriptLanguages::rawValue(tile.language));
        button->setAccessibleName(tile.title);
        auto* titleRow = corpusRow(8);
        titleRow->addWidget(label(tile.title, VenkalTextStyle::cardTitle, &PageBlocks::textPrimary, 1, button), 1);
        titleRow->addWidget(label(tile.countText(), VenkalTextStyle::meta, &PageBlocks::textSecondary, 1, button));
        column->addLayout(titleRow);
        column->addWidget(new PageProgressBar(tile.recorded, tile.progressTotal(),
            tile.selected ? PageBlocks::ColourSource(&PageBlocks::warning) : PageBlocks::ColourSource(&PageBlocks::success), button));
        VoiceLabCaptureController* controller = &m_model.controller();
        connect(button, &QAbstractButton::clicked, controller, [controller, language = tile.language] { controller->selectLanguage(language); });
        row->addWidget(button, 1);
    }
    return strip;
}

QWidget* VoiceLabCorpusWidget::makeCaptureWorkspace()
{
    auto* column = corpusColumn(18);
    auto* panel = new PageSurfaceWidget(corpusPanelLook(), column, 18, this);
    panel->setObjectName(QStringLiteral("voice-lab-capture-workspace"));

    auto* top = corpusRow(16);
    top->setAlignment(Qt::AlignBottom);
    auto* picker = corpusColumn(7);
    picker->addWidget(label(m_model.text(QStringLiteral("朗读脚本"), QStringLiteral("Read-aloud script")), VenkalTextStyle::caption,
        &PageBlocks::textSecondary, 1, panel));
    const QList<QPair<QString, QString>> entries = m_model.pickerEntries();
    VoiceLabCorpusModel* model = &m_model;
    auto* menu = new SettingsMenuSelectorWidget(
        [model, entries](int index) {
            if (index >= 0 && index < entries.size())
                model->setSampleBinding(entries[index].first);
        },
        panel);
    menu->setObjectName(QStringLiteral("voice-lab-script-picker"));
    menu->setAccessibleName(m_model.text(QStringLiteral("朗读脚本"), QStringLiteral("Read-aloud script")));
    menu->setMinimumWidth(280);
    QList<SettingsMenuOption> options;
    int selection = -1;
    for (int index = 0; index < entries.size(); ++index) {
        options.append({ index, entries[index].second });
        if (entries[index].first == m_model.sampleBinding())
            selection = index;
    }
    menu->setOptions(options, selection);
    picker->addWidget(menu, 0, Qt::AlignLeft);
    top->addLayout(picker);
    top->addStretch(1);
    const std::optional<VoiceLabScript> sample = m_model.controller().selectedSample();
    if (sample) {
        auto* pills = corpusRow(8);
        for (const VoiceLabCorpusModel::StatusPill& pill : m_model.statusPills(*sample))
            pills->addWidget(corpusPill(pill.text, &PageBlocks::panel,
                pill.highlighted ? PageBlocks::ColourSource(&PageBlocks::success) : PageBlocks::ColourSource(&PageBlocks::textSecondary),
                9, 5, panel));
        top->addLayout(pills);
    }
    column->addLayout(top);
    if (!sample)
        return panel;

    column->addWidget(makeScriptCard(*sample, panel));
    column->addWidget(makeControls(*sample, panel));
    const QList<VoiceLabCorpusModel::Metric> metrics = m_model.statusMetrics(*sample);
    if (!metrics.isEmpty()) {
        PageSurfaceWidget::Look cardLook;
        cardLook.fill = &PageBlocks::panel;
        auto* row = corpusRow(18);
        auto* card = new PageSurfaceWidget(cardLook, row, 14, panel);
        card->setObjectName(QStringLiteral("voice-lab-capture-status"));
        for (const VoiceLabCorpusModel::Metric& metric : metrics) {
            auto* cell = corpusColumn(3);
            cell->addWidget(label(metric.label, VenkalTextStyle::caption, &PageBlocks::textSecondary, 1, card));
            cell->addWidget(label(metric.value, VenkalTextStyle::meta, &PageBlocks::textPrimary, 1, card));
            row->addLayout(cell);
        }
        row->addStretch(1);
        column->addWidget(card);
    }
    if (const std::optional<QString>& message = m_model.controller().message()) {
        TrackedTextLabel* line = label(*message, VenkalTextStyle::meta, &PageBlocks::textSecondary, 0, panel);
        line->setObjectName(QStringLiteral("voice-lab-capture-message"));
        column->addWidget(line);
    }
    return panel;
}

QWidget* VoiceLabCorpusWidget::makeScriptCard(const VoiceLabScript& sample, QWidget* parent)
{
    PageSurfaceWidget::Look look;
    look.radius = 16;
    // The script card keeps its dark look in every appearance.
    look.fill = [] { return QColor::fromRgbF(0.075f, 0.075f, 0.09f, 1.0f); };
    auto* column = corpusColumn(14);
    auto* card = new PageSurfaceWidget(look, column, 20, parent);
    card->setObjectName(QStringLiteral("voice-lab-script-card"));
    auto* titleRow = corpusRow(8);
    titleRow->addWidget(label(sample.title, VenkalTextStyle::sectionTitle, corpusWhite(1.0), 0, card), 1);
    titleRow->addWidget(label(sample.id, VenkalTextStyle::meta, corpusWhite(0.55), 1, card));
    column->addLayout(titleRow);
    QFont scriptFont = VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 21);
    QLabel* script = PageBlocks::selectableLabel(sample.readAloudText, scriptFont, Qt::white, card);
    script->setObjectName(QStringLiteral("voice-lab-script-text"));
    column->addWidget(script);
    const QStringList chips = VoiceLabCorpusModel::riskChips(sample);
    if (!chips.isEmpty()) {
        auto* chipRow = corpusRow(8);
        for (const QString& chip : chips)
            chipRow->addWidget(corpusPill(chip, corpusWhite(0.09), corpusWhite(0.76), 9, 5, card));
        chipRow->addStretch(1);
        column->addLayout(chipRow);
    }
    if (const std::optional<QString> facts = m_model.protectedFactsLine(sample)) {
        QColor factsColour(Qt::white);
        factsColour.setAlphaF(0.58);
        column->addWidget(PageBlocks::selectableLabel(*facts, venkalFont(VenkalTextStyle::meta).trackedFont(), factsColour, card));
    }
    return card;
}

QWidget* VoiceLabCorpusWidget::makeControls(const VoiceLabScript& sample, QWidget* parent)
{
    auto* controls = new QWidget(parent);
    controls->setObjectName(QStringLiteral("voice-lab-capture-controls"));
    auto* row = corpusRow(12);
    controls->setLayout(row);
    static const QStringList actionNames { QStringLiteral("stop"), QStringLiteral("cancel"), QStringLiteral("toggle-playback"),
        QStringLiteral("accept"), QStringLiteral("retake"), QStringLiteral("record"), QStringLiteral("play-saved") };
    VoiceLabCorpusModel* model = &m_model;
    for (const VoiceLabCorpusModel::Button& spec : m_model.buttons(sample)) {
        VenkalButtonModel look { spec.title, spec.symbol };
        std::optional<QColor> tint;
        switch (spec.look) {
        case VoiceLabCorpusModel::ButtonLook::prominentWarning:
            tint = PageBlocks::warning();
            break;
        case VoiceLabCorpusModel::ButtonLook::prominentSuccess:
            tint = PageBlocks::success();
            break;
        case VoiceLabCorpusModel::ButtonLook::borderedProminent:
            break;
        case VoiceLabCorpusModel::ButtonLook::bordered:
            look.kind = VenkalButtonKind::outline;
            break;
        }
        look.isEnabled = spec.enabled;
        VenkalButtonWidget* button = PageBlocks::button(look, tint, controls);
        button->setObjectName(QStringLiteral("voice-lab-capture-") + actionNames.value(int(spec.action)));
        connect(button, &QAbstractButton::clicked, controls, [model, action = spec.action, sample] { model->press(action, sample); });
        row->addWidget(button);
    }
    if (m_model.controller().isRecording()) {
        auto* badge = corpusRow(8);
        badge->addWidget(new PageDotWidget(9, QColor(255, 59, 48), controls), 0, Qt::AlignVCenter);
        TrackedTextLabel* text = label(m_model.text(QStringLiteral("正在录音 · 不会上传"), QStringLiteral("Recording · no upload")),
            VenkalTextStyle::meta, &PageBlocks::textSecondary, 1, controls);
        text->setObjectName(QStringLiteral("voice-lab-recording-badge"));
        badge->addWidget(text);
        row->addLayout(badge);
    }
    row->addStretch(1);
    return controls;
}

QWidget* VoiceLabCorpusWidget::makeLocation()
{
    auto* row = corpusRow(16);
    auto* panel = new PageSurfaceWidget(corpusPanelLook(), row, 18, this);
    panel->setObjectName(QStringLiteral("voice-lab-corpus-location"));
    row->addWidget(new PageSymbolWidget(QStringLiteral("externaldrive.fill.badge.checkmark"), 22, &PageBlocks::success, panel), 0, Qt::AlignVCenter);
    auto* texts = corpusColumn(5);
    texts->addWidget(label(m_model.text(QStringLiteral("本地数据集"), QStringLiteral("Local dataset")), VenkalTextStyle::cardTitle,
        &PageBlocks::textPrimary, 1, panel));
    QLabel* path = PageBlocks::selectableLabel(m_model.datasetPath(), venkalFont(VenkalTextStyle::meta).trackedFont(),
        PageBlocks::textSecondary(), panel);
    path->setObjectName(QStringLiteral("voice-lab-dataset-path"));
    path->setMaximumHeight(path->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(path);
    row->addLayout(texts, 1);
    VenkalButtonModel reveal { m_model.text(QStringLiteral("在文件管理器中显示"), QStringLiteral("Show in File Manager")) };
    reveal.kind = VenkalButtonKind::outline;
    VenkalButtonWidget* button = PageBlocks::button(reveal, std::nullopt, panel);
    button->setObjectName(QStringLiteral("voice-lab-reveal-dataset"));
    VoiceLabCaptureController* controller = &m_model.controller();
    connect(button, &QAbstractButton::clicked, controller, [controller] { controller->revealDatasetInFileManager(); });
    row->addWidget(button, 0, Qt::AlignVCenter);
    return panel;
}

QWidget* VoiceLabCorpusWidget::makeErrorState()
{
    auto* column = corpusColumn(8);
    auto* panel = new PageSurfaceWidget(corpusPanelLook(), column, 18, this);
    panel->setObjectName(QStringLiteral("voice-lab-corpus-error"));
    column->addWidget(label(m_model.text(QStringLiteral("无法加载脚本包"), QStringLiteral("Script pack unavailable")), VenkalTextStyle::sectionTitle,
        &PageBlocks::textPrimary, 1, panel));
    column->addWidget(label(m_model.errorMessage(), VenkalTextStyle::body, &PageBlocks::textSecondary, 0, panel));
    return panel;
}

} // namespace venkal

#include "moc_voice_lab_corpus_widget.cpp"
