/*
 * Table-driven tests for two colour helpers. contrastRatio is checked against WCAG 2 figures.
 * readableTextColour must return whichever of its two candidate text colours the row expects for a
 * background.
 */
#include "textcontrast.h"

#include <QColor>
#include <QTest>

class TestTextContrast : public QObject
{
    Q_OBJECT

private slots:
    void ratio_data();
    void ratio();
    void readableColour_data();
    void readableColour();
};

void TestTextContrast::ratio_data()
{
    QTest::addColumn<QColor>("first");
    QTest::addColumn<QColor>("second");
    QTest::addColumn<double>("ratio");

    // Figures as WCAG 2 and common contrast checkers give them.
    QTest::newRow("black on white, the most there is") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("the order does not matter") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("a colour with itself") << QColor(0x77, 0x77, 0x77) << QColor(0x77, 0x77, 0x77) << 1.0;
    // These neighbouring greys sit either side of WCAG's 4.5 threshold, so a rounding slip in the
    // luminance maths shows up here.
    QTest::newRow("grey 767676 on white, just above 4.5") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
    QTest::newRow("grey 777777 on white, just below 4.5") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
    QTest::newRow("pure red on white") << QColor(Qt::red) << QColor(Qt::white) << 4.0;
    QTest::newRow("pure blue on black") << QColor(Qt::blue) << QColor(Qt::black) << 2.44;
    QTest::newRow("black on a dark button face 353535") << QColor(Qt::black) << QColor(0x35, 0x35, 0x35) << 1.71;
    QTest::newRow("black on a light button face efefef") << QColor(Qt::black) << QColor(0xef, 0xef, 0xef) << 18.26;
}

void TestTextContrast::ratio()
{
    QFETCH(QColor, first);
    QFETCH(QColor, second);
    QFETCH(double, ratio);

    // Rows are rounded to two places, hence the 0.01 tolerance. On failure the message shows the
    // computed ratio; for black on white WCAG gives (1 + 0.05) / (0 + 0.05) = 21.
    QVERIFY2(qAbs(contrastRatio(first, second) - ratio) < 0.01,
             qPrintable(QString::number(contrastRatio(first, second))));
}

void TestTextContrast::readableColour_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("preferred");
    QTest::addColumn<QColor>("alternative");
    QTest::addColumn<QColor>("chosen");

    const QColor black(Qt::black);
    const QColor white(Qt::white);
    QTest::newRow("black stays on a light face") << QColor(0xef, 0xef, 0xef) << black << white << black;
    QTest::newRow("a dark face takes the scheme's text colour") << QColor(0x35, 0x35, 0x35) << black << white << white;
    QTest::newRow("a black face takes the scheme's text colour")
        << black << black << QColor(Qt::yellow) << QColor(Qt::yellow);
    // At 808080 black gives about 5.3 and white about 3.9, so black is expected.
    QTest::newRow("a middle grey where neither reads: the better one")
        << QColor(0x80, 0x80, 0x80) << black << white << black;
    // Against 606060 the alternative 707070 is nearly the same grey and contrasts less than black,
    // so the preferred colour stays.
    QTest::newRow("a scheme whose text colour reads worse keeps black")
        << QColor(0x60, 0x60, 0x60) << black << QColor(0x70, 0x70, 0x70) << black;
}

void TestTextContrast::readableColour()
{
    QFETCH(QColor, background);
    QFETCH(QColor, preferred);
    QFETCH(QColor, alternative);
    QFETCH(QColor, chosen);

    QCOMPARE(readableTextColour(background, preferred, alternative), chosen);
}

// No QApplication is made, since the colour maths needs none.
QTEST_APPLESS_MAIN(TestTextContrast)
#include "tst_textcontrast.moc"
