#include "messaging/core/SavedTexts.h"
#include "tables/core/DataTable.h"
#include "tables/core/TableFile.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestSavedTexts final : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;
    QString path(const char* name) const { return FDir.filePath(QString::fromLatin1(name)); }

private slots:
    void savedTexts()
    {
        const QString file = path("SMSList.dat");
        SavedTexts saved;
        saved.load(file);   // no file yet: empty
        QVERIFY(saved.texts().isEmpty());

        QVERIFY(!saved.add(QStringLiteral("  \r\n "), file));
        QVERIFY(!QFile::exists(file));

        const QString persian = QStringLiteral("  سلام، جلسه فردا ساعت ۱۰ است  ");
        const QString wide = QStringLiteral("多语言 text 😀");   // outside Windows-1256
        const QString longText = QString(2000, QLatin1Char('x'));
        QVERIFY(saved.add(persian, file));
        QVERIFY(saved.add(wide, file));
        QVERIFY(saved.add(persian, file));
        QVERIFY(saved.add(longText, file));

        SavedTexts reread;
        reread.load(file);
        QCOMPARE(reread.texts(), (QStringList{persian, wide, persian, longText}));

        // Deleting removes the first equal text only, and rewrites the file also without a match.
        QVERIFY(reread.removeFirst(persian, file));
        QVERIFY(!reread.removeFirst(QStringLiteral("absent"), file));
        SavedTexts third;
        third.load(file);
        QCOMPARE(third.texts(), (QStringList{wide, persian, longText}));
    }

    // Texts longer than a field of the table file can declare come back whole after a restart. The
    // field is declared as a memo only when a text needs it, so lists of shorter texts stay readable
    // by older installs; lists those wrote (a text field of 65,535 characters) still read.
    void textsOfAnyLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("typeCode");
        QTest::addColumn<int>("declaredSize");
        const QString persian = QStringLiteral("سلام بر شما، 1234 ");   // all in the code page
        QTest::addRow("65,535 characters") << QString(65535, QChar(0x0633)) << 1 << 65535;
        QTest::addRow("65,536 characters") << QString(65536, QChar(0x0633)) << TableFile::MemoTypeCode << 0;
        QTest::addRow("180,000 Persian") << persian.repeated(10000) << TableFile::MemoTypeCode << 0;
        QTest::addRow("70,000 outside the code page")
            << QStringLiteral("多").repeated(69999) + QStringLiteral("x") << TableFile::WideMemoTypeCode << 0;
    }
    void textsOfAnyLength()
    {
        QFETCH(QString, text);
        QFETCH(int, typeCode);
        QFETCH(int, declaredSize);
        const QString file = path("SMSList-long.dat");
        SavedTexts saved;
        QVERIFY(saved.add(QStringLiteral("کوتاه"), file));
        QVERIFY(saved.add(text, file));
        SavedTexts reread;
        reread.load(file);
        QCOMPARE(reread.texts().size(), 2);
        QCOMPARE(reread.texts()[1].size(), text.size());
        QVERIFY(reread.texts()[1] == text);

        // version, count, name length, "SMS", then the field's type code and declared size.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray head = f.read(13);
        QCOMPARE(int(quint8(head[9])) | int(quint8(head[10])) << 8, typeCode);
        QCOMPARE(int(quint8(head[11])) | int(quint8(head[12])) << 8, declaredSize);
    }
    void listOfAnOlderInstall()
    {
        const QString file = path("SMSList-old.dat");
        DataTable old;
        DataField* field = old.AddField(QStringLiteral("SMS"), DataFieldType::String, 65535);
        field->SetStringAt(old.AppendRecordDirect(), QStringLiteral("متن قدیمی"));
        field->SetStringAt(old.AppendRecordDirect(), QString(65535, QLatin1Char('x')));
        TableFile::Save(old, file);
        SavedTexts saved;
        saved.load(file);
        QCOMPARE(saved.texts(), (QStringList{QStringLiteral("متن قدیمی"), QString(65535, QLatin1Char('x'))}));
    }

    void captions()
    {
        const QString eighty = QString(80, QChar(0x0633));
        QCOMPARE(SavedTexts::caption(eighty), QString(50, QChar(0x0633)) + QStringLiteral(" ..."));
        QCOMPARE(SavedTexts::caption(QStringLiteral("0123456789")), QStringLiteral("0123456789 ..."));
    }

    void failures()
    {
        const QString damaged = path("damaged.dat");
        QFile f(damaged);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a table");
        f.close();
        SavedTexts saved;
        QVERIFY_THROWS_EXCEPTION(UnreadableListError, saved.load(damaged));

        // A folder that cannot be written: the error surfaces, the list keeps the text.
        const QString unwritable = path("missing-folder/SMSList.dat");
        QVERIFY_THROWS_EXCEPTION(std::exception, saved.add(QStringLiteral("x"), unwritable));
        QCOMPARE(saved.texts(), QStringList{QStringLiteral("x")});
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 NumberHistory::write(unwritable, QStringList{QStringLiteral("1")}));
    }

    // A damaged list is moved aside under a dated name before anything can overwrite it; the user
    // is told that name; the next save starts a new file.
    void damagedListKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addRow("not a table") << QByteArray("not a table");
        QTest::addRow("truncated") << QByteArray("\x03\x00\x01\x00\x03\x00SMS\x01\x00", 10);
        QTest::addRow("empty") << QByteArray();
    }
    void damagedListKeptAside()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("SMSList.dat"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const QString aside = dir.filePath(QStringLiteral("SMSList-damaged-%1.dat").arg(today));
        SavedTexts saved;
        try {
            saved.load(file);
            QFAIL("a damaged list was read");
        } catch (const UnreadableListError& e) {
            QCOMPARE(e.keptAs(), aside);
            QVERIFY(e.text().contains(QFileInfo(aside).fileName()));
        }
        QVERIFY(saved.texts().isEmpty());
        QVERIFY(!QFile::exists(file));
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
        kept.close();

        QVERIFY(saved.add(QStringLiteral("متن تازه"), file));
        SavedTexts reread;
        reread.load(file);
        QCOMPARE(reread.texts(), QStringList{QStringLiteral("متن تازه")});

        // A second damaged file the same day gets a name of its own.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("again");
        f.close();
        QVERIFY_THROWS_EXCEPTION(UnreadableListError, reread.load(file));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("SMSList-damaged-%1-2.dat").arg(today))));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
    }

    // When the damaged file cannot be moved aside it is not overwritten either. (Its name leaves
    // no room for the dated name, which fails also for root.)
    void damagedListThatCannotMove()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QString(240, QLatin1Char('s')) + QStringLiteral(".dat"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("damaged");
        f.close();
        SavedTexts saved;
        try {
            saved.load(file);
            QFAIL("a damaged list was read");
        } catch (const UnreadableListError& e) {
            QVERIFY(e.keptAs().isEmpty());
            QVERIFY(!e.text().isEmpty());
        }
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, saved.add(QStringLiteral("x"), file));
        QCOMPARE(saved.texts(), QStringList{QStringLiteral("x")});
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("damaged"));
    }

    void numberHistory()
    {
        const QString file = path("NumberList.txt");
        const QStringList current{QStringLiteral("kept")};
        QCOMPARE(NumberHistory::read(file, current), current);   // missing file: list unchanged

        QStringList list = NumberHistory::added({}, QStringLiteral(" 09121234567 "));
        list = NumberHistory::added(list, QStringLiteral(" 09121234567 "));   // already there
        list = NumberHistory::added(list, QStringLiteral("09121234567"));     // differs untrimmed
        list = NumberHistory::added(list, QStringLiteral("   "));
        QCOMPARE(list, (QStringList{" 09121234567 ", "09121234567"}));
        NumberHistory::write(file, list);
        QCOMPARE(NumberHistory::read(file, current), list);

        NumberHistory::write(file, {});
        QCOMPARE(NumberHistory::read(file, current), QStringList());

        // A file of an older install in Windows-1256.
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Arabic yeh: the code page has no Persian yeh.
        old.write(Cp1256::encode(QStringLiteral("علي 0912\r\n0935")));
        old.close();
        QCOMPARE(NumberHistory::read(file, current), (QStringList{QStringLiteral("علي 0912"), "0935"}));
    }
};

QTEST_GUILESS_MAIN(TestSavedTexts)
#include "tst_savedtexts.moc"
