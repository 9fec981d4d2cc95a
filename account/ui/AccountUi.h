#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QWidget;
struct CheckFailure;

// Small pieces the account windows share.

// Shows the failure as a warning with OK and moves the focus to the named child of root.
void showCheckFailure(QWidget* root, const CheckFailure& failure);

QLineEdit* newEdit(QWidget* parent, const char* name, int maxLength, bool password = false);
QComboBox* newPickList(QWidget* parent, const char* name, const QStringList& items);
QComboBox* newEditableList(QWidget* parent, const char* name, int maxLength);
QLabel* newLabel(QWidget* parent, const QString& text);
// A label that reports clicks (links, logos).
class ClickLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClickLabel)

public:
    explicit ClickLabel(const QString& text, QWidget* parent = nullptr) : QLabel(text, parent) {}

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A label drawn as a link: underlined, blue, hand cursor.
ClickLabel* newLinkLabel(QWidget* parent, const char* name, const QString& text);

// Window flags of a fixed-size window without system buttons.
void makeFixedNoButtons(QWidget* window);
// Fixed size with only the system menu and close box.
void makeFixedCloseOnly(QWidget* window);
