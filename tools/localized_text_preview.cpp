// Prints an interface text in all eight languages, as the views would show it.
//   venkal_localized_text_preview "Step 2 of 5"              (rule T, English text)
//   venkal_localized_text_preview --chinese "第 2 步" "Step 2 of 5"
//   venkal_localized_text_preview --template "Step {0} of {1}" 2 5   (rule P)
#include "app/localization/venkal_copy.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    QTextStream out(stdout);
    QString chinese;
    bool templated = false;
    if (arguments.size() >= 2 && arguments.first() == QLatin1String("--chinese")) {
        chinese = arguments.at(1);
        arguments = arguments.mid(2);
    } else if (!arguments.isEmpty() && arguments.first() == QLatin1String("--template")) {
        templated = true;
        arguments.removeFirst();
    }
    if (arguments.isEmpty()) {
        QTextStream(stderr) << "usage: venkal_localized_text_preview [--chinese TEXT] ENGLISH\n"
                               "       venkal_localized_text_preview --template TEMPLATE [VALUE...]\n";
        return 2;
    }
    // "\n" in an argument stands for a line break, so multi-line texts can be given.
    const auto unescaped = [](QString text) { return text.replace(QLatin1String("\\n"), QLatin1String("\n")); };
    const QString english = unescaped(arguments.first());
    if (chinese.isEmpty())
        chinese = english;
    for (const venkal::InterfaceLanguage language : venkal::allCases<venkal::InterfaceLanguage>()) {
        const venkal::VenkalCopy copy(language);
        const QString shown = templated ? copy.templateText(english, english, arguments.mid(1))
                                        : copy.text(unescaped(chinese), english);
        out << venkal::rawValue(language).leftJustified(11) << shown << '\n';
    }
    return 0;
}
