#include "markdown-converter/markdown_conversion_task.h"

#include "insertion/selection/content_action_source_representation.h"
#include "platform/system/tasks/program_pool.h"

#include <qcoro/qcorofuture.h>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace venkal {

QCoro::Task<LocalContentActionResult> convertToMarkdownInBackground(ContentActionSourceRepresentation source,
    MarkdownConversionParameters parameters)
{
    // Only the fields the converter reads cross the thread: the selection lease and the
    // writing-check target stay with the caller.
    ContentActionSourceRepresentation copy;
    copy.id = source.id;
    copy.rawText = std::move(source.rawText);
    copy.html = std::move(source.html);
    copy.richText = std::move(source.richText);
    copy.sourceKind = source.sourceKind;
    QFuture<LocalContentActionResult> converted = QtConcurrent::run(programPool(),
        [copy = std::move(copy), parameters = std::move(parameters)] {
            return MarkdownContentConverter::convert(copy, parameters);
        });
    LocalContentActionResult result = co_await converted;
    co_return result;
}

} // namespace venkal
