#include "messaging/ui/untSMSStep.h"

#include "foundation/AppDir.h"
#include "messaging/core/SMSCounting.h"
#include "messaging/core/TableQueueSource.h"
#include "messaging/ui/CountHint.h"
#include "messaging/ui/DoNotSendWindow.h"
#include "messaging/ui/QueueHandOver.h"
#include "messaging/ui/RegionalPage.h"
#include "messaging/ui/SMSStepTexts.h"
#include "messaging/ui/SMSTextBox.h"
#include "shell/ErrorDisplay.h"
#include "shell/MessageDlgFa.h"
#include "tables/core/ActiveTable.h"
#include "tables/core/TableCore.h"
#include "widgets/InfoPopup.h"
#include "widgets/PlainText.h"
#include "widgets/StepBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

#include <optional>
#include <stdexcept>

namespace {

// Names a new widget and returns the same pointer with its own type, so that making, naming and
// storing fit in one expression.
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Focus that moves between the window's controls; a closing drop-down or a returning window is
// not an entry.
bool IsControlFocusReason(Qt::FocusReason reason)
{
    // cbNumColEnter empties the list it is called for, so without this test closing the drop-down
    // or coming back from another window would throw away the column just chosen.
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

// A count label with the hint of its text box beside it.
QHBoxLayout* CountRow(QWidget* page, QLabel* label, QPlainTextEdit* box)
{
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addSpacing(12);
    row->addWidget(new CountHint(box, page));
    row->addStretch();
    return row;
}

QString ModeInfo(int mode)
{
    switch (mode) {
    case 0: return SMSStepTexts::modeInfo0();
    case 1: return SMSStepTexts::modeInfo1();
    case 2: return SMSStepTexts::modeInfo2();
    default: return SMSStepTexts::modeInfo3();
    }
}

// The row of a page's send button, kept out of the page's scrolled part.
constexpr const char* SendRowName = "SendRow";

QWidget* sendRow(QWidget* page, QPushButton* button)
{
    auto* row = named(new QWidget(page), SendRowName);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(9, 0, 9, 0);
    button->setParent(row);
    layout->addWidget(button);
    layout->addStretch();
    return row;
}

// A page that scrolls where the window is too short for it (a small laptop screen); its send
// row below it and the mode selector below the pages stay in view.
QWidget* Scrolled(QWidget* page)
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget* send = page->findChild<QWidget*>(QLatin1String(SendRowName), Qt::FindDirectChildrenOnly);
    auto* area = new QScrollArea(holder);
    area->setFocusPolicy(Qt::NoFocus);   // Tab goes to the page's controls, which it scrolls to
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(page);
    column->addWidget(area, 1);
    if (send) {
        send->setParent(holder);
        column->addWidget(send);
    }
    return holder;
}

}   // namespace

TfrmSMSStep::TfrmSMSStep(const Session& session, const ActiveTableSource& tables, QueueHandOver& queueStep,
                         QWidget* parent)
    : QWidget(parent)
    , FTables(tables)
    , FQueueStep(queueStep)
{
    using namespace SMSStepTexts;
    setObjectName(QStringLiteral("frmSMSStep"));
    setLayoutDirection(Qt::RightToLeft);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    btnDoNotSend = named(new QPushButton(QStringLiteral("فهرست عدم ارسال ..."), this), "btnDoNotSend");
    connect(btnDoNotSend, &QPushButton::clicked, this, &TfrmSMSStep::doNotSendClick);
    cxPageControl1 = named(new QStackedWidget(this), "cxPageControl1");
    cxPageControl1->addWidget(Scrolled(buildPage0()));
    cxPageControl1->addWidget(Scrolled(buildPage1()));
    cxPageControl1->addWidget(Scrolled(buildPage2()));
    cxPageControl1->addWidget(Scrolled(buildPage3(session)));
    cxPageControl1->setCurrentIndex(0);
    root->addWidget(cxPageControl1, 1);

    AdvSmoothStepControl1 = named(new StepBar(this), "AdvSmoothStepControl1");
    AdvSmoothStepControl1->setSteps({{stepCaption0(), stepDescription0(), {}},
                                     {stepCaption1(), stepDescription1(), {}},
                                     {stepCaption2(), stepDescription2(), {}},
                                     {stepCaption3(), stepDescription3(), {}}});
    AdvSmoothStepControl1->setDescriptionsInVisualOrder(true);   // "پیامک سریع ارسال"
    AdvSmoothStepControl1->setActiveStep(0);
    // The list's button at the far end of the mode selector: the pages keep the height.
    auto* modes = new QHBoxLayout;
    modes->setContentsMargins(9, 0, 9, 4);
    modes->addWidget(AdvSmoothStepControl1, 1);
    modes->addWidget(btnDoNotSend, 0, Qt::AlignVCenter);
    root->addLayout(modes);
    connect(AdvSmoothStepControl1, &StepBar::stepClicked, this, &TfrmSMSStep::AdvSmoothStepControl1StepClick);

    SmoothPopup = named(new InfoPopup(this), "SmoothPopup");
    SmoothPopup->setButtonCaption(gotIt());
    lblInfo = SmoothPopup->infoLabel();
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setAlignment(Qt::AlignCenter);
    lblInfo->setLayoutDirection(Qt::RightToLeft);
    lblInfo->setWordWrap(true);
    connect(SmoothPopup, &InfoPopup::buttonClicked, this, &TfrmSMSStep::SmoothPopupButtonClick);

    pmLoadSMS = named(new QMenu(this), "pmLoadSMS");
    pmDelSMS = named(new QMenu(this), "pmDelSMS");
    pmLoadSMS->setToolTipsVisible(true);
    pmDelSMS->setToolTipsVisible(true);
    moColList = named(new QMenu(this), "moColList");

    for (QPlainTextEdit* box : {SMSText1, SMSText2, SMSText3, RegionalPage->SMSText4})
        connect(box, &QPlainTextEdit::textChanged, this, &TfrmSMSStep::SMSText1PropertiesChange);

    // A saved-text file that cannot be read is kept aside and reported; the step works on with an
    // empty list.
    try {
        FSavedTexts.load(smsListPath());
    } catch (const UnreadableListError& e) {
        MessageDlgFa(e.text(), mtWarning, mbOKOnly, this);
    } catch (const std::exception& e) {
        showError(e, this, ErrorBox::Standard);
    }

    rbSendSMSOneClick();
    cbRandomClick();
    rbStaticSMSClick();
}

TfrmSMSStep::~TfrmSMSStep() = default;

QPlainTextEdit* TfrmSMSStep::textBox(QWidget* page, const char* name)
{
    return smsTextBox(page, name);
}

// Makes the save, load and delete buttons of one page and gives them back through the three
// references. The pages share the slots, which need no page number: saving and loading go by the
// current mode, and deleting works on the one list of saved texts.
QWidget* TfrmSMSStep::savedTextButtons(QWidget* page, QPushButton*& save, QPushButton*& load, QPushButton*& del,
                                       const char* saveName, const char* loadName, const char* delName)
{
    auto* row = new QWidget(page);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    save = named(new QPushButton(SMSStepTexts::saveText(), row), saveName);
    load = named(new QPushButton(SMSStepTexts::SavedTexts(), row), loadName);
    del = named(new QPushButton(SMSStepTexts::deleteSavedTexts(), row), delName);
    layout->addWidget(save);
    layout->addWidget(load);
    layout->addWidget(del);
    layout->addStretch();
    connect(save, &QPushButton::clicked, this, &TfrmSMSStep::SMSSaveBtn1Click);
    connect(load, &QPushButton::clicked, this, &TfrmSMSStep::LoadSavedSMSBtn1Click);
    connect(del, &QPushButton::clicked, this, &TfrmSMSStep::DelSavedSMS1Click);
    return row;
}

QWidget* TfrmSMSStep::buildPage0()
{
    using namespace SMSStepTexts;
    auto* page = named(new QWidget, "cxTabSheet1");
    auto* v = new QVBoxLayout(page);
    SMSText1 = textBox(page, "SMSText1");
    lblCharNum1 = named(new QLabel(countCaptionMode0(), page), "lblCharNum1");
    v->addWidget(SMSText1);
    v->addLayout(CountRow(page, lblCharNum1, SMSText1));
    v->addWidget(savedTextButtons(page, SMSSaveBtn1, LoadSavedSMSBtn1, DelSavedSMS1, "SMSSaveBtn1", "LoadSavedSMSBtn1",
                                  "DelSavedSMS1"));

    auto* grid = new QGridLayout;
    rbSendSMSOne = named(new QRadioButton(RbSendSMSOne(), page), "rbSendSMSOne");
    rbSendSMSFromTable = named(new QRadioButton(RbSendSMSFromTable(), page), "rbSendSMSFromTable");
    rbSendSMSFromTableTick = named(new QRadioButton(RbSendSMSFromTableTick(), page), "rbSendSMSFromTableTick");
    rbSendSMSOne->setChecked(true);
    cbNumber1 = named(new QComboBox(page), "cbNumber1");
    cbNumber1->setEditable(true);
    cbNumber1->setInsertPolicy(QComboBox::NoInsert);
    cbNumber1->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    cbNumCol = named(new QComboBox(page), "cbNumCol");
    cbNumColTick = named(new QComboBox(page), "cbNumColTick");
    const QList<std::tuple<QRadioButton*, QString, QComboBox*>> rows = {
        {rbSendSMSOne, RbSendSMSOneBox(), cbNumber1},
        {rbSendSMSFromTable, RbSendSMSFromTableBox(), cbNumCol},
        {rbSendSMSFromTableTick, RbSendSMSFromTableTickBox(), cbNumColTick}};
    int r = 0;
    QWidget* previous = DelSavedSMS1;
    for (const auto& [radio, label, box] : rows) {
        grid->addWidget(radio, r, 0);
        grid->addWidget(new QLabel(label, page), r, 1);
        grid->addWidget(box, r, 2);
        box->setMinimumWidth(160);
        connect(radio, &QRadioButton::clicked, this, &TfrmSMSStep::rbSendSMSOneClick);
        // Tab reads the rows in turn, each from its choice on the right to its box.
        setTabOrder(previous, radio);
        setTabOrder(radio, box);
        previous = box;
        ++r;
    }
    grid->setColumnStretch(3, 1);
    v->addLayout(grid);

    cxButton1 = named(new QPushButton(sendButton(), page), "cxButton1");
    connect(cxButton1, &QPushButton::clicked, this, &TfrmSMSStep::cxButton1Click);
    sendRow(page, cxButton1);
    v->addStretch();

    cbNumber1->installEventFilter(this);
    cbNumCol->installEventFilter(this);
    cbNumColTick->installEventFilter(this);
    return page;
}

QWidget* TfrmSMSStep::buildPage1()
{
    using namespace SMSStepTexts;
    auto* page = named(new QWidget, "cxTabSheet2");
    auto* v = new QVBoxLayout(page);
    SMSText2 = textBox(page, "SMSText2");
    lblCharNum2 = named(new QLabel(countCaptionModeX(), page), "lblCharNum2");
    v->addWidget(SMSText2);
    v->addLayout(CountRow(page, lblCharNum2, SMSText2));
    v->addWidget(savedTextButtons(page, cxButton6, cxButton15, cxButton7, "cxButton6", "cxButton15", "cxButton7"));

    auto* grid = new QGridLayout;
    edtFromNum = named(new QLineEdit(page), "edtFromNum");
    edtToNum = named(new QLineEdit(page), "edtToNum");
    // Made in reading order, which is the Tab order: the random box before its count.
    cbRandom = named(new QCheckBox(CbRandom(), page), "cbRandom");
    edtRandomNum = named(new QLineEdit(page), "edtRandomNum");
    for (QLineEdit* e : {edtFromNum, edtToNum, edtRandomNum})
        e->setLayoutDirection(Qt::LeftToRight);
    cbNotSendNotValidNums = named(new QCheckBox(CbNotSendNotValidNums(), page), "cbNotSendNotValidNums");
    cbNotSendNotValidNums->setChecked(true);
    grid->addWidget(new QLabel(fromNum(), page), 0, 0);
    grid->addWidget(edtFromNum, 0, 1);
    grid->addWidget(new QLabel(toNum(), page), 0, 2);
    grid->addWidget(edtToNum, 0, 3);
    grid->addWidget(cbRandom, 1, 0, 1, 3);
    grid->addWidget(edtRandomNum, 1, 3);
    grid->addWidget(cbNotSendNotValidNums, 2, 0, 1, 4);
    grid->setColumnStretch(4, 1);
    v->addLayout(grid);
    connect(cbRandom, &QCheckBox::clicked, this, &TfrmSMSStep::cbRandomClick);
    connect(cbNotSendNotValidNums, &QCheckBox::clicked, this, &TfrmSMSStep::cbRandomClick);

    cxButton2 = named(new QPushButton(sendButton(), page), "cxButton2");
    connect(cxButton2, &QPushButton::clicked, this, &TfrmSMSStep::cxButton2Click);
    sendRow(page, cxButton2);
    v->addStretch();
    return page;
}

QWidget* TfrmSMSStep::buildPage2()
{
    using namespace SMSStepTexts;
    auto* page = named(new QWidget, "cxTabSheet3");
    auto* v = new QVBoxLayout(page);

    auto* top = new QGridLayout;
    cbNumCol2 = named(new QComboBox(page), "cbNumCol2");
    rbSMSTable = named(new QRadioButton(RbSMSTable(), page), "rbSMSTable");
    cbSMSCol = named(new QComboBox(page), "cbSMSCol");
    rbStaticSMS = named(new QRadioButton(RbStaticSMS(), page), "rbStaticSMS");
    rbStaticSMS->setChecked(true);
    for (QComboBox* c : {cbNumCol2, cbSMSCol})
        c->setMinimumWidth(160);
    top->addWidget(new QLabel(numCol2Label(), page), 0, 0, 1, 2);
    top->addWidget(cbNumCol2, 0, 2);
    top->addWidget(rbSMSTable, 1, 0);
    top->addWidget(new QLabel(RbSMSTableBox(), page), 1, 1);
    top->addWidget(cbSMSCol, 1, 2);
    top->addWidget(rbStaticSMS, 2, 0, 1, 3);
    top->setColumnStretch(3, 1);
    v->addLayout(top);
    connect(rbSMSTable, &QRadioButton::clicked, this, &TfrmSMSStep::rbSMSTableClick);
    connect(rbStaticSMS, &QRadioButton::clicked, this, &TfrmSMSStep::rbStaticSMSClick);

    SMSText3 = textBox(page, "SMSText3");
    SMSText3->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SMSText3, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        moColListPopup();
        moColList->exec(SMSText3->mapToGlobal(pos));
    });
    lblCharNum3 = named(new QLabel(countCaptionModeX(), page), "lblCharNum3");
    v->addWidget(SMSText3);
    v->addWidget(named(new QLabel(colListHint(), page), "lblColListHint"));
    v->addLayout(CountRow(page, lblCharNum3, SMSText3));
    v->addWidget(savedTextButtons(page, cxButton8, cxButton14, cxButton9, "cxButton8", "cxButton14", "cxButton9"));

    cbTickSend = named(new QCheckBox(CbTickSend(), page), "cbTickSend");
    v->addWidget(cbTickSend);

    cxButton3 = named(new QPushButton(sendButton(), page), "cxButton3");
    connect(cxButton3, &QPushButton::clicked, this, &TfrmSMSStep::cxButton3Click);
    sendRow(page, cxButton3);
    v->addStretch();

    cbNumCol2->installEventFilter(this);
    cbSMSCol->installEventFilter(this);
    return page;
}

QWidget* TfrmSMSStep::buildPage3(const Session& session)
{
    auto* page = named(new QWidget, "cxTabSheet4");
    auto* v = new QVBoxLayout(page);
    RegionalPage = named(new RegionalRequestPage(session, page), "RegionalPage");
    v->addWidget(RegionalPage, 1);
    // The page's buttons share one row that stays in view: the request's, then the saved texts'.
    auto* row = named(new QWidget(page), SendRowName);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(9, 0, 9, 0);
    if (auto* send = RegionalPage->findChild<QWidget*>(QStringLiteral("RegionalSendRow"))) {
        send->setParent(row);
        layout->addWidget(send);
    }
    layout->addStretch();
    layout->addWidget(
        savedTextButtons(row, cxButton10, cxButton11, cxButton13, "cxButton10", "cxButton11", "cxButton13"));
    return page;
}

QString TfrmSMSStep::smsListPath()
{
    // The name is joined on without a separator, so AppDir() has to end in one. Loading, adding
    // and removing use this one path.
    return AppDir() + QStringLiteral("SMSList.dat");
}

QString TfrmSMSStep::numberListPath()
{
    return AppDir() + QStringLiteral("NumberList.txt");
}

// Picks the box by FMode. The default stands for mode 3, as the step handler lets in no index
// outside 0 to 3.
QPlainTextEdit* TfrmSMSStep::getActiveSMSMemo() const
{
    switch (FMode) {
    case 0: return SMSText1;
    case 1: return SMSText2;
    case 2: return SMSText3;
    default: return RegionalPage->SMSText4;
    }
}

// Has to pair with getActiveSMSMemo mode by mode, or the count of one text would appear under
// another.
QLabel* TfrmSMSStep::activeCountLabel() const
{
    switch (FMode) {
    case 0: return lblCharNum1;
    case 1: return lblCharNum2;
    case 2: return lblCharNum3;
    default: return RegionalPage->lblCharNum4;
    }
}

// Switches the mode and the page, then explains the mode in a popup near the mouse. An index
// outside 0 to 3 changes nothing.
void TfrmSMSStep::AdvSmoothStepControl1StepClick(int index)
{
    if (index < 0 || index > 3)
        return;
    // Set before the page changes, so that code running from here on finds the box and the label
    // of the new mode.
    FMode = index;
    cxPageControl1->setCurrentIndex(index);
    if (AdvSmoothStepControl1->activeStep() != index)
        AdvSmoothStepControl1->setActiveStep(index);
    // An open popup still belongs to the mode just left; it is closed first and opened again with
    // the new text at the new place.
    if (SmoothPopup->isOpen())
        SmoothPopup->closePopup();
    SmoothPopup->setHeaderCaption(AdvSmoothStepControl1->step(index).Caption);
    lblInfo->setText(ModeInfo(index));
    // With the mouse at (500, 600) the popup is asked for at (356, 250), to the left of the
    // pointer and above it.
    SmoothPopup->popupAt(QCursor::pos() + QPoint(-144, -350));
}

void TfrmSMSStep::SmoothPopupButtonClick()
{
    SmoothPopup->closePopup();
}

void TfrmSMSStep::SMSText1PropertiesChange()
{
    // The whole text is counted again on each change, so there is no running total that could go
    // wrong on a paste or a loaded text.
    activeCountLabel()->setText(smsCountCaption(countSMS(smsBoxText(getActiveSMSMemo()))));
}

// Saved texts.

void TfrmSMSStep::SMSSaveBtn1Click()
{
    try {
        FSavedTexts.add(smsBoxText(getActiveSMSMemo()), smsListPath());
    } catch (const std::exception& e) {
        showError(e, this, ErrorBox::Standard);
    }
}

// Builds both menus anew before either one opens, so texts added or removed since then are
// accounted for. The caption is for display; the tool tip and the action carry the full text.
void TfrmSMSStep::LoadMenus()
{
    pmLoadSMS->clear();
    pmDelSMS->clear();
    for (const QString& text : FSavedTexts.texts()) {
        const QString caption = SavedTexts::caption(text);
        QAction* load = pmLoadSMS->addAction(caption);
        load->setToolTip(text);
        // Takes text by value: the action fires after the loop has ended, when the loop's
        // reference is gone.
        connect(load, &QAction::triggered, this, [this, text] { pmLoadSMSClick(text); });
        QAction* del = pmDelSMS->addAction(caption);
        del->setToolTip(text);
        connect(del, &QAction::triggered, this, [this, text] { pmDelSMSClick(text); });
    }
}

void TfrmSMSStep::LoadSavedSMSBtn1Click()
{
    LoadMenus();
    pmLoadSMS->popup(QCursor::pos());
}

void TfrmSMSStep::DelSavedSMS1Click()
{
    LoadMenus();
    pmDelSMS->popup(QCursor::pos());
}

void TfrmSMSStep::pmLoadSMSClick(const QString& text)
{
    setSMSBoxText(getActiveSMSMemo(), text);
}

void TfrmSMSStep::pmDelSMSClick(const QString& text)
{
    try {
        FSavedTexts.removeFirst(text, smsListPath());
    } catch (const std::exception& e) {
        showError(e, this, ErrorBox::Standard);
    }
}

// Number history of mode 0.

void TfrmSMSStep::cbNumber1Enter()
{
    // Gathers what the box holds now, to compare it with the history; equal lists leave the box
    // and its selection alone.
    QStringList current;
    for (int i = 0; i < cbNumber1->count(); ++i)
        current << cbNumber1->itemText(i);
    const QStringList items = NumberHistory::read(numberListPath(), current);
    if (items == current)
        return;
    // clear empties the edit field too, and adding items to an empty box puts the first one there.
    // The typed text is therefore kept and set back at the end.
    const QString typed = cbNumber1->currentText();
    cbNumber1->clear();
    cbNumber1->addItems(items);
    cbNumber1->setEditText(typed);
}

void TfrmSMSStep::cbNumber1Exit()
{
    QStringList current;
    for (int i = 0; i < cbNumber1->count(); ++i)
        current << cbNumber1->itemText(i);
    const QString typed = cbNumber1->currentText();
    const QStringList items = NumberHistory::added(current, typed);
    if (items.size() != current.size()) {
        cbNumber1->addItem(items.constLast());
        cbNumber1->setEditText(typed);
    }
    try {
        NumberHistory::write(numberListPath(), items);
    } catch (const std::exception& e) {
        showError(e, this, ErrorBox::Standard);
    }
}

// Column lists.

TableCore* TfrmSMSStep::activeTableCore() const
{
    // Asked for at each use instead of being kept, since the active table can change between two
    // clicks. Callers have to expect null.
    return FTables.activeTableCore();
}

QString TfrmSMSStep::chosenField(const QComboBox* list)
{
    // The item's data is the field name, while its text is the title the user sees. With nothing
    // chosen the index is -1 and the result is empty, which the queue builders receive as it is.
    return list->currentIndex() >= 0 ? list->currentData().toString() : QString();
}

// Fills a column list from the table that is active now. An earlier choice in the list is dropped,
// and without a table the list stays empty. The four column lists share lbNumColName, so it holds
// the names of the one entered last.
void TfrmSMSStep::cbNumColEnter(QComboBox* list)
{
    list->clear();
    lbNumColName.clear();
    TableCore* table = activeTableCore();
    if (!table)
        return;
    TableQueueSource source(*table);
    for (const FieldInfo& f : recipientFields(source.fields())) {
        list->addItem(f.Title, f.name);
        lbNumColName << f.name;
    }
    // The first item added to an empty box is selected by itself. Going back to -1 means that no
    // column is used until the user picks one.
    list->setCurrentIndex(-1);
}

// Turns focus changes of the five boxes into their enter and exit work. The event is not
// swallowed: the answer of the base class is returned, so the box still handles the focus itself.
bool TfrmSMSStep::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (IsControlFocusReason(reason)) {
            // The number box has work in both directions, reading the history on entry and storing
            // it on exit; a column list is filled on entry and left alone on exit, which keeps the
            // choice for the send button.
            if (watched == cbNumber1) {
                if (event->type() == QEvent::FocusIn)
                    cbNumber1Enter();
                else
                    cbNumber1Exit();
            } else if (event->type() == QEvent::FocusIn) {
                for (QComboBox* list : {cbNumCol, cbNumColTick, cbNumCol2, cbSMSCol}) {
                    if (watched == list)
                        cbNumColEnter(list);
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Enabling.

void TfrmSMSStep::rbSendSMSOneClick()
{
    // Reads the state of the three radio buttons instead of asking which one was clicked, so one
    // slot serves them all and the constructor can call it too.
    cbNumber1->setEnabled(rbSendSMSOne->isChecked());
    cbNumCol->setEnabled(rbSendSMSFromTable->isChecked());
    cbNumColTick->setEnabled(rbSendSMSFromTableTick->isChecked());
}

void TfrmSMSStep::cbRandomClick()
{
    edtRandomNum->setEnabled(cbRandom->isChecked());
}

void TfrmSMSStep::rbSMSTableClick()
{
    // The template is locked but not cleared, so it is there again when rbStaticSMSClick turns
    // this round. cxButton3Click goes by the radio button and not by these enabled states.
    cbSMSCol->setEnabled(true);
    SMSText3->setEnabled(false);
}

void TfrmSMSStep::rbStaticSMSClick()
{
    cbSMSCol->setEnabled(false);
    SMSText3->setEnabled(true);
}

// Template variables.

void TfrmSMSStep::moColListPopup()
{
    // Emptied before the test for a table, so that without one the menu does not offer the columns
    // of an earlier table.
    moColList->clear();
    TableCore* table = activeTableCore();
    if (!table)
        return;
    TableQueueSource source(*table);
    for (const FieldInfo& f : recipientFields(source.fields())) {
        QAction* item = moColList->addAction(f.Title);
        item->setToolTip(f.name);
        // A copy, since the list that f refers to is gone after the loop, while the action fires
        // later.
        const QString name = f.name;
        connect(item, &QAction::triggered, this, [this, name] { moColListClick(name); });
    }
}

void TfrmSMSStep::moColListClick(const QString& fieldName)
{
    const qsizetype caret = SMSText3->textCursor().position();
    SMSText3->setPlainText(insertFieldName(typedText(SMSText3), caret, fieldName));
    QTextCursor cursor = SMSText3->textCursor();
    cursor.movePosition(QTextCursor::End);
    SMSText3->setTextCursor(cursor);
}

// Send buttons.

void TfrmSMSStep::refuse(const QString& message, QueueFocus focus)
{
    // The user closes the message before the focus is set, so the dialog cannot take the focus
    // away again.
    MessageDlgFa(message, mtWarning, mbOKOnly, this);
    QWidget* target = nullptr;
    switch (focus) {
    case QueueFocus::None: break;
    case QueueFocus::ActiveText: target = getActiveSMSMemo(); break;
    case QueueFocus::cbNumber1: target = cbNumber1; break;
    case QueueFocus::cbNumCol: target = cbNumCol; break;
    case QueueFocus::cbNumColTick: target = cbNumColTick; break;
    case QueueFocus::edtFromNum: target = edtFromNum; break;
    case QueueFocus::edtToNum: target = edtToNum; break;
    case QueueFocus::edtRandomNum: target = edtRandomNum; break;
    case QueueFocus::cbNumCol2: target = cbNumCol2; break;
    case QueueFocus::cbSMSCol: target = cbSMSCol; break;
    }
    // This reason passes IsControlFocusReason, so a column list that gets the focus here is filled
    // from the active table at once and the user can choose from it.
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

void TfrmSMSStep::finish(const QueueBuildResult& result, SMSQueue& queue)
{
    switch (result.Result) {
    case QueueBuildResult::Outcome::Refused: refuse(result.Message, result.Focus); break;
    case QueueBuildResult::Outcome::Built: handOver(result, queue); break;
    case QueueBuildResult::Outcome::Nothing: break;
    }
}

void TfrmSMSStep::handOver(const QueueBuildResult& built, SMSQueue& queue)
{
    if (built.LeftOut > 0 && queue.isEmpty()) {
        // Nothing is left to send: saying "all sent" would be untrue.
        MessageDlgFa(allLeftOutText(built.LeftOut), mtInformation, mbOKOnly, this);
        return;
    }
    // The cost comes before anything is written or started; a No keeps the queue unsent. The
    // run's log row is written by the engine when the run really starts.
    FQueueStep.reviewAndHandOver(std::move(queue), built.SendType, built.LeftOut);
}

bool TfrmSMSStep::readDoNotSend()
{
    try {
        FDoNotSend.refresh();
        return true;
    } catch (const DoNotSendError& e) {
        // Sending past a list that cannot be read could reach the very numbers it holds.
        showError(e, this);
        return false;
    }
}

void TfrmSMSStep::doNotSendClick()
{
    // Works on the same FDoNotSend that the send buttons pass to the builders, and gets the table
    // source as well.
    DoNotSendWindow window(FDoNotSend, FTables, this);
    window.exec();
}

void TfrmSMSStep::cxButton1Click()
{
    Mode0Input input;
    input.Text = smsBoxText(getActiveSMSMemo());
    input.Recipient = rbSendSMSOne->isChecked()         ? Mode0Input::Recipients::One
                      : rbSendSMSFromTable->isChecked() ? Mode0Input::Recipients::Table
                                                        : Mode0Input::Recipients::Ticked;
    input.Number = cbNumber1->currentText();
    input.NumberField = chosenField(input.Recipient == Mode0Input::Recipients::Table ? cbNumCol : cbNumColTick);
    if (!readDoNotSend())
        return;
    input.Blocked = &FDoNotSend;
    try {
        TableCore* core = input.Recipient == Mode0Input::Recipients::One ? nullptr : activeTableCore();
        std::optional<TableQueueSource> source;
        if (core)
            source.emplace(*core);
        SMSQueue queue;
        const QueueBuildResult r = buildQueueMode0(input, source ? &*source : nullptr, queue);
        source.reset();
        finish(r, queue);
    } catch (const std::exception& e) {
        showStandardError(QString::fromUtf8(e.what()), this);
    }
}

// Mode 1 has no table source. The range and the random count go in as typed, and RandomNum goes
// along even when Random is off, so the builder has to look at the flag.
void TfrmSMSStep::cxButton2Click()
{
    Mode1Input input;
    input.Text = smsBoxText(getActiveSMSMemo());
    input.fromNum = edtFromNum->text();
    input.toNum = edtToNum->text();
    input.Random = cbRandom->isChecked();
    input.RandomNum = edtRandomNum->text();
    input.NotSendNotValidNums = cbNotSendNotValidNums->isChecked();
    if (!readDoNotSend())
        return;
    input.Blocked = &FDoNotSend;
    SMSQueue queue;
    const QueueBuildResult r = buildQueueMode1(input, queue);
    finish(r, queue);
}

// Passes both possible text sources, the column and the template, and TextFromColumn tells the
// builder which one counts. The template is therefore read even while its box is locked.
void TfrmSMSStep::cxButton3Click()
{
    Mode2Input input;
    input.NumberField = chosenField(cbNumCol2);
    input.TextFromColumn = rbSMSTable->isChecked();
    input.TextField = chosenField(cbSMSCol);
    input.Template = smsBoxText(getActiveSMSMemo());
    input.TickedOnly = cbTickSend->isChecked();
    if (!readDoNotSend())
        return;
    input.Blocked = &FDoNotSend;
    try {
        TableCore* core = activeTableCore();
        std::optional<TableQueueSource> source;
        if (core)
            source.emplace(*core);
        SMSQueue queue;
        const QueueBuildResult r = buildQueueMode2(input, source ? &*source : nullptr, queue);
        // As in cxButton1Click, the source is gone before finish opens a dialog.
        source.reset();
        finish(r, queue);
    } catch (const std::exception& e) {
        showStandardError(QString::fromUtf8(e.what()), this);
    }
}
