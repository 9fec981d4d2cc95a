#include "account/ui/AccountUi.h"

#include "account/core/AccountTexts.h"
#include "account/core/Registration.h"
#include "shell/ApplicationLook.h"
#include "shell/MessageDlgFa.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>

void showCheckFailure(QWidget* root, const CheckFailure& failure)
{
    MessageDlgFa(failure.message, mtWarning, mbOKOnly, root);
    if (failure.focus.isEmpty())
        return;
    // Searches all descendants, not just direct children, since the edits may sit inside a group
    // box. A name that isn't found leaves the focus alone.
    if (QWidget* w = root->findChild<QWidget*>(failure.focus))
        w->setFocus(Qt::OtherFocusReason);
}

QLineEdit* newEdit(QWidget* parent, const char* name, int maxLength, bool password)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    if (password)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

QComboBox* newPickList(QWidget* parent, const char* name, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    // With an empty list there is no row 0, and the box stays without a selection.
    c->setCurrentIndex(0);
    return c;
}

QComboBox* newEditableList(QWidget* parent, const char* name, int maxLength)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    // Has to come before lineEdit() is used below, which returns null while the box isn't
    // editable.
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->lineEdit()->setMaxLength(maxLength);
    return c;
}

QLabel* newLabel(QWidget* parent, const QString& text)
{
    return new QLabel(text, parent);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // Needs the left button and a pointer still over the label, so pressing and then dragging off
    // cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

ClickLabel* newLinkLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new ClickLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: blue;"));
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

void makeFixedNoButtons(QWidget* window)
{
    setTitleButtons(window, TitleButtons::None);
    // Child widgets inherit this direction unless they set their own.
    window->setLayoutDirection(Qt::RightToLeft);
}

void makeFixedCloseOnly(QWidget* window)
{
    setTitleButtons(window, TitleButtons::Close);
    window->setLayoutDirection(Qt::RightToLeft);
}
