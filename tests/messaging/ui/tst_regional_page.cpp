#include "foundation/AppDir.h"
#include "messaging/ui/RegionalPage.h"
#include "services/ServiceFactory.h"
#include "shell/ApplicationLook.h"
#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"
#include "tests/common/FixedCredentials.h"
#include "tests/common/OperatorProcess.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextOption>

namespace {

const QString whole = QStringLiteral("تمام سيم کارتهاي استان");
const QString Qom = QStringLiteral("قم");

// Builds the region table as tab-separated UTF-8 text: a comment line, a heading, one row for the
// whole province, then ten areas. The last column is the sum of the two before it, so each SIM
// kind gives a different count. Area 2, for example, holds 20, 2 and 22.
QByteArray qomTable()
{
    QByteArray t = "# shipped by the operator\nOstan\tCity\tDaemi\tEtebari\tAll\n";
    t += (Qom + u'\t' + whole + QStringLiteral("\t300\t700\t1000\n")).toUtf8();
    for (int i = 1; i <= 10; ++i)
        t += (Qom + QStringLiteral("\tناحیه %1\t%2\t%3\t%4\n").arg(i).arg(i * 10).arg(i).arg(i * 11)).toUtf8();
    return t;
}

}   // namespace

class TestRegionalPage final : public QObject
{
    Q_OBJECT

    FixedCredentials fCredentials;
    ServiceFactory FServices;
    // Built from the two members above; members initialise in declaration order, so they must stay
    // declared before it.
    Session FSession{fCredentials, FServices};

    OperatorProcess FOp;
    QTemporaryDir FDir;
    QStringList FShown;
    QStringList FOpened;

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        setAppDir(FDir.path());
        setupApplicationLook(*qApp);
        QFile f(FDir.filePath(SMSBank::overrideFileName()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(qomTable());
        // Closing flushes the table to disk before a page can look for it.
        f.close();
        QVERIFY2(FOp.start(), qPrintable(FOp.lastError()));
        QVERIFY(FOp.setAccount(QStringLiteral("pageuser01"), QStringLiteral("pass123456"), 9000));
        // Answers at once with OK, so no modal dialog blocks the run, and keeps the text for the
        // tests to compare.
        setMessageDlgResponder([this](const QString& text, int, int) {
            FShown << text;
            return int(mrOk);
        });
        setShellOpenHandler([this](const QString& url) {
            FOpened << url;
            return true;
        });
    }
    void init()
    {
        // Tests use last() and size() on these lists, so entries left by an earlier test would
        // distort the result.
        FShown.clear();
        FOpened.clear();
        QVERIFY(FOp.reset());
    }

    void startState()
    {
        RegionalRequestPage p(FSession);
        QVERIFY(p.rbCodePosti->isChecked());
        QVERIFY(p.edtCodePosti->isEnabled());
        QVERIFY(!p.CBOstan->isEnabled());
        QVERIFY(!p.cbSimType->isEnabled());
        QCOMPARE(p.CBOstan->count(), 31);
        QCOMPARE(p.cbSimType->currentText(), QStringLiteral("دائمی"));
        QCOMPARE(p.LBLSimNum->text(), QStringLiteral("-------------"));
        QCOMPARE(p.edtCodePosti->maxLength(), 12);
        // click() emits clicked as a user's press does; setChecked() would emit only toggled.
        p.rbCity->click();
        QVERIFY(!p.edtCodePosti->isEnabled());
        QVERIFY(p.CBOstan->isEnabled());
    }

    void countsBySimKind()
    {
        RegionalRequestPage p(FSession);
        p.rbCity->click();
        p.CBOstan->setCurrentText(Qom);
        // One whole-province row plus ten areas. The whole-province row comes first and is
        // selected as soon as the province is chosen.
        QCOMPARE(p.cbCity->count(), 11);
        QCOMPARE(p.cbCity->currentText(), whole);
        QCOMPARE(p.LBLSimNum->text(), QStringLiteral("300"));
        p.cbSimType->setCurrentIndex(1);
        QCOMPARE(p.LBLSimNum->text(), QStringLiteral("700"));
        p.cbSimType->setCurrentIndex(2);
        QCOMPARE(p.LBLSimNum->text(), QStringLiteral("1000"));
        // Index 0 is the whole province, so index 2 is area 2. The third SIM kind is still
        // selected, which gives 2 * 11 = 22.
        p.cbCity->setCurrentIndex(2);
        QCOMPARE(p.LBLSimNum->text(), QStringLiteral("22"));
        // A province the shipped table does not hold: no cities, no count.
        p.CBOstan->setCurrentIndex(0);
        QCOMPARE(p.cbCity->count(), 0);
        QCOMPARE(p.LBLSimNum->text(), QStringLiteral("-------------"));
    }

    void fileRequestByCity()
    {
        fCredentials = FixedCredentials(QStringLiteral(" pageuser01"), QStringLiteral("pass123456"));
        RegionalRequestPage p(FSession);
        p.show();
        p.SMSText4->setPlainText(QStringLiteral("تخفیف ویژه"));
        p.rbCity->click();
        p.CBOstan->setCurrentText(Qom);
        p.cbSimType->setCurrentIndex(2);
        p.edtNumOfSMS->setText(QStringLiteral("1001"));
        p.edtSendDate->setText(QStringLiteral("1390/08/01 10:00"));
        p.cxButton12Click();
        QCOMPARE(FShown.last(), QStringLiteral("تعداد پیامک های ارسالی از تعداد پیامکهای موجود در منطقه بیشتر است"));
        QCOMPARE(p.focusWidget(), p.edtNumOfSMS);
        QCOMPARE(FOp.requests().size(), 0);
        p.edtNumOfSMS->setText(QStringLiteral("1000"));
        p.cxButton12Click();
        QCOMPARE(
            FShown.last(),
            QStringLiteral(
                "کاربر گرامی درخواست شما با موفقیت ثبت شد و پس از تائید مخابرات ، حداکثر طی یک روز کاری ارسال خواهد شد ."));
        const QJsonArray rows = FOp.table(QStringLiteral("regional"));
        QCOMPARE(rows.size(), 1);
        const QString dir = qEnvironmentVariable("VELMORA_SCREENSHOTS");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            p.grab().save(dir + QStringLiteral("/regional-page.png"));
        }
        // The page keeps its inputs.
        QCOMPARE(p.edtNumOfSMS->text(), QStringLiteral("1000"));
    }

    // Like the other pages: the count label starts with its design-time caption, the text box lays
    // Persian out right to left, and the text is counted and filed with CR LF line breaks.
    void textLikeTheOtherModes()
    {
        fCredentials = FixedCredentials(QStringLiteral("pageuser01"), QStringLiteral("pass123456"));
        RegionalRequestPage p(FSession);
        QCOMPARE(p.lblCharNum4->text(), QStringLiteral("تعداد کاراکتر ها X و تعداد پیامک ها X عدد"));
        QCOMPARE(p.SMSText4->document()->defaultTextOption().textDirection(), Qt::RightToLeft);
        QVERIFY(p.SMSText4->document()->defaultTextOption().alignment() & Qt::AlignRight);
        p.SMSText4->setPlainText(QStringLiteral("سلام\nدنیا"));
        // Four letters, two for the CR LF break and four letters make 10; a bare LF would give 9.
        QCOMPARE(p.lblCharNum4->text(), QStringLiteral("تعداد کاراکترها 10 و تعداد پیامک ها 1 عدد"));
        p.edtNumOfSMS->setText(QStringLiteral("10"));
        // The postcode choice is checked by default, so no radio button needs a click here.
        p.edtCodePosti->setText(QStringLiteral("13145"));
        p.cxButton12Click();
        const QJsonArray rows = FOp.table(QStringLiteral("regional"));
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows.last().toObject().value(QStringLiteral("text")).toString(), QStringLiteral("سلام\r\nدنیا"));
    }

    void viewRequests()
    {
        fCredentials = FixedCredentials(QStringLiteral("pageuser01 "), QStringLiteral(" pass123456"));
        RegionalRequestPage p(FSession);
        p.cxButton4Click();
        QCOMPARE(FOpened.size(), 1);
        QVERIFY(FOpened[0].startsWith(Settings().OperatorSiteUrl + QStringLiteral("ESCtrlCenter.aspx?RCode=")));
        QVERIFY(FOpened[0].endsWith(QStringLiteral("&RType=Post")));
        FOp.setSwitches({{"force_result", QJsonObject{{"ConnectToWebsite", 1000}}}});
        p.cxButton4Click();
        QCOMPARE(FOpened.size(), 1);
        QCOMPARE(FShown.last(), QStringLiteral("در اتصال به سرور خطایی رخ داده است ."));
        FOp.setSwitches({{"force_result", QJsonObject{{"ConnectToWebsite", 1001}}}});
        p.cxButton4Click();
        QCOMPARE(FOpened.last(),
                 Settings().OperatorSiteUrl + QStringLiteral("ESCtrlCenter.aspx?RCode=1001&RType=Post"));
    }
};

// Supplies main() with a QApplication, which the widgets and qApp in initTestCase need.
QTEST_MAIN(TestRegionalPage)
#include "tst_regional_page.moc"
