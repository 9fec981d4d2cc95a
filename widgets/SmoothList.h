#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

class QLabel;
class QListView;
class QStandardItemModel;

// An owner-drawn list under a header caption; each item shows a caption over an optional text and
// may carry a value of the caller's. Scrolls by pixels.
class SmoothList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmoothList)

public:
    explicit SmoothList(QWidget* parent = nullptr);

    QString headerCaption() const;
    void setHeaderCaption(const QString& caption);
    // A header caption stored with its words in screen order from left to right (see
    // VisualOrder.h) is laid out so; headerCaption() stays the stored text.
    void setHeaderInVisualOrder(bool visualOrder);
    // The header caption as shown.
    QString shownHeaderCaption() const;
    int itemHeight() const { return FItemHeight; }
    void setItemHeight(int pixels);
    Qt::Alignment captionAlignment() const { return FCaptionAlignment; }
    void setCaptionAlignment(Qt::Alignment alignment);

    int addItem(const QString& caption, const QString& text = {}, const QVariant& data = {});
    void clear();
    int count() const;
    QString itemCaption(int index) const;
    QString itemText(int index) const;
    QVariant itemData(int index) const;

    QListView* view() const { return FView; }
    QRect itemRect(int index) const;   // in view()->viewport() coordinates

Q_SIGNALS:
    void itemClicked(int index);

private:
    QLabel* FHeader;
    QString FHeaderCaption;
    bool FHeaderInVisualOrder = false;
    QListView* FView;
    QStandardItemModel* FModel;
    int FItemHeight = 50;
    Qt::Alignment FCaptionAlignment = Qt::AlignCenter;
};
