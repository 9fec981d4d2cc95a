// The operator's SIM table, fetched from velmora-operator on loopback into AppDir.

#include "foundation/AppDir.h"
#include "messaging/core/Regional.h"
#include "messaging/core/SMSBankDownload.h"
#include "tests/common/OperatorProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString whole = QStringLiteral("تمام سيم کارتهاي استان");
const QString Qom = QStringLiteral("قم");

// A missing file reads as empty, so comparing the result with a non-empty table also proves that
// the file exists.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The QVERIFY macros return from this helper only: the test is marked as failed, but the calling
// slot runs on. Without a valid time the file keeps the moment of writing.
void WriteAll(const QString& path, const QByteArray& bytes, const QDateTime& time = {})
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
    // Flushed before the time is set, since bytes written out later would move the modification
    // time again.
    QVERIFY(f.flush());
    if (time.isValid())
        QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
}

// A table of the operator's own, complete: Qom and Tehran.
QByteArray OperatorTable(int qomPermanent)
{
    QByteArray t = "# the operator's figures\nOstan\tCity\tDaemi\tEtebari\tAll\n";
    // Daemi and Etebari add up to All: qomPermanent 3 gives 3, 700 and 703. The closing line
    // states the number of data rows. The bad tables further down each break one such rule.
    t += (Qom + u'\t' + whole + QStringLiteral("\t%1\t700\t%2\n").arg(qomPermanent).arg(qomPermanent + 700)).toUtf8();
    t += (Qom + u'\t' + Qom + QStringLiteral("\t100\t200\t300\n")).toUtf8();
    t += (QStringLiteral("تهران\t") + whole + QStringLiteral("\t5\t6\t11\n")).toUtf8();
    t += "# rows: 3\n";
    return t;
}

}   // namespace

class TestSMSBankDownload final : public QObject
{
    Q_OBJECT

    OperatorProcess FOp;
    QTemporaryDir FDir;
    QString FCopy;

    // The spy is set up before start() so that the signal cannot be missed. Running is returned
    // when no signal came within 15 seconds, which no caller expects, so a hang fails the
    // comparison.
    SMSBankDownload::Outcome fetch(SMSBankDownload& d, const QString& site = {})
    {
        QSignalSpy done(&d, &SMSBankDownload::finished);
        d.start(SMSBankDownload::urlOf(site.isEmpty() ? FOp.baseUrl() : site), FCopy, 10000);
        if (!done.wait(15000))
            return SMSBankDownload::Outcome::Running;
        return d.outcome();
    }
    // The file the operator serves when a test has written one; without it the operator answers
    // with its demo table.
    QString served() const { return FOp.dataDir() + QStringLiteral("/SMSBank.tsv"); }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        setAppDir(FDir.path());
        // Built from AppDir(), so the folder must be set first.
        FCopy = AppDir() + SMSBank::overrideFileName();
        QVERIFY2(FOp.start(), qPrintable(FOp.lastError()));
    }
    void init()
    {
        QFile::remove(FCopy);
        QFile::remove(served());
        QVERIFY(FOp.reset());
    }

    // The demo table of the stand-in: every province and city with figures, marked as demo.
    void demoTableOnce()
    {
        SMSBankDownload d;
        QCOMPARE(fetch(d), SMSBankDownload::Outcome::Updated);
        const QByteArray bytes = ReadAll(FCopy);
        QVERIFY(bytes.startsWith("# velmora-operator demo figures"));
        const SMSBank bank = SMSBank::load();
        for (const QString& p : regionalProvinces()) {
            const QStringList cities = bank.citiesOf(p);
            QVERIFY2(cities.size() > 1, qPrintable(p));
            for (const QString& c : cities)
                QVERIFY2(simCountText(bank, p, c, 2) != unknownSimCountText(), qPrintable(p + u'/' + c));
        }
        QCOMPARE(bank.citiesOf(Qom), SMSBank::bundled().citiesOf(Qom));

        // Nothing newer at the operator: not fetched again, the copy untouched.
        const QDateTime time = QFileInfo(FCopy).lastModified();
        // The same object is started a second time; the copy's modification time decides that
        // nothing newer exists.
        QCOMPARE(fetch(d), SMSBankDownload::Outcome::NotModified);
        QCOMPARE(ReadAll(FCopy), bytes);
        QCOMPARE(QFileInfo(FCopy).lastModified(), time);
    }

    // The operator's table replaces the copy when it is newer, and only then.
    void newerTableReplacesCopy()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc().addSecs(-60);
        // The copy is two days old and the served table three, so the different content alone must
        // not trigger an update.
        WriteAll(FCopy, OperatorTable(1), now.addDays(-2));
        WriteAll(served(), OperatorTable(2), now.addDays(-3));
        SMSBankDownload d;
        QCOMPARE(fetch(d), SMSBankDownload::Outcome::NotModified);
        QCOMPARE(ReadAll(FCopy), OperatorTable(1));

        WriteAll(served(), OperatorTable(3), now);
        QCOMPARE(fetch(d), SMSBankDownload::Outcome::Updated);
        QCOMPARE(ReadAll(FCopy), OperatorTable(3));
        // The copy takes over the served file's time, which the next comparison depends on. Whole
        // seconds are compared because HTTP dates carry no fractions.
        QCOMPARE(QFileInfo(FCopy).lastModified().toUTC().toSecsSinceEpoch(), now.toSecsSinceEpoch());
        // Index 0 selects the Daemi figure, here the 3 passed to OperatorTable().
        QCOMPARE(simCountText(SMSBank::load(), Qom, whole, 0), QStringLiteral("3"));
    }

    // Damaged or partial tables, and failed transfers, never replace the good copy.
    void badDownloadKeepsCopy_data()
    {
        QTest::addColumn<QByteArray>("servedTable");
        QTest::addColumn<bool>("cutConnection");
        const QByteArray good = OperatorTable(9);
        QTest::addRow("cut at a line end") << good.left(good.indexOf("تهران")) << false;
        QTest::addRow("cut in a line") << good.left(good.size() - 20) << false;
        QTest::addRow("connection cut halfway") << good << true;
        QTest::addRow("bad count") << QByteArray(good).replace("\t100\t", "\t1o0\t") << false;
        QTest::addRow("sum wrong") << QByteArray(good).replace("\t300\n", "\t301\n") << false;
        QTest::addRow("rows miscounted") << QByteArray(good).replace("# rows: 3", "# rows: 4") << false;
        QTest::addRow("unknown province")
            << QByteArray(good).replace(QStringLiteral("تهران").toUtf8(), "Teheran") << false;
        QTest::addRow("an error page") << QByteArray("<html><body>Service Unavailable</body></html>") << false;
        QTest::addRow("not utf-8") << QByteArray(good).replace("# the", "# \xff\xfe") << false;
        QTest::addRow("empty") << QByteArray() << false;
    }
    void badDownloadKeepsCopy()
    {
        QFETCH(QByteArray, servedTable);
        QFETCH(bool, cutConnection);
        const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-5);
        WriteAll(FCopy, OperatorTable(1), old);
        WriteAll(served(), servedTable);
        if (cutConnection)
            FOp.setSwitches({{"drop_next", 1}, {"drop_op", "SMSBank.tsv"}});
        SMSBankDownload d;
        QCOMPARE(fetch(d), SMSBankDownload::Outcome::Failed);
        QVERIFY(!d.detail().isEmpty());
        QCOMPARE(ReadAll(FCopy), OperatorTable(1));
        QCOMPARE(QFileInfo(FCopy).lastModified().toUTC().toSecsSinceEpoch(), old.toSecsSinceEpoch());
        QCOMPARE(simCountText(SMSBank::load(), Qom, whole, 0), QStringLiteral("1"));
        QCOMPARE(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{SMSBank::overrideFileName()});

        // Once the operator's table is whole again it arrives.
        FOp.reset();
        WriteAll(served(), OperatorTable(9));
        QCOMPARE(fetch(d), SMSBankDownload::Outcome::Updated);
        QCOMPARE(ReadAll(FCopy), OperatorTable(9));
    }

    // A copy that does not read is no reason to skip the download.
    void damagedCopyIsReplaced()
    {
        // The broken copy is dated now, so going by its time alone could make it look current. The
        // served table here is the demo one, hence the more than 300 rows.
        WriteAll(FCopy, "Ostan\tCity\nbroken", QDateTime::currentDateTimeUtc());
        SMSBankDownload d;
        QCOMPARE(fetch(d), SMSBankDownload::Outcome::Updated);
        QVERIFY(SMSBank::parseComplete(ReadAll(FCopy)).rows().size() > 300);
    }

    void unreachableOperator()
    {
        WriteAll(FCopy, OperatorTable(1));
        SMSBankDownload d;
        // Nothing normally listens on port 1 of the loopback address, so the connection is refused
        // without leaving the machine.
        QCOMPARE(fetch(d, QStringLiteral("http://127.0.0.1:1/")), SMSBankDownload::Outcome::Failed);
        QCOMPARE(ReadAll(FCopy), OperatorTable(1));
    }
};

// A QCoreApplication is enough: the network and the waiting spy need an event loop, but no GUI.
QTEST_GUILESS_MAIN(TestSMSBankDownload)
#include "tst_smsbankdownload.moc"
