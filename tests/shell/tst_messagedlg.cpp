#include "shell/MessageDlgFa.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

QStringList captions(QMessageBox& box)
{
    QStringList out;
    for (QAbstractButton* b : box.buttons())
        out << b->text();
    return out;
}

// Runs MessageDlgFa and presses key in the dialog once it is up.
int answerWithKey(int buttons, Qt::Key key)
{
    // Has to be queued before MessageDlgFa is called, since that call returns only once the box
    // has been answered.
    QTimer::singleShot(0, [key] {
        QWidget* w = QApplication::activeModalWidget();
        if (w)
            QTest::keyClick(w, key);
    });
    return MessageDlgFa(QStringLiteral("متن"), mtConfirmation, buttons);
}

}   // namespace

class TestMessageDlg final : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        QTest::addRow("warning") << 0 << "هشدار" << int(QMessageBox::Warning);
        QTest::addRow("error") << 1 << "خطا" << int(QMessageBox::Critical);
        QTest::addRow("information") << 2 << "پيغام" << int(QMessageBox::Information);
        QTest::addRow("confirmation") << 3 << "پيغام" << int(QMessageBox::Question);
        QTest::addRow("custom") << 4 << "پيغام" << int(QMessageBox::NoIcon);
    }
    void kinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(int, icon);
        auto box = createMessageDlgFa(QStringLiteral("سلام"), MessageKind(kind), mbOKOnly);
        QCOMPARE(box->windowTitle(), title);
        QCOMPARE(int(box->icon()), icon);
        QCOMPARE(box->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(box->font().family(), QStringLiteral("Tahoma"));
    }

    void buttonSets_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QStringList>("expected");
        QTest::addRow("ok-4") << 4 << QStringList{"قبول"};
        QTest::addRow("yes-no-3") << 3 << QStringList{"بلي", "خير"};
        QTest::addRow("yes-no-cancel-11") << 11 << QStringList{"بلي", "خير", "لغو"};
        QTest::addRow("the-rest") << (0xFFF & ~0xF) << QStringList{"صرف نظر",      "دوباره",       "چشم پوشي", "همه",
                                                                   "خير براي همه", "بلي براي همه", "تائيد",    "تائيد"};
    }
    void buttonSets()
    {
        QFETCH(int, buttons);
        QFETCH(QStringList, expected);
        auto box = createMessageDlgFa(QStringLiteral("?"), mtConfirmation, buttons);
        QCOMPARE(captions(*box), expected);
        // The Arabic letter forms, never the Persian ی.
        for (const QString& c : captions(*box))
            QVERIFY(!c.contains(QChar(0x06CC)));
    }

    void keys_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("enter");
        QTest::addColumn<int>("escape");
        // Escape takes the least committing answer on offer: OK when it is the only button (1), no
        // when there is no cancel (7), and cancel when there is one (2). Enter takes OK, yes or
        // retry.
        QTest::addRow("ok") << 4 << 1 << 1;
        QTest::addRow("yes-no") << 3 << 6 << 7;
        QTest::addRow("yes-no-cancel") << 11 << 6 << 2;
        QTest::addRow("retry-cancel") << int(mbRetry | mbCancel) << 4 << 2;
    }
    void keys()
    {
        QFETCH(int, buttons);
        QFETCH(int, enter);
        QFETCH(int, escape);
        // The box is opened twice, once for each key, because the first answer closes it.
        QCOMPARE(answerWithKey(buttons, Qt::Key_Return), enter);
        QCOMPARE(answerWithKey(buttons, Qt::Key_Escape), escape);
    }

    // Closing the window presses no button, yet the caller must get an answer it knows, which with
    // a cancel button present is mrCancel.
    void closeBoxAnswersAsCancel()
    {
        QTimer::singleShot(0, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        QCOMPARE(MessageDlgFa(QStringLiteral("x"), mtInformation, mbYesNoCancel), int(mrCancel));
    }

    // The platform's standard error box is titled with the program's title, as Qt does not
    // append a display name to it.
    void standardErrorBoxTitle()
    {
        QString title;
        QString text;
        // The title and text are copied while the box is open, because it can no longer be reached
        // after the call returns. Closing it is what lets showStandardError return.
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                box->close();
            }
        });
        showStandardError(QStringLiteral("Unable to write to /x/Data.ini"));
        QCOMPARE(title, QStringLiteral("Velmora Small 2012"));
        QCOMPARE(text, QStringLiteral("Unable to write to /x/Data.ini"));
    }

    void emptyText()
    {
        auto box = createMessageDlgFa(QString(), mtWarning, mbOKOnly);
        QCOMPARE(box->windowTitle(), QStringLiteral("هشدار"));
        QCOMPARE(int(box->icon()), int(QMessageBox::Warning));
        QCOMPARE(captions(*box), QStringList{QStringLiteral("قبول")});
        // A box without text must still open and take Enter like any other.
        QCOMPARE(answerWithKey(mbOKOnly, Qt::Key_Return), int(mrOk));
    }

    void responderSeesEveryCall()
    {
        QStringList seen;
        // While a responder is set it answers in place of the user, which is why no timer is
        // queued here. It receives the text and both numbers as the caller passed them:
        // mtInformation is 2 and mbYesNo is 3.
        setMessageDlgResponder([&](const QString& text, int kind, int buttons) {
            seen << QStringLiteral("%1|%2|%3").arg(text).arg(kind).arg(buttons);
            return int(mrNo);
        });
        QCOMPARE(MessageDlgFa(QStringLiteral("آیا مطمئن هستید ؟"), mtInformation, mbYesNo), int(mrNo));
        // The responder is shared by later calls and refers to the local list, so it is removed
        // before that list goes out of scope.
        setMessageDlgResponder({});
        QCOMPARE(seen, QStringList{QStringLiteral("آیا مطمئن هستید ؟|2|3")});
    }
};

// These tests open real widgets, so they need the main that creates a QApplication.
QTEST_MAIN(TestMessageDlg)
#include "tst_messagedlg.moc"
