#include "widgets/InfoPopup.h"
#include "widgets/SmoothList.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

class tst_PopupList final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void popupOpensAndButtonCloses()
    {
        InfoPopup popup;
        popup.setHeaderCaption(QStringLiteral("header"));
        popup.setText(QStringLiteral("line one\nline two"));
        popup.setButtonCaption(QStringLiteral("متوجه شدم"));
        QVERIFY(!popup.isOpen());
        popup.popupAt(QPoint(100, 120));
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        QVERIFY(popup.isOpen());
        QCOMPARE(popup.pos(), QPoint(100, 120));
        QVERIFY(popup.infoLabel()->wordWrap());
        // The alignment is a set of flags; the mask tests the horizontal part and leaves the
        // vertical one open.
        QVERIFY(popup.infoLabel()->alignment() & Qt::AlignHCenter);
        QCOMPARE(popup.button()->text(), QStringLiteral("متوجه شدم"));

        QSignalSpy clicked(&popup, &InfoPopup::buttonClicked);
        QTest::mouseClick(popup.button(), Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!popup.isOpen());
    }

    // Both corners are tried because each pushes the panel out on different sides. The first
    // request lies at (-134, -330) from the available corner and must be pulled back exactly onto
    // it.
    void popupStaysOnScreen()
    {
        InfoPopup popup;
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        // A cursor near the top-left corner moved 144 left and 350 up lands off screen.
        popup.popupAt(avail.topLeft() + QPoint(10 - 144, 20 - 350));
        QCOMPARE(popup.pos(), avail.topLeft());
        // Taken literally, this would leave just one pixel of the panel on screen. The popup is
        // still open from the call before, so moving an open popup is covered as well.
        popup.popupAt(avail.bottomRight());
        QVERIFY(avail.contains(popup.frameGeometry().bottomRight()));
    }

    // The panel grows to its text, whatever text it showed before, and stays within the screen.
    void popupFitsItsText()
    {
        const QString sentence = QStringLiteral("در این روش شما میتوانید به صورت انبوه اقدام به ارسال پیامک کنید .");
        QStringList paragraphs;
        for (int i = 0; i < 5; ++i)
            paragraphs << QStringList(4, sentence).join(u' ');
        const QString fiveLines = paragraphs.join(QStringLiteral("\r\n"));
        const QString oneLine = QStringLiteral("متوجه شدم");
        const QString huge = QStringList(60, fiveLines).join(QStringLiteral("\r\n"));
        InfoPopup popup;
        popup.setHeaderCaption(QStringLiteral("ارسال هوشمند"));
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        for (const QString& text : {fiveLines, oneLine, fiveLines, huge, oneLine}) {
            popup.closePopup();
            popup.setText(text);
            popup.popupAt(avail.topLeft() + QPoint(20, 20));
            QVERIFY(QTest::qWaitForWindowExposed(&popup));
            popup.layout()->activate();
            QLabel* info = popup.infoLabel();
            if (text != huge)
                QVERIFY2(info->height() >= info->heightForWidth(info->width()),
                         qPrintable(QStringLiteral("%1 of %2 pixels shown")
                                        .arg(info->height())
                                        .arg(info->heightForWidth(info->width()))));
            QVERIFY(avail.contains(popup.frameGeometry()));
            QVERIFY(popup.button()->geometry().bottom() < popup.height());
        }
    }

    void listItemsAndClicks()
    {
        SmoothList list;
        list.setHeaderCaption(QStringLiteral("news"));
        list.resize(300, 400);
        QCOMPARE(list.addItem(QStringLiteral("a"), QStringLiteral("text a"), 10), 0);
        QCOMPARE(list.addItem(QString(), QStringLiteral("whole entry"), 11), 1);
        QCOMPARE(list.addItem(QStringLiteral("c"), {}, 12), 2);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.itemRect(1).height(), 50);
        // An entry without a caption keeps it empty; its text is not moved up to fill the gap.
        QCOMPARE(list.itemCaption(1), QString());
        QCOMPARE(list.itemText(1), QStringLiteral("whole entry"));
        QCOMPARE(list.itemData(2).toInt(), 12);

        QSignalSpy clicked(&list, &SmoothList::itemClicked);
        // An item view takes mouse input on its viewport, so itemRect() has to be in viewport
        // coordinates for this click to hit row 2.
        QTest::mouseClick(list.view()->viewport(), Qt::LeftButton, {}, list.itemRect(2).center());
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toInt(), 2);

        list.clear();
        QCOMPARE(list.count(), 0);
        // Index 0 no longer exists after clear(), and asking for it must give an empty string.
        QCOMPARE(list.itemText(0), QString());
    }
};

QTEST_MAIN(tst_PopupList)
#include "tst_popup_list.moc"
