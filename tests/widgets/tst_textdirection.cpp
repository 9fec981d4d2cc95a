// Texts read in their own direction in a right-to-left window: the direction of the first
// strong character, for the message boxes and previews, and telephone numbers kept in order.
#include "widgets/TextDirection.h"

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

namespace {

// Whether, laid out in a right-to-left line, `first` stands to the left of `second` (both parts
// of `shown`, looked at in the middle of each so no edge of a run is ambiguous).
bool standsLeftOf(const QString& shown, const QString& first, const QString& second)
{
    QTextLayout layout(shown, QFont());
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(10000);
    layout.endLayout();
    const qsizetype a = shown.indexOf(first);
    const qsizetype b = shown.indexOf(second, a + first.size());
    return line.cursorToX(int(a + 1)) < line.cursorToX(int(b + 1));
}

QString withoutMarks(QString text)
{
    for (const char16_t mark : {u'\u2066', u'\u2067', u'\u2068', u'\u2069'})
        text.remove(QChar(mark));
    return text;
}

}   // namespace

class TestTextDirection final : public QObject
{
    Q_OBJECT

private slots:
    void directionOfFirstStrong_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addRow("latin") << "Dear customer." << Qt::LeftToRight;
        QTest::addRow("persian") << "مشتری گرامی" << Qt::RightToLeft;
        QTest::addRow("persian-then-latin") << "سلام Ali، کد شما" << Qt::RightToLeft;
        QTest::addRow("latin-then-persian") << "Ali جان سلام" << Qt::LeftToRight;
        QTest::addRow("digits-then-persian") << "12 عدد" << Qt::RightToLeft;
        QTest::addRow("punctuation-then-latin") << "«(Hello)» دوست" << Qt::LeftToRight;
        QTest::addRow("isolate-skipped") << "\u2066Ali\u2069 سلام" << Qt::RightToLeft;
        QTest::addRow("digits-only") << "0912 123" << Qt::RightToLeft;
        QTest::addRow("empty") << "" << Qt::RightToLeft;
    }

    void directionOfFirstStrong()
    {
        QFETCH(QString, text);
        QFETCH(Qt::LayoutDirection, direction);
        QCOMPARE(textDirectionOf(text), direction);
        QCOMPARE(textAlignmentOf(text),
                 Qt::AlignAbsolute | (direction == Qt::LeftToRight ? Qt::AlignLeft : Qt::AlignRight));
    }

    // A text box follows its text as it is typed over, and reads back exactly what was typed.
    void boxFollowsItsText()
    {
        QPlainTextEdit box;
        box.setLayoutDirection(Qt::RightToLeft);
        followTextDirection(&box);
        QCOMPARE(box.document()->defaultTextOption().textDirection(), Qt::RightToLeft);
        for (const auto& [text, direction] :
             {std::pair{QStringLiteral("Dear customer."), Qt::LeftToRight},
              std::pair{QStringLiteral("سلام Ali."), Qt::RightToLeft},
              std::pair{QStringLiteral("Ali: سلام"), Qt::LeftToRight}, std::pair{QString(), Qt::RightToLeft}}) {
            box.setPlainText(text);
            QCOMPARE(box.document()->defaultTextOption().textDirection(), direction);
            QCOMPARE(box.toPlainText(), text);
        }
        box.clear();
        QTest::keyClicks(&box, QStringLiteral("Hi"));
        QCOMPARE(box.document()->defaultTextOption().textDirection(), Qt::LeftToRight);
        box.resize(300, 80);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(box.cursorRect().left() < box.viewport()->width() / 2);   // typed from the left
        box.clear();
        box.insertPlainText(QStringLiteral("سل"));
        QVERIFY(box.cursorRect().left() > box.viewport()->width() / 2);
    }

    // An English text shown as an isolate in a right-to-left line ends with its own full stop.
    void isolatedTextKeepsItsOrder()
    {
        const QString text = QStringLiteral("Dear customer...");
        const QString shown = isolatedText(text);
        QCOMPARE(withoutMarks(shown), text);
        QVERIFY(standsLeftOf(shown, QStringLiteral("Dear"), QStringLiteral("...")));
        QVERIFY(!standsLeftOf(text, QStringLiteral("Dear"), QStringLiteral("...")));   // "...Dear customer"
    }

    void numbersKeepTheirOrder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("reversedBefore");
        QTest::addRow("telephone") << "تلفن : 021-00000000"
                                   << "021"
                                   << "00000000" << true;
        QTest::addRow("second-on-a-line") << "تلفن : 021-00000000    فکس : 022-00000001"
                                          << "022"
                                          << "00000001" << true;
        QTest::addRow("persian-digits") << "تلفن : ۰۲۱-۸۸۸۸"
                                        << "۰۲۱"
                                        << "۸۸۸۸" << true;
        QTest::addRow("date") << "تاریخ : 1390/10/12"
                              << "1390"
                              << "12" << false;
        QTest::addRow("lines") << "نشانی : تهران\nتلفن : 021-2222"
                               << "021"
                               << "2222" << true;
    }

    void numbersKeepTheirOrder()
    {
        QFETCH(QString, text);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, reversedBefore);
        const QString shown = numbersInOrder(text);
        QCOMPARE(withoutMarks(shown), text);
        const QString line = shown.section(u'\n', -1);
        QVERIFY(standsLeftOf(line, first, second));
        if (reversedBefore)   // as the line was shown without the marks
            QVERIFY(!standsLeftOf(text.section(u'\n', -1), first, second));
    }

    void numbersAloneLeftAsTheyAre()
    {
        for (const QString& text :
             {QStringLiteral("0912 123"), QStringLiteral("a-b"), QStringLiteral("www.velmora-sms.example"), QString()})
            QCOMPARE(numbersInOrder(text), text);
    }
};

QTEST_MAIN(TestTextDirection)
#include "tst_textdirection.moc"
