/*
 * Checks that text and focus marks in the main window and the About box stay readable under three
 * palettes: the style's standard one, a dark one and a high-contrast one. Each data row sets the
 * application palette and shows the widgets, then grabs pieces of them as images. The contrast of
 * each piece is worked out from counts of its pixel colours through contrastRatio, and compared
 * with MinimumTextContrast for text or 3 : 1 for the focus frame. cleanup puts the standard
 * palette back after every row, so one scheme never carries over into the next row or test.
 */
#include "aboutdialog.h"
#include "mainwindow.h"
#include "textcontrast.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTest>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// How many pixels of each colour an image has.
QHash<QRgb, int> colourCounts(const QImage &image)
{
    // Keyed by the raw QRgb, alpha included; an empty image gives an empty hash.
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    return counts;
}

// The colour that covers most pixels.
QRgb commonest(const QHash<QRgb, int> &counts)
{
    // On an empty hash the result stays 0. Only a strictly larger count replaces the choice, so on
    // a tie the colour the hash yields first wins.
    QRgb found = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            found = it.key();
        }
    }
    return found;
}

// The contrast of a piece of painted text: the colour that covers most of the piece is its
// background, and the painted colour that stands out most from it is the text's (the middle of a
// stroke, where smoothing leaves the text's own colour).
double paintedContrast(const QImage &piece)
{
    const QHash<QRgb, int> counts = colourCounts(piece);
    const QColor background(commonest(counts));
    // Starts at the ratio of a colour with itself, so a piece of one colour scores 1 : 1; the
    // background's own entry can never raise it.
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrastRatio(QColor(it.key()), background));
    return best;
}

QImage grabbed(QWidget *widget, const QRect &area)
{
    // area is in the widget's own coordinates, as actionGeometry and tabRect give them.
    return widget->grab(area).toImage();
}

QPalette darkScheme()
{
    // Text roles are white on dark faces. Light, Midlight, Mid and Dark are derived from the face
    // (lighter() is 150 %, lighter(125) is 125 %, darker(150) is two thirds as bright), so bevels
    // keep their order from light to dark.
    QPalette dark;
    const QColor face(0x35, 0x35, 0x35);
    dark.setColor(QPalette::Window, face);
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x23, 0x23, 0x23));
    dark.setColor(QPalette::AlternateBase, face);
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, face);
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::BrightText, Qt::red);
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    dark.setColor(QPalette::Light, face.lighter());
    dark.setColor(QPalette::Midlight, face.lighter(125));
    dark.setColor(QPalette::Mid, face.darker(150));
    dark.setColor(QPalette::Dark, face.darker());
    dark.setColor(QPalette::Shadow, Qt::black);
    return dark;
}

QPalette highContrastScheme()
{
    // Every background role, Shadow and Dark included, is black, and Light, Midlight and Mid are
    // white, so frames drawn from them are white on black.
    QPalette contrast;
    const QColor face(Qt::black);
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button,
                                           QPalette::Shadow, QPalette::Dark})
        contrast.setColor(role, face);
    contrast.setColor(QPalette::WindowText, Qt::white);
    contrast.setColor(QPalette::Text, Qt::white);
    contrast.setColor(QPalette::ButtonText, Qt::yellow);
    contrast.setColor(QPalette::BrightText, Qt::yellow);
    // A light cyan, so the black HighlightedText on it still reads.
    contrast.setColor(QPalette::Highlight, QColor(0x1a, 0xeb, 0xff));
    contrast.setColor(QPalette::HighlightedText, Qt::black);
    contrast.setColor(QPalette::Light, Qt::white);
    contrast.setColor(QPalette::Midlight, Qt::white);
    contrast.setColor(QPalette::Mid, Qt::white);
    return contrast;
}

} // namespace

class TestColourSchemes : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void everyTextReads_data();
    void everyTextReads();
    void linkFocusFrameStandsOut_data();
    void linkFocusFrameStandsOut();
};

void TestColourSchemes::cleanup()
{
    // Runs after every row of every test, so each row starts from the style's palette and not from
    // the previous scheme.
    QApplication::setPalette(QApplication::style()->standardPalette());
}

void TestColourSchemes::everyTextReads_data()
{
    QTest::addColumn<QPalette>("scheme");

    QTest::newRow("default") << QApplication::style()->standardPalette();
    QTest::newRow("dark") << darkScheme();
    QTest::newRow("high contrast") << highContrastScheme();
}

void TestColourSchemes::everyTextReads()
{
    QFETCH(QPalette, scheme);
    QApplication::setPalette(scheme);

    // Built after setPalette, so every widget starts out with the scheme.
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *report = window.findChild<QPlainTextEdit *>(u"report"_s);
    // Gives the report viewport glyphs to measure; an empty viewport would be a single colour and
    // score 1 : 1.
    report->setPlainText(u"Input #0, matroska,webm, from 'clip.mkv':\n  Duration: 00:00:02.00"_s);

    QList<std::pair<QString, QImage>> pieces;
    // Each top-level menu gives two pieces: its title in the bar and its popup. adjustSize comes
    // first so that the popup has its laid-out size when grab paints it without it being shown.
    for (QAction *menu : window.menuBar()->actions()) {
        pieces.append(
            {u"menu bar: "_s + menu->text(), grabbed(window.menuBar(), window.menuBar()->actionGeometry(menu))});
        menu->menu()->adjustSize();
        pieces.append({u"menu: "_s + menu->text(), menu->menu()->grab().toImage()});
    }
    auto *tabs = window.findChild<QTabBar *>();
    // Only the first tab is measured.
    pieces.append({u"page tab"_s, grabbed(tabs, tabs->tabRect(0))});
    pieces.append({u"report area"_s, grabbed(report->viewport(), report->viewport()->rect())});

    // The About box is found among the window's children, so it exists before it is opened; the
    // QVERIFY ends the row if it is not there.
    auto *box = window.findChild<AboutDialog *>();
    QVERIFY(box);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    const QList<QLabel *> labels = box->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        // Labels with empty text are skipped, as there is no text of theirs to measure.
        if (!label->text().isEmpty())
            pieces.append({u"About: "_s + label->text(), grabbed(box, label->geometry())});
    }
    // The middle of the button, where its caption is, without the frame around it.
    auto *ok = box->findChild<QPushButton *>();
    // Six pixels are trimmed from every side: an 80 × 30 button gives a 68 × 18 piece.
    constexpr int ButtonFrame = 6;
    pieces.append(
        {u"About: OK"_s, grabbed(box, ok->geometry().adjusted(ButtonFrame, ButtonFrame, -ButtonFrame, -ButtonFrame))});

    // std::as_const keeps the range-for from detaching the shared list.
    for (const auto &[text, piece] : std::as_const(pieces)) {
        const double contrast = paintedContrast(piece);
        // The message names the piece and its ratio to two places, e.g. "page tab has a contrast
        // of 2.87 : 1".
        QVERIFY2(contrast >= MinimumTextContrast,
                 qPrintable(u"%1 has a contrast of %2 : 1"_s.arg(text).arg(contrast, 0, 'f', 2)));
        // Setting this variable prints every ratio, including those that pass.
        if (qEnvironmentVariableIsSet("QUORVEL_SHOW_CONTRAST"))
            qInfo("%s: %.2f", qPrintable(text), contrast);
    }
}

void TestColourSchemes::linkFocusFrameStandsOut_data()
{
    QTest::addColumn<QPalette>("scheme");
    QTest::addColumn<QString>("link");

    // The same three schemes as everyTextReads, each paired with both links, giving six rows such
    // as "dark, web address".
    const QList<std::pair<const char *, QPalette>> schemes{{"default", QApplication::style()->standardPalette()},
                                                           {"dark", darkScheme()},
                                                           {"high contrast", highContrastScheme()}};
    for (const auto &[name, scheme] : schemes) {
        // The second value is the object name of the link's label in the About box.
        QTest::addRow("%s, web address", name) << scheme << u"webAddress"_s;
        QTest::addRow("%s, e-mail address", name) << scheme << u"mailAddress"_s;
    }
}

// The frame that shows which link has the focus: the pixels that change when the link takes the
// focus, against the box's background around the link. Non-text marks need 3 : 1 (WCAG 2).
void TestColourSchemes::linkFocusFrameStandsOut()
{
    QFETCH(QPalette, scheme);
    QFETCH(QString, link);
    QApplication::setPalette(scheme);
    constexpr double MinimumMarkContrast = 3;

    AboutDialog box;
    box.show();
    // Waits for an active window rather than only an exposed one, so that setFocus takes effect in
    // it.
    QVERIFY(QTest::qWaitForWindowActive(&box));
    auto *label = box.findChild<QLabel *>(link);
    QVERIFY(label);
    // The link with a little of the box around it.
    const QRect area = label->geometry().adjusted(-2, -2, 2, 2);
    const QImage unfocused = grabbed(&box, area);
    // Given as a move by Tab, so the focus is shown as it would be for the keyboard.
    label->setFocus(Qt::TabFocusReason);
    // The focus arrives through the event loop, so this polls for it up to QTRY's timeout.
    QTRY_VERIFY(label->hasFocus());
    const QImage focused = grabbed(&box, area);

    QHash<QRgb, int> frame;
    // Pixels that differ between the two grabs are counted by their focused colour; the commonest
    // of them is taken as the frame's colour.
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            if (focused.pixel(x, y) != unfocused.pixel(x, y))
                ++frame[focused.pixel(x, y)];
        }
    }
    QVERIFY2(!frame.isEmpty(), "the focus shows nowhere");
    // The commonest colour of the unfocused grab is the box behind the link.
    const double contrast = contrastRatio(QColor(commonest(frame)), QColor(commonest(colourCounts(unfocused))));
    if (qEnvironmentVariableIsSet("QUORVEL_SHOW_CONTRAST"))
        qInfo("focus frame: %.2f", contrast);
    QVERIFY2(contrast >= MinimumMarkContrast,
             qPrintable(u"the focus frame has a contrast of %1 : 1"_s.arg(contrast, 0, 'f', 2)));
}

QTEST_MAIN(TestColourSchemes)
#include "tst_colourschemes.moc"
