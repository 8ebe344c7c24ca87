#include <QPainter>

#include <gtest/gtest.h>

#include "ocr/engine/ocr_page_layout.h"

namespace tolva {
namespace {

// A page drawn from a grid: every letter a cell of ink (as a letter of text
// shows it: 9 px of 10 wide, 14 px tall, rows 22 px apart), spaces blank.
// The text is 14 px tall, so a gutter is 42 px: five spaces.
constexpr int kCell = 10;
constexpr int kPitch = 22;
constexpr int kInk = 14;
constexpr int kMargin = 20;

struct Grid {
    QStringList rows;
    bool framed = false;          // a window's border around it all
    std::vector<int> rulesUnder;  // rows under which a thin rule runs across the page
};

Grid grid(QStringList rows, bool framed = false, std::vector<int> rulesUnder = {}) {
    return {std::move(rows), framed, std::move(rulesUnder)};
}

QImage draw(const Grid& grid) {
    int columns = 0;
    for (const QString& row : grid.rows) columns = std::max(columns, int(row.size()));
    QImage page(2 * kMargin + columns * kCell, 2 * kMargin + int(grid.rows.size()) * kPitch,
                QImage::Format_Grayscale8);
    page.fill(250);
    QPainter p(&page);
    for (int r = 0; r < grid.rows.size(); ++r)
        for (int c = 0; c < grid.rows[r].size(); ++c)
            if (grid.rows[r][c] != u' ')
                p.fillRect(kMargin + c * kCell, kMargin + r * kPitch, kCell - 1, kInk, Qt::black);
    for (int r : grid.rulesUnder)
        p.fillRect(4, kMargin + r * kPitch + kInk + 3, page.width() - 8, 1, Qt::black);
    if (grid.framed) {
        p.setPen(Qt::black);
        p.drawRect(1, 1, page.width() - 3, page.height() - 3);
    }
    return page;
}

// What each piece holds, in reading order: its rows of the grid (the cells
// whose centre it holds) joined with "/", pieces joined with " | ".
QString readingOrder(const Grid& grid, const std::vector<OcrPiece>& pieces) {
    QStringList out;
    for (const OcrPiece& piece : pieces) {
        QStringList rows;
        for (int r = 0; r < grid.rows.size(); ++r) {
            const int centreY = kMargin + r * kPitch + kInk / 2;
            if (centreY < piece.rect.top() || centreY > piece.rect.bottom()) continue;
            QString row;
            for (int c = 0; c < grid.rows[r].size(); ++c) {
                const int centreX = kMargin + c * kCell + kCell / 2;
                if (centreX >= piece.rect.left() && centreX <= piece.rect.right()) row += grid.rows[r][c];
            }
            if (!row.trimmed().isEmpty()) rows << row.trimmed();
        }
        out << rows.join(u'/');
    }
    return out.join(QStringLiteral(" | "));
}

TEST(OcrPageLayout, OnlyRealColumnsAreReadColumnByColumnAndEveryRowIsInOnePieceInReadingOrder) {
    struct Case {
        const char* what;
        Grid grid;
        std::string expected;
    };
    // Lines of prose (14 letters: ten text heights) in two columns
    // apart by twelve spaces (eight and a half text heights), on one line
    // grid as a page set in columns has them.
    const QString a = QStringLiteral("ab cd ef gh ij"), b = QStringLiteral("kl mn op qr st"),
                  c = QStringLiteral("uv wx yz ab cd"), gap = QString(12, u' ');
    const QString m = QStringLiteral("mn op qr st uv"), n = QStringLiteral("wx yz ab cd ef"),
                  o = QStringLiteral("gh ij kl mn op");
    const QStringList columns = {a + gap + m, b + gap + n, c + gap + o};
    const std::string leftThenRight =
        (QStringList{a, b, c}.join(u'/') + QStringLiteral(" | ") + QStringList{m, n, o}.join(u'/'))
            .toStdString();
    const std::string rows = columns.join(u'/').toStdString();
    const Case cases[] = {
        {"two columns of prose apart by a gutter", grid(columns), leftThenRight},
        // A monospaced table: words line up in columns a space or two
        // apart, which is no gutter.
        {"a table of words a space or two apart",
         grid({"aa b  cc dd", "ee f  gg hh", "ii j  kk ll", "mm n  oo pp"}),
         "aa b  cc dd/ee f  gg hh/ii j  kk ll | mm n  oo pp"},
        // A listing's fields (`ls -l`, `ps`): cells on shared rows, apart by
        // more than a gutter below its first row, are rows.
        {"a listing whose fields stand apart below its first row",
         grid({"total 212", "drwx 1 ann       49 mar", "lrwx 1 ann       17 apr", "-rw- 1 ann     4096 jun",
               "-rw- 1 ann       93 jul"}),
         "total 212/drwx 1 ann       49 mar/lrwx 1 ann       17 apr | -rw- 1 ann     4096 jun/-rw- 1 ann     "
         "  93 jul"},
        {"a table's columns of short cells, a gutter apart",
         grid({"ab cd      mn op", "ef gh      qr st", "ij kl      uv wx"}),
         "ab cd      mn op/ef gh      qr st/ij kl      uv wx"},
        // Two lines are no column: a label and its value.
        {"a label and its value apart by a gutter, two lines", grid({"name       ann", "town       york"}),
         "name       ann/town       york"},
        {"a time at the end of one line of a paragraph",
         grid({"abc def ghi        xy", "jkl mno pqr", "stu vwx yz"}),
         "abc def ghi        xy/jkl mno pqr/stu vwx yz"},
        {"a heading over two columns, then a line under them",
         grid(QStringList{"heading over both columns", ""} + columns +
              QStringList{"", "a closing line under both"}),
         "heading over both columns | " + leftThenRight + " | a closing line under both"},
        {"a column longer than its neighbour",
         grid(columns + QStringList{"yz ab cd ef gh", "cd ef gh ij kl"}),
         (QStringList{a, b, c}.join(u'/') + QStringLiteral(" | yz ab cd ef gh/cd ef gh ij kl | ") +
          QStringList{m, n, o}.join(u'/'))
             .toStdString()},
        // A window's border around the text, and a rule under a heading
        // across the gutter: neither joins rows or columns.
        {"text in a window's border", grid(columns, true), leftThenRight},
        {"a rule under a heading, across the gutter",
         grid(QStringList{"a heading across both columns"} + columns, false, {0}),
         "a heading across both columns | " + leftThenRight},
    };
    // Tables whose gap after the first field is a gutter in some rows only:
    // a cell long in one row crosses it, or the table's header and its rule
    // of "+++-===" (a row of signs) do. Each row is read whole.
    const auto padded = [](const char* first, const char* rest, int width = 22) {
        return QString::fromLatin1(first).leftJustified(width, u' ') + QString::fromLatin1(rest);
    };
    const QStringList disks = {padded("name", "size used free mount"), padded("udev", "7.8G 0 7.8G 0% /dev"),
                               padded("tmpfs", "1.6G 2.1M 1.6G 1% /run"),
                               padded("//srv/share/projects", "1.8T 1.2T 611G /mnt"),
                               padded("sdb1", "916G 402G 468G /media")};
    const QStringList packages = {
        QStringLiteral("desired unknown install remove purge hold"),
        padded("||/ name", "version arch description", 25),
        QStringLiteral("+++-=====================-=======-====-==================="),
        padded("ii  aa", "1.0 all add and remove users", 25),
        padded("ii  bb", "2.6 amd64 package manager tool", 25),
        padded("ii  cc", "9.1 amd64 core utilities of it", 25),
        padded("ii  dd", "0.5 amd64 compliant shell too", 25)};
    const auto inThrees = [](const QStringList& rows) {
        QStringList pieces;
        for (qsizetype i = 0; i < rows.size(); i += 3) pieces << rows.mid(i, 3).join(u'/');
        return pieces.join(QStringLiteral(" | ")).toStdString();
    };
    const Case tables[] = {
        {"a table with one long cell in its first field", grid(disks), inThrees(disks)},
        {"a table under its header and its own rule", grid(packages), inThrees(packages)},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(tables), std::end(tables));
    for (const Case& c : all) {
        SCOPED_TRACE(c.what);
        const QImage page = draw(c.grid);
        const std::vector<OcrPiece> pieces = OcrPageLayout(page).pieces(3);
        EXPECT_EQ(readingOrder(c.grid, pieces).toStdString(), c.expected);
        for (const OcrPiece& piece : pieces) {
            EXPECT_LE(piece.lines, 3);
            EXPECT_EQ(piece.scale, 1);
        }
    }
}

TEST(OcrPageLayout, SmallPrintUnderLargerTextIsEnlargedOnItsOwn) {
    // Lines of 14 px ink, then two of 7 px, then one of 14 again.
    QImage page(400, 200, QImage::Format_Grayscale8);
    page.fill(250);
    QPainter p(&page);
    const int heights[] = {14, 14, 7, 7, 14};
    int y = 20;
    for (int h : heights) {
        for (int x = 20; x < 300; x += 12) p.fillRect(x, y, 10, h, Qt::black);
        y += h + 10;
    }
    p.end();
    const std::vector<OcrPiece> pieces = OcrPageLayout(page).pieces(8);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].lines, 2);
    EXPECT_EQ(pieces[0].scale, 1);
    EXPECT_EQ(pieces[1].lines, 2);
    EXPECT_GE(pieces[1].scale, 2);
    EXPECT_EQ(pieces[2].lines, 1);
    EXPECT_EQ(pieces[2].scale, 1);
    // Each reaches into the gaps around its ink, never over its neighbour's.
    for (std::size_t i = 1; i < pieces.size(); ++i)
        EXPECT_LE(pieces[i - 1].rect.bottom(), pieces[i].rect.top());
}

TEST(OcrPageLayout, APageWithoutInkHasNoPieces) {
    QImage page(300, 200, QImage::Format_Grayscale8);
    page.fill(250);
    EXPECT_TRUE(OcrPageLayout(page).pieces(3).empty());
}

}  // namespace
}  // namespace tolva
