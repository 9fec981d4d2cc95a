#include "widgets/SmoothList.h"

#include "widgets/VisualOrder.h"

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int kCaptionRole = Qt::DisplayRole;
// Roles free for an application's own use start at Qt::UserRole.
constexpr int kTextRole = Qt::UserRole + 1;
constexpr int kDataRole = Qt::UserRole + 2;

class SmoothItemDelegate final : public QStyledItemDelegate
{
public:
    // The list is also the delegate's parent and so deletes it. The const_cast is there because a
    // QObject parent must be non-const.
    explicit SmoothItemDelegate(const SmoothList* list)
        : QStyledItemDelegate(const_cast<SmoothList*>(list))
        , FList(list)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The index is ignored, so rows are equally high, as setUniformItemSizes in the
        // constructor promises the view.
        return {option.rect.width(), FList->itemHeight()};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect.adjusted(4, 2, -4, -2);
        const bool selected = option.state & QStyle::State_Selected;
        const bool hover = option.state & QStyle::State_MouseOver;
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        const QColor base = selected ? QColor(0xcf, 0xe3, 0xfa)
                                     : (hover ? QColor(0xee, 0xf4, 0xfb) : QColor(0xfa, 0xfb, 0xfc));
        g.setColorAt(0, base.lighter(104));
        g.setColorAt(1, base.darker(103));
        p->setPen(QPen(QColor(0xd0, 0xd7, 0xde), 1));
        p->setBrush(g);
        p->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);

        const QString caption = index.data(kCaptionRole).toString();
        const QString text = index.data(kTextRole).toString();
        const QRect inner = r.adjusted(10, 4, -10, -4);
        QFont bold = option.font;
        bold.setBold(true);
        Qt::Alignment h = FList->captionAlignment() & Qt::AlignHorizontal_Mask;
        if (!h)
            h = Qt::AlignHCenter;
        p->setPen(option.palette.color(QPalette::Text));
        p->setFont(bold);
        const QFontMetrics bfm(bold);
        if (text.isEmpty()) {
            p->drawText(inner, h | Qt::AlignVCenter, bfm.elidedText(caption, Qt::ElideRight, inner.width()));
        } else {
            const QRect top(inner.left(), inner.top(), inner.width(), inner.height() / 2);
            const QRect bottom(inner.left(), top.bottom() + 1, inner.width(), inner.height() - top.height());
            p->drawText(top, h | Qt::AlignVCenter, bfm.elidedText(caption, Qt::ElideRight, inner.width()));
            p->setFont(option.font);
            p->setPen(option.palette.color(QPalette::PlaceholderText));
            const QFontMetrics fm(option.font);
            p->drawText(bottom, h | Qt::AlignVCenter, fm.elidedText(text.simplified(), Qt::ElideRight, inner.width()));
        }
        p->restore();
    }

private:
    const SmoothList* FList;
};

}   // namespace

SmoothList::SmoothList(QWidget* parent)
    : QWidget(parent)
    , FHeader(new QLabel(this))
    , FView(new QListView(this))
    , FModel(new QStandardItemModel(this))
{
    QFont headerFont = font();
    headerFont.setBold(true);
    headerFont.setPointSizeF(headerFont.pointSizeF() * 1.15);
    FHeader->setFont(headerFont);
    FHeader->setAlignment(Qt::AlignCenter);
    FHeader->setMinimumHeight(34);
    FHeader->setStyleSheet(QStringLiteral(
        "QLabel { color: white; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3a86d6, stop:1 #1e5fa8); }"));

    FView->setModel(FModel);
    FView->setItemDelegate(new SmoothItemDelegate(this));
    FView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FView->setSelectionMode(QAbstractItemView::SingleSelection);
    FView->setUniformItemSizes(true);
    FView->setMouseTracking(true);
    FView->setFrameShape(QFrame::NoFrame);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FHeader);
    // The stretch factor gives spare height to the view rather than the header.
    layout->addWidget(FView, 1);

    connect(FView, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            Q_EMIT itemClicked(index.row());
    });
    connect(FView, &QListView::activated, this, [this](const QModelIndex& index) {
        // Enter on the keyboard chooses like a click; a click already raised clicked.
        if (index.isValid() && !FView->viewport()->underMouse())
            Q_EMIT itemClicked(index.row());
    });
}

QString SmoothList::headerCaption() const
{
    return FHeaderCaption;
}

void SmoothList::setHeaderCaption(const QString& caption)
{
    // The label may show a reordered text, so the original is kept for headerCaption() and for a
    // later change of the flag.
    FHeaderCaption = caption;
    FHeader->setText(shownHeaderCaption());
}

void SmoothList::setHeaderInVisualOrder(bool visualOrder)
{
    FHeaderInVisualOrder = visualOrder;
    FHeader->setText(shownHeaderCaption());
}

QString SmoothList::shownHeaderCaption() const
{
    return FHeaderInVisualOrder ? visualOrderText(FHeaderCaption) : FHeaderCaption;
}

void SmoothList::setItemHeight(int pixels)
{
    // Smaller heights are raised to 16. The view keeps its computed layout, so it has to be told
    // to lay out again and ask the delegate for the new size.
    FItemHeight = qMax(16, pixels);
    FView->doItemsLayout();
}

void SmoothList::setCaptionAlignment(Qt::Alignment alignment)
{
    // Alignment does not affect item sizes, so a repaint is enough.
    FCaptionAlignment = alignment;
    FView->viewport()->update();
}

// The model takes ownership of the item. The returned row is the same number that itemClicked
// reports and the getters expect.
int SmoothList::addItem(const QString& caption, const QString& text, const QVariant& data)
{
    auto* item = new QStandardItem(caption);
    item->setData(text, kTextRole);
    item->setData(data, kDataRole);
    // The tooltip shows what eliding may cut off, up to 500 characters.
    item->setToolTip(text.isEmpty() ? QString() : text.left(500));
    FModel->appendRow(item);
    return FModel->rowCount() - 1;
}

void SmoothList::clear()
{
    FModel->clear();
}

int SmoothList::count() const
{
    return FModel->rowCount();
}

QString SmoothList::itemCaption(int index) const
{
    // An index out of range gives an invalid QModelIndex, whose data is an empty QVariant, so the
    // result is an empty string. itemText and itemData behave alike.
    return FModel->index(index, 0).data(kCaptionRole).toString();
}

QString SmoothList::itemText(int index) const
{
    return FModel->index(index, 0).data(kTextRole).toString();
}

QVariant SmoothList::itemData(int index) const
{
    return FModel->index(index, 0).data(kDataRole);
}

QRect SmoothList::itemRect(int index) const
{
    // The rectangle follows the scroll position, so it holds only until the view scrolls or is
    // laid out again. An invalid index gives an empty one.
    return FView->visualRect(FModel->index(index, 0));
}
