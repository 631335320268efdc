/*
 * Checks withAccessKeys, which returns each caption with an ampersand before its access key. The
 * rows require the first free character of each caption to be chosen, a character already taken by
 * an earlier caption, in either case, to be skipped, digits to count, spaces and punctuation never
 * to count, a caption with no free character to stay unmarked, and a literal ampersand to be
 * doubled so it still shows.
 */
#include "accesskeys.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestAccessKeys : public QObject
{
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
};

void TestAccessKeys::keys_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("marked");

    QTest::newRow("menu bar") << QStringList{u" File "_s, u" Edit "_s, u" View "_s, u" Help "_s}
                              << QStringList{u" &File "_s, u" &Edit "_s, u" &View "_s, u" &Help "_s};
    QTest::newRow("File menu") << QStringList{u"Load File"_s, u"Refresh"_s, u"Save Report As\u2026"_s, u"Exit"_s}
                               << QStringList{u"&Load File"_s, u"&Refresh"_s, u"&Save Report As\u2026"_s, u"&Exit"_s};
    QTest::newRow("Edit menu") << QStringList{u"Find"_s, u"Next Match"_s, u"Previous Match"_s}
                               << QStringList{u"&Find"_s, u"&Next Match"_s, u"&Previous Match"_s};
    // A is taken by the first caption, so About Qt gets b, its next character.
    QTest::newRow("Help menu") << QStringList{u"About"_s, u"About Qt"_s} << QStringList{u"&About"_s, u"A&bout Qt"_s};
    QTest::newRow("taken letter skipped") << QStringList{u"Open"_s, u"Options"_s}
                                          << QStringList{u"&Open"_s, u"O&ptions"_s};
    QTest::newRow("taken regardless of case") << QStringList{u"open"_s, u"Other"_s}
                                              << QStringList{u"&open"_s, u"O&ther"_s};
    // 1 is taken by 1st, so 10th gets its 0.
    QTest::newRow("digits count") << QStringList{u"1st"_s, u"10th"_s}
                                  << QStringList{u"&1st"_s, u"1&0th"_s};
    // In a b, a and b are both taken and the space cannot be a key, so it is left as it is.
    QTest::newRow("no free character, no key") << QStringList{u"ab"_s, u"ba"_s, u"a b"_s}
                                               << QStringList{u"&ab"_s, u"&ba"_s, u"a b"_s};
    QTest::newRow("punctuation is never a key") << QStringList{u"...More"_s}
                                                << QStringList{u"...&More"_s};
    // Each literal & becomes &&, and S, the first letter, takes the key.
    QTest::newRow("ampersand in a caption doubled") << QStringList{u"& Save & Exit"_s}
                                                    << QStringList{u"&& &Save && Exit"_s};
}

void TestAccessKeys::keys()
{
    QFETCH(QStringList, captions);
    QFETCH(QStringList, marked);
    QCOMPARE(withAccessKeys(captions), marked);
}

// Runs without any application object, since only string handling is tested.
QTEST_APPLESS_MAIN(TestAccessKeys)
#include "tst_accesskeys.moc"
