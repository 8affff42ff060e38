// Arbitrary text as a guide article and as a subtopic id: the markup gives typed lines and pages for anything
// (never no page), the bold runs put the line back together, and an unknown id is simply not in the catalogue.
#include "guides/guidecatalogue.h"
#include "guides/guidemarkup.h"

#include <cstdint>
#include <cstdlib>

using namespace tolvane::guides;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString content = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::vector<GuideElement> elements = parseGuideMarkup(content);
    for (const GuideElement &element : elements) {
        QString joined;
        for (const InlineRun &run : inlineBoldRuns(element.text))
            joined += run.text;
        // Bold markers are dropped, nothing else.
        if (joined.size() > element.text.size())
            std::abort();
    }
    if (buildGuidePages(QStringLiteral("Guide"), content, {QStringLiteral("more"), QStringLiteral("none")}).empty())
        std::abort();
    (void)guideArticlePath(content);
    (void)findGuideSubtopic(content, GuideScreenActions{});
    return 0;
}
