// libFuzzer target for the preview grid's readers: the first byte chooses
// CSV or XML and the options, the rest is the file. Any bytes give a grid
// whose rows are as wide as its captions, or a broken file said with where
// it broke, without crashing or hanging (XML entities stay within their
// bound).

#include "import/gridreaders.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t options = data[0];
    const QByteArray file(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    qvintake::TImportSettings s;
    qvintake::TPreviewGrid grid;
    qvintake::TReadProblem problem;
    if (options & 1) {
        s.recordsTag = QStringLiteral("Records");
        s.recordTag = QStringLiteral("Record");
        s.caseSensitiveNames = options & 2;
        if (!qvintake::LoadXmlPreview(file, s, &grid, &problem) && (problem.message.isEmpty() || !grid.rows.isEmpty()))
            std::abort();
    } else {
        s.csvDelimiter = (options & 2) ? QStringLiteral(";;") : QStringLiteral(";");
        s.fromLine = (options >> 2) & 3;
        s.toLine = (options >> 4) & 3;
        if (!qvintake::LoadCsvPreview(file, s, &grid, &problem) && problem.message.isEmpty())
            std::abort();
    }
    for (const QStringList& row : grid.rows) {
        if (row.size() != grid.columnCount())
            std::abort();
    }
    qvintake::DropEmptyColumns(&grid);
    QString date;
    qvintake::ReadDateCell(QString::fromLatin1(file.left(40)), s, &date);
    return 0;
}
