#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// A small floating panel: a header caption, a centred word-wrapped text and one button that closes
// it. It stays open until the button (or Escape) closes it, so clicks elsewhere reach their target.
class InfoPopup final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InfoPopup)

public:
    explicit InfoPopup(QWidget* parent = nullptr);

    QString headerCaption() const;
    void setHeaderCaption(const QString& caption);
    QString text() const;
    void setText(const QString& text);
    QString buttonCaption() const;
    void setButtonCaption(const QString& caption);

    // Shows the panel with its top-left corner at a screen position, kept on that screen, sized
    // so that its whole text shows.
    void popupAt(const QPoint& globalPos);
    void closePopup();
    bool isOpen() const { return isVisible(); }

    QLabel* infoLabel() const { return FInfo; }
    QPushButton* button() const { return FButton; }

Q_SIGNALS:
    void buttonClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kPreferredWidth = 340;
    void fitToText(const QRect& available);

    QLabel* FHeader;
    QLabel* FInfo;
    QPushButton* FButton;
};
