#include "aboutdialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>

using namespace Qt::StringLiterals;

// Stands in for the browser and the mail program.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Each address handed to open, in order, as text; cleared by cleanup so a row compares only
    // its own.
    QStringList opened;

public slots:
    // Reached by its name "open" through QDesktopServices::setUrlHandler, so it must stay a slot
    // taking a QUrl.
    void open(const QUrl &url) { opened << url.toString(); }
};

using BoxAction = std::function<void(AboutDialog &)>;
// Lets a lambda that acts on the box be a data column of closing_data.
Q_DECLARE_METATYPE(BoxAction)

class TestAbout : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void noticeYear();
    void links_data();
    void links();
    void keyboard();
    void closing_data();
    void closing();
    void placement();

private:
    // The schemes the two links use; each is routed to m_catcher, so a test never starts a real
    // browser or mail program.
    const QStringList m_schemes{u"https"_s, u"mailto"_s};
    UrlCatcher m_catcher;
};

void TestAbout::init()
{
    for (const QString &scheme : m_schemes)
        QDesktopServices::setUrlHandler(scheme, &m_catcher, "open");
}

void TestAbout::cleanup()
{
    for (const QString &scheme : m_schemes)
        QDesktopServices::unsetUrlHandler(scheme);
    m_catcher.opened.clear();
}

void TestAbout::noticeYear()
{
    QDate today(2019, 12, 31);
    // The clock captures today by reference, so changing it between shows is seen: the notice must
    // say 2019, then 2031 after the next show, which means the year is read at each show and not
    // only at construction.
    AboutDialog box(nullptr, [&today] { return today; });
    const auto *notice = box.findChild<QLabel *>(u"copyrightNotice"_s);
    QVERIFY(notice);

    box.show();
    QCOMPARE(notice->text(), u"Copyright \u00A9 Quorvel developers, 2019"_s);
    box.hide();
    today = QDate(2031, 1, 1);
    box.show();
    QCOMPARE(notice->text(), u"Copyright \u00A9 Quorvel developers, 2031"_s);
}

void TestAbout::links_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("opened");
    // The key that opens the link once Tab has reached it; none: a click.
    QTest::addColumn<QKeyCombination>("key");

    const QString web = u"https://quorvel.example.org/"_s;
    const QString mail = u"support@quorvel.example.org"_s;
    // A default-constructed QKeyCombination stands for no key; links compares against it to choose
    // a mouse click.
    const QKeyCombination click;
    const QKeyCombination space(Qt::Key_Space);
    const QKeyCombination enter(Qt::Key_Return);
    const QKeyCombination keypadEnter(Qt::KeypadModifier, Qt::Key_Enter);
    QTest::newRow("web address clicked") << u"webAddress"_s << web << web << click;
    QTest::newRow("web address, Tab and Space") << u"webAddress"_s << web << web << space;
    QTest::newRow("web address, Tab and Enter") << u"webAddress"_s << web << web << enter;
    QTest::newRow("web address, Tab and keypad Enter") << u"webAddress"_s << web << web << keypadEnter;
    // The label shows the bare address while the handler receives it with mailto: in front.
    QTest::newRow("e-mail address clicked") << u"mailAddress"_s << mail << u"mailto:"_s + mail << click;
    QTest::newRow("e-mail address, Tab and Space") << u"mailAddress"_s << mail << u"mailto:"_s + mail << space;
    QTest::newRow("e-mail address, Tab and Enter") << u"mailAddress"_s << mail << u"mailto:"_s + mail << enter;
}

void TestAbout::links()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(QString, opened);
    QFETCH(QKeyCombination, key);

    AboutDialog box;
    box.show();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    auto *label = box.findChild<QLabel *>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), shown);
    QVERIFY(label->font().underline());
    QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);

    if (key != QKeyCombination()) {
        // Grabbed before the label has focus, so the later grab can prove that focus changes how
        // it looks.
        const QImage unfocused = label->grab().toImage();
        // From OK, Tab goes round to the links.
        do {
            QTest::keyClick(box.focusWidget(), Qt::Key_Tab);
            // Checked at each Tab: if OK came round again before the label, the label is not in
            // the tab chain, and the test fails here rather than looping for ever.
            QVERIFY(box.focusWidget() != box.findChild<QPushButton *>(u"okButton"_s));
        } while (box.focusWidget() != label);
        QVERIFY2(label->grab().toImage() != unfocused, "no visible focus mark");
        QTest::keyClick(label, key.key(), key.keyboardModifiers());
        // Opening a link leaves the box open; OK was not pressed.
        QVERIFY(box.isVisible());
    } else {
        QTest::mouseClick(label, Qt::LeftButton);
    }
    // Exactly one opening of the expected address: none, or the same one twice, fails.
    QCOMPARE(m_catcher.opened, QStringList{opened});
}

void TestAbout::keyboard()
{
    AboutDialog box;
    box.show();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    QVERIFY(box.focusWidget());
    QCOMPARE(box.focusWidget()->objectName(), u"okButton"_s);

    QStringList order;
    // Three Tabs from OK go once round the whole chain and back to OK.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(box.focusWidget(), Qt::Key_Tab);
        order << box.focusWidget()->objectName();
    }
    QCOMPARE(order, (QStringList{u"webAddress"_s, u"mailAddress"_s, u"okButton"_s}));

    // Shown again after a link had the focus, the box opens with OK ready again.
    QTest::keyClick(box.focusWidget(), Qt::Key_Tab);
    QCOMPARE(box.focusWidget()->objectName(), u"webAddress"_s);
    box.hide();
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // OK has the focus again even though a link had it when the box was hidden.
    QCOMPARE(box.focusWidget()->objectName(), u"okButton"_s);
}

void TestAbout::closing_data()
{
    QTest::addColumn<BoxAction>("act");
    QTest::addColumn<bool>("closes");

    QTest::newRow("OK clicked") << BoxAction([](AboutDialog &box) {
        QTest::mouseClick(box.findChild<QPushButton *>(u"okButton"_s), Qt::LeftButton);
    }) << true;
    QTest::newRow("Return") << BoxAction([](AboutDialog &box) { QTest::keyClick(&box, Qt::Key_Return); }) << true;
    QTest::newRow("keypad Enter") << BoxAction([](AboutDialog &box) {
        QTest::keyClick(&box, Qt::Key_Enter, Qt::KeypadModifier);
    }) << true;
    QTest::newRow("Return on a focused link opens it, not OK") << BoxAction([](AboutDialog &box) {
        auto *link = box.findChild<QLabel *>(u"mailAddress"_s);
        link->setFocus();
        QTest::keyClick(link, Qt::Key_Return);
    }) << false;
    QTest::newRow("Esc on a focused link does nothing") << BoxAction([](AboutDialog &box) {
        auto *link = box.findChild<QLabel *>(u"webAddress"_s);
        link->setFocus();
        QTest::keyClick(link, Qt::Key_Escape);
    }) << false;
    QTest::newRow("title-bar close") << BoxAction([](AboutDialog &box) { box.close(); }) << true;
    QTest::newRow("Esc does nothing") << BoxAction([](AboutDialog &box) { QTest::keyClick(&box, Qt::Key_Escape); })
                                      << false;
}

void TestAbout::closing()
{
    QFETCH(BoxAction, act);
    QFETCH(bool, closes);

    AboutDialog box;
    QVERIFY(box.findChild<QPushButton *>(u"okButton"_s));
    bool wasOpen = false;
    bool closed = false;
    // A zero timer fires only once exec has started its modal loop, so act runs against a shown,
    // modal box; wasOpen confirms that.
    QTimer::singleShot(0, &box, [&] {
        wasOpen = box.isVisible();
        act(box);
        closed = !box.isVisible();
        // Ends the modal loop of a box that stayed open.
        if (!closed)
            box.done(QDialog::Rejected);
    });
    // Returns once act closed the box or the timer ended the loop with done.
    box.exec();
    QVERIFY(wasOpen);
    QCOMPARE(closed, closes);
}

void TestAbout::placement()
{
    // A dialog opens over its parent: one in the corner of the screen tells the two apart.
    QWidget owner;
    owner.setGeometry(10, 10, 200, 150);
    owner.show();
    AboutDialog box(&owner);
    box.show();

    QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget *>(&box));
    // Minimum and maximum equal fix the size at 418 by 122.
    QCOMPARE(box.minimumSize(), QSize(418, 122));
    QCOMPARE(box.maximumSize(), QSize(418, 122));
    // The box is centred on the screen's available area, not on owner, which sits near the
    // top-left corner at 10, 10.
    QCOMPARE(box.frameGeometry().center(), box.screen()->availableGeometry().center());
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
