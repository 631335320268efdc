#include "readablepaths.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <algorithm>

using namespace Qt::StringLiterals;

// What the confined tool may read besides the system's programs, decided without starting it.
class TestReadablePaths : public QObject
{
    Q_OBJECT

private slots:
    void settingsReadableByEveryone();
    void mediaFolderRule_data();
    void mediaFolderRule();
    void homeFoldersWhateverHomeSays_data();
    void homeFoldersWhateverHomeSays();
    void accountLookUpOfALargeEntry();
    void folderFilesUpToTheLimit_data();
    void folderFilesUpToTheLimit();

private:
    QTemporaryDir m_folder;
};

// What the tool may read of a folder of settings: what every user may, in as few rules as that
// takes, so that root's own files there stay closed to a tool run by root.
void TestReadablePaths::settingsReadableByEveryone()
{
    QTemporaryDir settings;
    QVERIFY(settings.isValid());
    const QDir top(settings.path());
    const auto make = [&](const QString &name, QFile::Permissions permissions) {
        QFile file(top.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
        file.close();
        QVERIFY(file.setPermissions(permissions));
    };
    constexpr QFile::Permissions Everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
    QVERIFY(top.mkpath(u"fonts/conf.d"_s) && top.mkpath(u"ssh"_s) && top.mkpath(u"sudoers.d"_s));
    make(u"ld.so.cache"_s, Everyone);
    make(u"shadow"_s, OwnerOnly);
    make(u".pwd.lock"_s, OwnerOnly);
    make(u"fonts/conf.d/10-hinting.conf"_s, Everyone);
    make(u"ssh/ssh_config"_s, Everyone);
    make(u"ssh/ssh_host_ed25519_key"_s, OwnerOnly);
    QVERIFY(QFile::setPermissions(top.filePath(u"sudoers.d"_s), QFile::ReadOwner | QFile::ExeOwner));
    QVERIFY(QFile::link(top.filePath(u"shadow"_s), top.filePath(u"shadow-link"_s)));
    QVERIFY(QFile::setPermissions(
        settings.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));

    QStringList readable = readableByEveryone(settings.path());
    readable.sort();
    const QStringList expected = {top.filePath(u"fonts"_s), top.filePath(u"ld.so.cache"_s),
                                  top.filePath(u"ssh/ssh_config"_s)};
    QCOMPARE(readable, expected);

    // A folder all of which every user may read is one rule.
    QVERIFY(QFile::remove(top.filePath(u"shadow"_s)) && QFile::remove(top.filePath(u".pwd.lock"_s))
            && QFile::remove(top.filePath(u"ssh/ssh_host_ed25519_key"_s)) && top.rmdir(u"sudoers.d"_s));
    QCOMPARE(readableByEveryone(settings.path()), QStringList{settings.path()});
}

void TestReadablePaths::mediaFolderRule_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("readable");

    QTest::newRow("a folder of videos") << u"/home/ann/Videos"_s << true;
    QTest::newRow("a folder outside the home folder") << u"/media/ann/usb/films"_s << true;
    QTest::newRow("a name that begins like the home folder's") << u"/home/anna"_s << true;
    QTest::newRow("a folder in the user's temporary folder") << u"/tmp/ann/clips"_s << true;
    QTest::newRow("the home folder") << u"/home/ann"_s << false;
    QTest::newRow("the folder that holds it") << u"/home"_s << false;
    QTest::newRow("the root") << u"/"_s << false;
    QTest::newRow("the other home folder") << u"/srv/ann"_s << false;
    QTest::newRow("a folder in the other home folder") << u"/srv/ann/Music"_s << true;
    QTest::newRow("the user's temporary folder") << u"/tmp/ann"_s << false;
    QTest::newRow("the shared temporary folder") << u"/tmp"_s << false;
    QTest::newRow("the other shared temporary folder") << u"/var/tmp"_s << false;
    QTest::newRow("shared memory") << u"/dev/shm"_s << false;
    QTest::newRow("the terminals") << u"/dev/pts"_s << false;
    QTest::newRow("a process's folder") << u"/proc/1234/fd"_s << false;
    QTest::newRow("the kernel's objects") << u"/sys/class/sound"_s << false;
    QTest::newRow("the user's runtime folder") << u"/run/user/1000"_s << false;
    QTest::newRow("a name that begins like a system folder's") << u"/devices/clips"_s << true;
    QTest::newRow("a hidden folder") << u"/home/ann/.ssh"_s << false;
    QTest::newRow("a folder in a hidden one") << u"/home/ann/.mozilla/firefox/x.default"_s << false;
}

void TestReadablePaths::mediaFolderRule()
{
    QFETCH(QString, folder);
    QFETCH(bool, readable);
    // $HOME and the password database may name different folders.
    QCOMPARE(mediaFolderMayBeRead(folder, {u"/home/ann"_s, u"/srv/ann"_s}, u"/tmp/ann"_s), readable);
}

void TestReadablePaths::homeFoldersWhateverHomeSays_data()
{
    QTest::addColumn<QByteArray>("home");
    // Where HOME names a folder, the canonical form of it; empty where it names none.
    QTest::addColumn<QString>("named");

    QVERIFY(m_folder.isValid());
    const QString real = m_folder.filePath(u"real"_s);
    const QString link = m_folder.filePath(u"link"_s);
    QVERIFY(QDir().mkpath(real) && QFile::link(real, link));
    const QString canonicalReal = QDir(real).canonicalPath();

    QTest::newRow("HOME unset") << QByteArray() << QString();
    QTest::newRow("HOME empty") << ""_ba << QString();
    QTest::newRow("HOME set to the root") << "/"_ba << u"/"_s;
    QTest::newRow("HOME set to another folder") << "/usr/share"_ba << u"/usr/share"_s;
    QTest::newRow("HOME through a link") << QFile::encodeName(link) << canonicalReal;
    QTest::newRow("HOME with a separator at the end") << QFile::encodeName(real + u'/') << canonicalReal;
}

// The home folder that the password database names counts whatever HOME says, and each folder is
// named once, in its canonical form, as the media folder's rule compares them.
void TestReadablePaths::homeFoldersWhateverHomeSays()
{
    QFETCH(QByteArray, home);
    QFETCH(QString, named);

    const QString account = accountHomeFolder(::getuid());
    QVERIFY(!account.isEmpty());
    const QByteArray ourHome = qgetenv("HOME");
    const bool hadHome = qEnvironmentVariableIsSet("HOME");
    const auto restoreHome = qScopeGuard([&] {
        if (hadHome)
            qputenv("HOME", ourHome);
        else
            qunsetenv("HOME");
    });
    if (home.isNull())
        qunsetenv("HOME");
    else
        qputenv("HOME", home);

    const QStringList homes = homeFolders();

    QVERIFY2(homes.contains(account), qPrintable(homes.join(u", ")));
    if (!named.isEmpty())
        QVERIFY2(homes.contains(named), qPrintable(homes.join(u", ")));
    QCOMPARE(QSet<QString>(homes.begin(), homes.end()).size(), homes.size());
}

// An account's entry larger than the buffer is asked for again, not taken for an account without a
// home folder: a buffer of one byte finds the same folder.
void TestReadablePaths::accountLookUpOfALargeEntry()
{
    const QString home = accountHomeFolder(::getuid());
    QVERIFY(!home.isEmpty());
    QCOMPARE(accountHomeFolder(::getuid(), 1), home);
}

void TestReadablePaths::folderFilesUpToTheLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("count");

    // The folder holds four files and a subfolder with two, besides what is never taken.
    QTest::newRow("the limit reached in the folder") << 3 << 3;
    QTest::newRow("room for part of the subfolder") << 5 << 5;
    QTest::newRow("room for all") << 100 << 6;
}

// What the tool may read beside the media: usable files up to the limit, from the folder first,
// never a hidden one, one in a hidden folder or a link.
void TestReadablePaths::folderFilesUpToTheLimit()
{
    QFETCH(int, limit);
    QFETCH(int, count);

    QTemporaryDir folder;
    QDir files(folder.path());
    QVERIFY(files.mkdir(u"segments"_s) && files.mkdir(u".hidden"_s));
    const QStringList usable{u"a.mp4"_s, u"b.srt"_s, u"c.m3u8"_s, u"d.ts"_s, u"segments/1.ts"_s, u"segments/2.ts"_s};
    for (const QString &name : usable + QStringList{u".env"_s, u".hidden/key"_s}) {
        QFile file(files.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::link(files.filePath(u"a.mp4"_s), files.filePath(u"link.mp4"_s)));

    const QStringList found = readableFolderFiles(folder.path(), limit);

    QCOMPARE(found.size(), count);
    QCOMPARE(QSet<QString>(found.begin(), found.end()).size(), count);
    for (const QString &name : found)
        QVERIFY2(usable.contains(name), qPrintable(name));
    // The folder's own files come before its subfolder's.
    const auto inFolder =
        std::count_if(found.begin(), found.end(), [](const QString &name) { return !name.contains(u'/'); });
    QCOMPARE(qsizetype(inFolder), std::min<qsizetype>(count, 4));
}

QTEST_GUILESS_MAIN(TestReadablePaths)
#include "tst_readablepaths.moc"
