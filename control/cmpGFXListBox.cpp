/*
 * A QListWidget whose items each carry a check state and an image index in private data roles, and
 * whose rows are all drawn by the list box itself. A delegate hands every paint to DrawItem and
 * sizes each row by ItemHeight. State changes go through OnStateChange, which may veto them, and
 * are then redrawn by InvalidateItem. A left press inside the check column, or the space key,
 * toggles the state through ToggleState before the base view handles the event, so selection and
 * the current item still follow as usual.
 */
#include "control/cmpGFXListBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOption>
#include <QStyledItemDelegate>

namespace {

// Per-item storage for the check state and the image index; an item never given a value reads back
// 0 through toInt.
constexpr int kStateRole = Qt::UserRole + 0x4B0;
constexpr int kImageIndexRole = Qt::UserRole + 0x4B1;

// Hands the drawing of every item to the list box and gives all items its item height.
class TkvListBoxDelegate : public QStyledItemDelegate {
public:
    explicit TkvListBoxDelegate(TkvListBox* list)
        : QStyledItemDelegate(list)
        , FList(list)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // save and restore stop the pen and font set in DrawItem from carrying over to the next
        // item painted with the same painter.
        painter->save();
        FList->DrawItem(*painter, index.row(), option.rect,
                        option.state.testFlag(QStyle::State_Selected));
        painter->restore();
    }

    // Check states belong to the list box alone; the item view's own check handling is off.
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&,
                     const QModelIndex&) override
    {
        // Returning false for every event leaves toggling to the list box's own mouse and key
        // handlers, so the delegate never changes an item's check data itself.
        return false;
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // A width of 1 is used while the option has no width yet, so the hint stays valid; with
        // uniform item sizes on, the view takes this height for every row.
        return QSize(option.rect.width() > 0 ? option.rect.width() : 1, FList->ItemHeight());
    }

private:
    TkvListBox* FList;
};

} // namespace

TkvListBox::TkvListBox(QWidget* parent)
    : QListWidget(parent)
{
    setItemDelegate(new TkvListBoxDelegate(this));
    setUniformItemSizes(true);
}

TkvListBox::~TkvListBox() = default;

void TkvListBox::SetItemData(QListWidgetItem* it, int role, int value)
{
    // The model would announce the change and the view would then repaint the whole list;
    // these roles are the list box's own, and it redraws what changed itself.
    const QSignalBlocker quiet(model());
    it->setData(role, value);
}

int TkvListBox::State(int index) const
{
    const QListWidgetItem* it = item(index);
    if (!it)
        return StateUnchecked;
    return it->data(kStateRole).toInt();
}

void TkvListBox::SetState(int index, int state)
{
    QListWidgetItem* it = item(index);
    // A missing row or a value outside StateUnchecked..StateGrayed is ignored without a signal.
    if (!it || state < StateUnchecked || state > StateGrayed)
        return;
    if (State(index) == state)
        return;
    // The handler receives cancel by reference; setting it to true keeps the stored state
    // unchanged and skips the redraw.
    bool cancel = false;
    emit OnStateChange(index, cancel);
    if (cancel)
        return;
    // The handler may have removed items.
    it = item(index);
    if (!it)
        return;
    SetItemData(it, kStateRole, state);
    InvalidateItem(index);
}

int TkvListBox::ImageIndex(int index) const
{
    const QListWidgetItem* it = item(index);
    if (!it)
        return 0;
    return it->data(kImageIndexRole).toInt();
}

void TkvListBox::SetImageIndex(int index, int imageIndex)
{
    QListWidgetItem* it = item(index);
    if (!it || ImageIndex(index) == imageIndex)
        return;
    SetItemData(it, kImageIndexRole, imageIndex);
    InvalidateItem(index);
}

void TkvListBox::ToggleState(int index)
{
    switch (State(index)) {
    case StateUnchecked:
        // Cycle: unchecked goes to grayed when grayed is allowed, otherwise to checked; checked
        // goes to unchecked; grayed, or any other stored value, goes to checked. With FAllowGrayed
        // on, three toggles run unchecked, grayed, checked, unchecked.
        SetState(index, FAllowGrayed ? StateGrayed : StateChecked);
        break;
    case StateChecked:
        SetState(index, StateUnchecked);
        break;
    default:
        SetState(index, StateChecked);
        break;
    }
}

void TkvListBox::InvalidateItem(int index)
{
    QListWidgetItem* it = item(index);
    if (!it)
        return;
    // Quick paint redraws just this item's rectangle at once; otherwise the whole viewport is
    // queued for the next paint.
    if (FQuickPaint) {
        const QRect r = visualItemRect(it);
        if (!r.isEmpty())
            viewport()->repaint(r);
    } else {
        viewport()->update();
    }
}

void TkvListBox::SetImageList(TImageList* list)
{
    // Drops the link to the previous image list so that its Changed signal stops repainting this
    // view.
    if (FImageListChanged)
        disconnect(FImageListChanged);
    FImageList = list;
    if (list) {
        FImageListChanged = connect(list, &TImageList::Changed, viewport(),
                                    qOverload<>(&QWidget::update));
        // Rows are made at least 4 pixels taller than the images and are never shrunk here:
        // 16-pixel images lift an item height of 16 to 20.
        if (FItemHeight < list->Height() + 4)
            SetItemHeight(list->Height() + 4);
    }
    viewport()->update();
}

void TkvListBox::SetItemHeight(int height)
{
    if (height < 1 || height == FItemHeight)
        return;
    FItemHeight = height;
    // Uniform item sizes are cached by the view; lay the items out again.
    doItemsLayout();
    viewport()->update();
}

void TkvListBox::DrawItem(QPainter& painter, int index, const QRect& rect, bool selected) const
{
    const QPalette& pal = palette();
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Normal : QPalette::Disabled;
    painter.fillRect(rect, selected ? pal.brush(group, QPalette::Highlight)
                                    : pal.brush(group, QPalette::Base));

    // Check box area: CheckWidth wide, 2 pixels in from the left, the item's full height.
    const QRect checkArea(rect.left() + 2, rect.top(), FCheckWidth, rect.height());
    if (FCheckWidth > 0) {
        // The box is square and centred in the check area: a check width of 13 in a 20-pixel row
        // gives side 13 and a top offset of (20 - 13) / 2 = 3.
        const int side = qMin(FCheckWidth, rect.height());
        QStyleOptionButton box;
        box.initFrom(this);
        box.rect = QRect(checkArea.left() + (FCheckWidth - side) / 2,
                         checkArea.top() + (rect.height() - side) / 2, side, side);
        // initFrom copies the list box's own hover, focus and press states; they are cleared so
        // they do not show on every item's box.
        box.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_HasFocus
                       | QStyle::State_MouseOver | QStyle::State_Sunken);
        const int st = State(index);
        box.state |= st == StateUnchecked ? QStyle::State_Off : QStyle::State_On;
        if (st == StateGrayed)
            box.state &= ~QStyle::State_Enabled; // checked, but drawn inactive
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, this);
    }
    // The image and text start just after the check area; with a check width of 0 that is 2 pixels
    // in.
    int x = checkArea.left() + FCheckWidth;

    if (FImageList) {
        // The image is centred vertically, 4 pixels past the check area, and x then skips that gap
        // plus the image width.
        const int top = rect.top() + (rect.height() - FImageList->Height()) / 2;
        FImageList->Draw(painter, x + 4, top, ImageIndex(index));
        x += 4 + FImageList->Width();
    }

    // The background, box and image are drawn even when the row has no item; only the text needs
    // the item.
    const QListWidgetItem* it = item(index);
    if (!it)
        return;
    painter.setFont(font());
    painter.setPen(selected ? pal.color(group, QPalette::HighlightedText)
                            : pal.color(group, QPalette::Text));
    // The text starts 2 pixels after x and reaches the row's right edge; right() is one less than
    // left plus width, hence the + 1.
    const QRect textRect(x + 2, rect.top(), rect.right() - (x + 2) + 1, rect.height());
    // A text too long for the row is cut where the view's elide mode says.
    const QString shown = painter.fontMetrics().elidedText(it->text(), textElideMode(), textRect.width());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

bool TkvListBox::PressOnCheckBox(QMouseEvent* event, int& index) const
{
    if (event->button() != Qt::LeftButton)
        return false;
    const QPoint pos = event->position().toPoint();
    QListWidgetItem* it = itemAt(pos);
    if (!it)
        return false;
    // A press counts as on the check box anywhere in the row left of left + CheckWidth + 2,
    // including the 2-pixel inset in front of the box.
    if (pos.x() >= visualItemRect(it).left() + FCheckWidth + 2)
        return false;
    index = row(it);
    return true;
}

void TkvListBox::mousePressEvent(QMouseEvent* event)
{
    int index = -1;
    // Toggling happens before the base handler, so the same press still selects the row.
    if (PressOnCheckBox(event, index))
        ToggleState(index);
    QListWidget::mousePressEvent(event);
}

void TkvListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a press in the check box too.
    int index = -1;
    if (PressOnCheckBox(event, index))
        ToggleState(index);
    QListWidget::mouseDoubleClickEvent(event);
}

void TkvListBox::keyPressEvent(QKeyEvent* event)
{
    // Space toggles the current row and is then still passed on to the base handler.
    if (event->key() == Qt::Key_Space && currentRow() >= 0)
        ToggleState(currentRow());
    QListWidget::keyPressEvent(event);
}
