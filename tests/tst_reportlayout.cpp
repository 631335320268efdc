#include "reportlayout.h"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace {

// Lines longer than this, or with a longer run of combining marks, are laid out without shaping
// and keep their layout between paints.
constexpr qsizetype LongLine = qsizetype(64) * 1024;
constexpr qsizetype LongestMarkRun = 64;

bool withoutShaping(const QFont &font)
{
    return (font.styleStrategy() & QFont::PreferNoShaping) != 0;
}

} // namespace

class TestReportLayout : public QObject
{
    Q_OBJECT

private slots:
    void longLines_data();
    void longLines();
    void shortReportAfterLongOne();
};

void TestReportLayout::longLines_data()
{
    QTest::addColumn<QString>("text");
    // The numbers of the blocks that keep their layout; shaping is left out where there is one.
    QTest::addColumn<QList<int>>("costlyBlocks");

    const QString limit(LongLine, u'Q');
    const QString over(LongLine + 1, u'Q');
    const QString acute = u"\u0301"_s;
    QTest::newRow("empty") << QString() << QList<int>();
    QTest::newRow("a report") << u"/a/clip.mp4\n\n mov, from 'clip.mp4':\n  Duration: 00:00:02.00"_s << QList<int>();
    QTest::newRow("line at the limit") << limit << QList<int>();
    QTest::newRow("line at the limit, then short lines") << QString(limit + u"\nab\ncd") << QList<int>();
    QTest::newRow("line over the limit") << over << QList<int>{0};
    QTest::newRow("long line between short ones")
        << QString(u"Duration: 1\n" + over + u"\n  Stream #0:0") << QList<int>{1};
    QTest::newRow("line at the limit, then one over") << QString(limit + u'\n' + over) << QList<int>{1};
    QTest::newRow("long line last, after a line end") << QString(u"a\n"_s.repeated(1000) + over) << QList<int>{1000};
    QTest::newRow("marks at the limit on one letter")
        << QString(u"title : a" + acute.repeated(LongestMarkRun) + u"\nb") << QList<int>();
    QTest::newRow("marks over the limit on one letter")
        << QString(u"title : a\ntitle : a" + acute.repeated(LongestMarkRun + 1) + u"b\nc") << QList<int>{1};
    QTest::newRow("many marks, a few to a letter") << QString(u"a\u0301\u0308"_s.repeated(10'000)) << QList<int>();
    QTest::newRow("marks past U+FFFF over the limit")
        << QString(u"a" + u"\U0001D167"_s.repeated(LongestMarkRun + 1)) << QList<int>{0};
}

// The text shows exactly as given; only the costly blocks keep their layout, and shaping is left
// out exactly when there is such a block.
void TestReportLayout::longLines()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, costlyBlocks);

    QPlainTextEdit area;
    area.resize(636, 500);
    const QFont areaFont = area.font();
    showReportText(&area, text);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));

    QCOMPARE(area.toPlainText(), text);
    QCOMPARE(area.font(), areaFont);
    QCOMPARE(withoutShaping(area.document()->defaultFont()), !costlyBlocks.isEmpty());
    for (QTextBlock block = area.document()->begin(); block.isValid(); block = block.next())
        QCOMPARE(block.layout()->cacheEnabled(), costlyBlocks.contains(block.blockNumber()));
}

// The settings for a long line must not stay behind for the next report.
void TestReportLayout::shortReportAfterLongOne()
{
    QPlainTextEdit area;
    showReportText(&area, QString(LongLine + 1, u'Q'));
    QVERIFY(withoutShaping(area.document()->defaultFont()));

    const QString report = u"Duration: 00:00:02.00\n  Stream #0:0: Video: h264"_s;
    showReportText(&area, report);
    QCOMPARE(area.toPlainText(), report);
    QVERIFY(!withoutShaping(area.document()->defaultFont()));
    QCOMPARE(area.document()->defaultFont(), area.font());
    for (QTextBlock block = area.document()->begin(); block.isValid(); block = block.next())
        QVERIFY(!block.layout()->cacheEnabled());
}

QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
