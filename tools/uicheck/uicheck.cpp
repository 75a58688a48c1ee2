// venkal-uicheck: renders one of the design-system views offscreen and writes a PNG of it and
// a JSON file with the geometry of its named parts, for a person to look at and for scripts to
// compare, and what the program's check of a shown window finds in it (a label cut by its room,
// one of the program's own texts shortened with "…", a control in the stock look, markup,
// another platform's window buttons, text under the contrast floor), printed and kept in the
// JSON's "findings". Every view is shown in one appearance, language and window size per run. It
// exits 0 when the check finds nothing, 1 when it finds something (the picture and the JSON are
// written all the same), 2 when it cannot run.
//
//   venkal-uicheck --list
//   venkal-uicheck --view buttons --appearance dark --language en --size 640x480 --out /tmp/ui

#include "tests/support/localization/cut_text_judgement.h"
#include "tools/uicheck/uicheck_shell_views.h"
#include "tools/uicheck/uicheck_views.h"
#include "ui-kit/access/shown_window_check.h"
#include "ui-kit/text/text_fit_witness.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTextStream>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <utility>

namespace {

// What a text the kit shortened showed, said after its whole text.
QString shownAs(const QString& shown) {
    return shown.isEmpty() ? QString() : QStringLiteral(" (shown as \"%1\")").arg(shown);
}

QJsonObject rectJson(const QRect& r) {
    return QJsonObject{{QStringLiteral("x"), r.x()},
                       {QStringLiteral("y"), r.y()},
                       {QStringLiteral("width"), r.width()},
                       {QStringLiteral("height"), r.height()}};
}

QJsonArray partsOf(QWidget* root) {
    QJsonArray parts;
    const auto children = root->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (child->objectName().isEmpty() || child->objectName().startsWith(QLatin1String("qt_"))) {
            continue;
        }
        const QRect inRoot(child->mapTo(root, QPoint(0, 0)), child->size());
        QJsonObject part{{QStringLiteral("name"), child->objectName()},
                         {QStringLiteral("class"), QString::fromLatin1(child->metaObject()->className())},
                         {QStringLiteral("visible"), child->isVisibleTo(root)},
                         {QStringLiteral("frame"), rectJson(inRoot)}};
        parts.append(part);
    }
    return parts;
}

int fail(const QString& message) {
    std::fprintf(stderr, "venkal-uicheck: %s\n", qPrintable(message));
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Pictures are the same on every machine: offscreen, 96 dpi, unless the caller says
    // otherwise.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    if (qgetenv("QT_FONT_DPI").isEmpty()) {
        qputenv("QT_FONT_DPI", "96");
    }
    // The theme fonts and symbols come from the checkout's resources unless told otherwise.
    if (qgetenv("VENKAL_DEV_ASSET_DIR").isEmpty()) {
        qputenv("VENKAL_DEV_ASSET_DIR", VENKAL_CHECKOUT_RESOURCES);
    }
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders a design-system view to a PNG and a geometry JSON."));
    parser.addHelpOption();
    const QCommandLineOption list(QStringLiteral("list"), QStringLiteral("List the views."));
    const QCommandLineOption view(QStringLiteral("view"), QStringLiteral("The view to render."), QStringLiteral("name"));
    const QCommandLineOption appearance(QStringLiteral("appearance"), QStringLiteral("dark, light or creative."),
                                        QStringLiteral("mode"), QStringLiteral("light"));
    const QCommandLineOption language(QStringLiteral("language"), QStringLiteral("Interface language code (en, zh, ja, ...)."),
                                      QStringLiteral("code"), QStringLiteral("en"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Window size WxH."), QStringLiteral("size"),
                                  QStringLiteral("640x480"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Output folder."), QStringLiteral("dir"),
                                 QStringLiteral("."));
    parser.addOptions({list, view, appearance, language, size, out});
    parser.process(app);

    if (parser.isSet(list)) {
        QTextStream stdoutStream(stdout);
        for (const QString& name : venkal::uicheck::viewNames()) {
            stdoutStream << name << '\n';
        }
        return 0;
    }
    const QString name = parser.value(view);
    if (!venkal::uicheck::viewNames().contains(name)) {
        return fail(QStringLiteral("unknown view \"%1\" (see --list)").arg(name));
    }
    const QStringList dims = parser.value(size).split(QLatin1Char('x'));
    bool okW = false, okH = false;
    const int width = dims.value(0).toInt(&okW);
    const int height = dims.value(1).toInt(&okH);
    if (dims.size() != 2 || !okW || !okH || width <= 0 || height <= 0) {
        return fail(QStringLiteral("size must be WxH, for example 640x480"));
    }
    const QString mode = parser.value(appearance);
    if (!venkal::uicheck::setAppearance(mode)) {
        return fail(QStringLiteral("appearance must be dark, light or creative"));
    }
    const QString lang = parser.value(language);
    // The texts the view draws through the kit are told to the check by the program's witness,
    // which reports into the output folder.
    QDir outDir(parser.value(out));
    if (!outDir.mkpath(QStringLiteral("."))) {
        return fail(QStringLiteral("cannot create %1").arg(outDir.path()));
    }
    qputenv("VENKAL_TEXT_FIT_REPORT", outDir.filePath(QStringLiteral("%1-%2-%3-fit.tsv").arg(name, mode, lang)).toUtf8());
    venkal::text_fit_witness::installFromEnvironment();

    std::unique_ptr<QWidget> root = venkal::uicheck::makeView(name, lang, QSize(width, height));
    root->resize(width, height);
    root->show();
    // The view is drawn once it settled as the program's own check of its shown windows waits
    // for them (the gallery's): layouts run, pages built over the next turns, and the folds and
    // fades it began as it came up (the main window's sidebar folding in a window narrower than
    // its fold width: halfway, its labels read as cut and faded) ended.
    bool settled = venkal::text_fit_witness::settleShownWindows();
    // A view taller at this width than the size asked for makes the picture taller: squeezed
    // to the size, its wrapping text would lose lines. The height comes from the view's height
    // for the width, since the size hint answers for the view's ideal (widest) layout.
    if (root->hasHeightForWidth()) {
        const int needed = root->heightForWidth(width);
        if (needed > root->height()) {
            root->resize(width, needed);
            settled = venkal::text_fit_witness::settleShownWindows();
        }
    }
    if (!settled) {
        std::fprintf(stderr, "venkal-uicheck: %s keeps changing; drawn as it stands\n", qPrintable(name));
    }

    const QString base = QStringLiteral("%1-%2-%3-%4x%5").arg(name, mode, lang).arg(width).arg(height);
    QDir dir(parser.value(out));
    if (!dir.mkpath(QStringLiteral("."))) {
        return fail(QStringLiteral("cannot create %1").arg(dir.path()));
    }
    const QString png = dir.filePath(base + QStringLiteral(".png"));
    if (!root->grab().save(png)) {
        return fail(QStringLiteral("cannot write %1").arg(png));
    }
    QJsonArray findings;
    using venkal::testing::CutTextKnown;
    // With each finding, how its text is known, and of a text the kit shortened, what it showed.
    struct Found {
        venkal::shown_window_check::Finding finding;
        CutTextKnown known;
        QString shown;
    };
    QList<Found> found;
    for (const venkal::shown_window_check::Finding& finding : venkal::text_fit_witness::checkWindow(*root))
        found.append({ finding, CutTextKnown::asShown, {} });
    // The texts the kit draws are measured by the witness as they are painted, not by the check:
    // one that lacks its room (its control's, where it lays out wider) is cut as a label is, and
    // one it shortened is told with its whole text and what it showed.
    for (const QString& line : venkal::text_fit_witness::unfitTexts()) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() == 6 || fields.size() == 7)
            found.append({ { fields[0], fields[2], QStringLiteral("needs %1, has %2").arg(fields[3], fields[4]), fields[5] },
                CutTextKnown::whole, fields.value(6) });
    }
    const QSet<QString>& catalogTexts = venkal::testing::catalogTextsOf(venkal::uicheck::uicheckLanguage(lang));
    const QList<QStringList>& catalogTemplates = venkal::testing::catalogTemplatesOf(venkal::uicheck::uicheckLanguage(lang));
    for (const auto& [finding, known, shown] : std::as_const(found)) {
        // Offscreen, the window stands where the platform put it: its screen's edge says nothing;
        // markup is judged by the gallery, which knows outside text.
        if (finding.kind == QLatin1String("off screen") || finding.kind == QLatin1String("rich text"))
            continue;
        // A shortened text is a fault when it is the program's own words; the views shorten on
        // purpose what the user or a server wrote, the views' sample names and titles here.
        if (finding.kind == QLatin1String("elided")
            && !venkal::testing::cutAgainstTheDesign(finding.kind, finding.object, finding.text, known, catalogTexts, catalogTemplates, shown)) {
            std::fprintf(stderr, "venkal-uicheck: elided on purpose: %s: %s (%s): %s%s\n", qPrintable(name), qPrintable(finding.object),
                         qPrintable(finding.measured), qPrintable(finding.text), qPrintable(shownAs(shown)));
            continue;
        }
        std::fprintf(stderr, "venkal-uicheck: %s: %s: %s (%s): %s%s\n", qPrintable(finding.kind), qPrintable(name), qPrintable(finding.object),
                     qPrintable(finding.measured), qPrintable(finding.text), qPrintable(shownAs(shown)));
        QJsonObject told{{QStringLiteral("kind"), finding.kind},
                         {QStringLiteral("object"), finding.object},
                         {QStringLiteral("measured"), finding.measured},
                         {QStringLiteral("text"), finding.text}};
        if (!shown.isEmpty())
            told.insert(QStringLiteral("shown"), shown);
        findings.append(told);
    }
    const QJsonObject geometry{{QStringLiteral("view"), name},
                               {QStringLiteral("appearance"), mode},
                               {QStringLiteral("language"), lang},
                               {QStringLiteral("size"), rectJson(QRect(QPoint(0, 0), root->size()))},
                               {QStringLiteral("parts"), partsOf(root.get())},
                               {QStringLiteral("findings"), findings}};
    QFile json(dir.filePath(base + QStringLiteral(".json")));
    if (!json.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return fail(QStringLiteral("cannot write %1").arg(json.fileName()));
    }
    json.write(QJsonDocument(geometry).toJson(QJsonDocument::Indented));
    QTextStream(stdout) << png << '\n' << json.fileName() << '\n';
    // A finding is a fault of the view: scripts that run the tool over the views stop on it.
    return findings.isEmpty() ? 0 : 1;
}
