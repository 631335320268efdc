/*
 * Table-driven tests for placedGeometry. It takes an outer size, frame margins, an available area
 * and a minimum inside size, and returns the inside rectangle.
 */
#include "windowplacement.h"

#include <QTest>

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void placedGeometry_data();
    void placedGeometry();
};

void TestWindowPlacement::placedGeometry_data()
{
    QTest::addColumn<QSize>("outerSize");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("minimumInside");
    QTest::addColumn<QRect>("inside");

    const QMargins none;
    // Left 1, top 20, right 1, bottom 5: the inside is 2 narrower and 25 shorter than the outer
    // size.
    const QMargins openbox(1, 20, 1, 5);
    const QSize main(636, 554);
    const QSize noMinimum(0, 0);
    // The outer rectangle, frame included, is 636 x 554 and centred: (1280 - 636) / 2 = 322,
    // (1024 - 554) / 2 = 235; the inside lies within the frame.
    QTest::newRow("no frame: the window is the outer size")
        << main << none << QRect(0, 0, 1280, 1024) << noMinimum << QRect(322, 235, 636, 554);
    QTest::newRow("a frame comes off the inside")
        << main << openbox << QRect(0, 0, 1280, 1024) << noMinimum << QRect(323, 255, 634, 529);
    // (994 - 554) / 2 = 220, plus the area's y of 30 and the top margin of 20, gives 270.
    QTest::newRow("an area below a panel is centred on itself")
        << main << openbox << QRect(0, 30, 1280, 994) << noMinimum << QRect(323, 270, 634, 529);
    QTest::newRow("a second screen to the right")
        << main << none << QRect(1280, 0, 1920, 1080) << noMinimum << QRect(1922, 263, 636, 554);
    // The 512 high area caps the outer height, so the inside is 512 - 10 - 3 = 499 high at y 10.
    QTest::newRow("a short screen: the height shrinks to the area, title bar on it")
        << main << QMargins(1, 10, 1, 3) << QRect(0, 0, 640, 512) << noMinimum << QRect(3, 10, 634, 499);
    QTest::newRow("a small screen: both sides shrink")
        << main << openbox << QRect(0, 0, 400, 300) << noMinimum << QRect(1, 20, 398, 275);
    // The minimum makes the outer 420 x 143, larger than the area, so the outer corner goes to 10,
    // 10.
    QTest::newRow("a fixed box too large is kept on, top-left first")
        << QSize(420, 143) << QMargins(1, 20, 1, 1) << QRect(10, 10, 300, 100) << QSize(418, 122)
        << QRect(11, 30, 418, 122);
    // (1024 - 143) / 2 = 440 in integer division, plus 20, gives 460.
    QTest::newRow("a fixed box that fits is centred by its outer rectangle")
        << QSize(420, 143) << QMargins(1, 20, 1, 1) << QRect(0, 0, 1280, 1024) << QSize(418, 122)
        << QRect(431, 460, 418, 122);
}

void TestWindowPlacement::placedGeometry()
{
    QFETCH(QSize, outerSize);
    QFETCH(QMargins, frame);
    QFETCH(QRect, available);
    QFETCH(QSize, minimumInside);
    QFETCH(QRect, inside);

    // The leading :: reaches the free function, which the slot of the same name would hide.
    QCOMPARE(::placedGeometry(outerSize, frame, available, minimumInside), inside);
}

QTEST_APPLESS_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
