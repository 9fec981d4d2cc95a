#include "account/ui/untRegister.h"

#include "account/ui/AccountUi.h"
#include "foundation/Settings.h"
#include "services/ServiceFactory.h"
#include "shell/ApplicationLook.h"
#include "shell/ErrorDisplay.h"
#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"
#include "widgets/TextDirection.h"
#include "widgets/VisualOrder.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// Both ends are included and each number is padded with zeros to the given width, so numbered(1,
// 12, 2) gives "01" to "12" and numbered(1300, 1390, 4) gives 91 entries. The padded text is also
// what the form structures later carry, since they read the current text and not an index.
QStringList numbered(int from, int to, int width)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("%1").arg(i, width, 10, QLatin1Char('0'));
    return out;
}

// The three birth-date lists with their "/" separators, in one row.
QWidget* dateRow(QWidget* parent, QComboBox*& y, QComboBox*& m, QComboBox*& d, const char* yn, const char* mn,
                 const char* dn)
{
    // The three lists come back through the reference parameters, so the caller's members are set
    // here, while the returned widget is what goes into the grid. The row widget is the parent of
    // the lists and separators and takes them with it when it is destroyed.
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    // Read year / month / day from right to left.
    y = newPickList(w, yn, numbered(1300, 1390, 4));
    m = newPickList(w, mn, numbered(1, 12, 2));
    d = newPickList(w, dn, numbered(1, 31, 2));
    h->addWidget(y);
    h->addWidget(new QLabel(QStringLiteral("/"), w));
    h->addWidget(m);
    h->addWidget(new QLabel(QStringLiteral("/"), w));
    h->addWidget(d);
    h->addStretch();
    return w;
}

// Radio buttons exclude each other among siblings of one parent. Each call makes its own row
// widget, so the pair on one page does not disturb the pair on the other.
QWidget* sexRow(QWidget* parent, QRadioButton*& male, QRadioButton*& female, const char* mn, const char* fn)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    male = new QRadioButton(QStringLiteral("مذکر"), w);
    male->setObjectName(QLatin1String(mn));
    female = new QRadioButton(QStringLiteral("مونث"), w);
    female->setObjectName(QLatin1String(fn));
    // One button is checked from the start, and a click can only move the check to the other. That
    // is why the form readers need to look at the male button alone: unchecked means female.
    male->setChecked(true);
    h->addWidget(male);
    h->addWidget(female);
    h->addStretch();
    return w;
}

// Adds "label  widget" at (row, column pair). Boxes are wide enough for a Persian address line.
void put(QGridLayout* g, int row, int col, const QString& label, QWidget* w)
{
    // Each logical column takes two grid columns: col 0 uses 0 for the label and 1 for the box,
    // col 1 uses 2 and 3. The label is given the parent of the box, so the box must already have
    // been created with one.
    g->addWidget(new QLabel(label, w->parentWidget()), row, col * 2);
    g->addWidget(w, row, col * 2 + 1);
    // Raises a smaller minimum to 200 pixels but leaves a larger one as it is.
    w->setMinimumWidth(qMax(w->minimumWidth(), 200));
}

// Lower bound for the window width before the scroll bar is added; see showEvent.
constexpr int kPreferredWidth = 860;
constexpr int kRowSpacing = 3;   // sixteen rows of boxes must stand on a laptop screen

// A page that scrolls where the screen is too short for the whole form.
QScrollArea* scrolledPage(QWidget* page)
{
    // The area starts without a parent and becomes owned by the tab widget in addTab. It takes
    // ownership of the page in turn, which is why the page builders can return parentless widgets.
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    // Lets the page grow to the width of the tab; otherwise it would keep its own size inside the
    // area.
    area->setWidgetResizable(true);
    area->setWidget(page);
    return area;
}

// The position of an item in this list is the index that fillCities passes to citiesOfProvince, so
// sorting the list or putting an extra entry in front would pair provinces with the wrong cities.
QComboBox* provinceList(QWidget* parent, const char* name, int maxLength)
{
    QComboBox* c = newEditableList(parent, name, maxLength);
    c->addItems(registerProvinces());
    // Filling an empty combo box selects its first item. Going back to -1 leaves the province
    // unchosen, so the user has to make a choice and the first province is not submitted by
    // accident.
    c->setCurrentIndex(-1);
    c->setEditText(QString());
    return c;
}

// AlignAbsolute keeps the title at the physical right edge; without it Qt would mirror AlignRight
// to the left in a right-to-left layout.
QGroupBox* titledFrame(QWidget* parent, const QString& title)
{
    auto* g = new QGroupBox(title, parent);
    g->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    return g;
}

// A wrapped label has a height that depends on its width, and this is what makes showEvent ask the
// layout for a height at a given width.
QLabel* note(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

QString userNameNote()
{
    return QStringLiteral(
        "توجه : با نام کاربری و رمز عبوری که در این قسمت وارد میکنید از این پس وارد سیستم خواهید شد لذا خواهشمندیم با نهایت دقت نام کاربری و رمز عبور خود را انتخاب و به خاطر بسپارید .");
}

}   // namespace

TfrmRegister::TfrmRegister(const ServiceFactory& services, QWidget* parent) : QDialog(parent), FServices(services)
{
    setObjectName(QStringLiteral("frmRegister"));
    makeFixedNoButtons(this);
    setWindowTitle(QStringLiteral("ثبت نام در سیستم"));

    auto* root = new QVBoxLayout(this);

    // "! توجه" keeps its mark in screen order: read from the right, "توجه !".
    QGroupBox* attention = titledFrame(this, visualOrderText(QStringLiteral("! توجه")));
    attention->setObjectName(QStringLiteral("attentionFrame"));
    auto* av = new QVBoxLayout(attention);
    av->addWidget(note(
        attention,
        QStringLiteral(
            "کاربر گرامی لطفا اطلاعات زیر را به دقت و به صورت کامل و به زبان فارسی وارد نمائید تا بتوانید از امکانات نرم افزار به صورت کامل استفاده نمائید .")));
    QLabel* red = note(attention,
                       QStringLiteral("توجه کنید که در صورت وارد کردن اطلاعات نادرست حساب شما غیر فعال خواهد شد ."));
    red->setStyleSheet(QStringLiteral("color: red;"));
    av->addWidget(red);
    root->addWidget(attention);

    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxPageControl1->addTab(scrolledPage(buildHagigiPage()), QStringLiteral("حقیقی"));
    cxPageControl1->addTab(scrolledPage(buildHogogiPage()), QStringLiteral("حقوقی"));
    cxPageControl1->setCurrentIndex(0);
    root->addWidget(cxPageControl1);

    auto* bottom = new QHBoxLayout;
    B = new QPushButton(QStringLiteral("ثبت نام در سیستم"), this);
    B->setObjectName(QStringLiteral("B"));
    cxButton2 = new QPushButton(QStringLiteral("لغو"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    Label3 = newLinkLabel(this, "Label3",
                          numbersInOrder(Settings().OperatorPhoneText + u'\n' + Settings().OperatorSiteText));
    bottom->addWidget(B);
    bottom->addWidget(cxButton2);
    bottom->addStretch();
    bottom->addWidget(Label3);
    root->addLayout(bottom);

    connect(B, &QPushButton::clicked, this, &TfrmRegister::BClick);
    connect(cxButton2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(Label3, &ClickLabel::clicked, this, &TfrmRegister::Label3Click);
    connect(cbHagigiOstan, &QComboBox::currentIndexChanged, this, &TfrmRegister::cbHagigiOstanChange);
    connect(cbHogogiOstan, &QComboBox::currentIndexChanged, this, &TfrmRegister::cbHogogiOstanChange);
    // Typing into a province list selects the item it matches, or none; a city chosen or typed
    // for the province before does not stay behind a changed province. (Named captures: clang
    // before 16, which clang-tidy is, cannot capture a structured binding.)
    for (auto [ostan, city] : {std::pair{cbHagigiOstan, cbHagigiCity}, std::pair{cbHogogiOstan, cbHogogiCity}})
        connect(ostan, &QComboBox::editTextChanged, this, [ostan = ostan, city = city](const QString& t) {
            const int match = ostan->findText(t);
            if (match != ostan->currentIndex()) {
                ostan->setCurrentIndex(match);   // refills the city list
                if (match < 0)
                    ostan->setEditText(t);
            } else if (match < 0) {
                city->clear();
                city->setEditText(QString());
            }
        });

    FHTTPRIO.setUrl(Settings().MainServiceUrl);
}

TfrmRegister::~TfrmRegister() = default;

void TfrmRegister::showEvent(QShowEvent* event)
{
    // Fixed at the size of the whole form where the screen has room for it; on a shorter screen
    // as tall as the screen allows, and the pages scroll.
    if (!FSized) {
        // Later showings keep the size settled at the first one.
        FSized = true;
        // Wide enough for the notes to stand on few lines, and for a scroll bar beside the form.
        const int width = qMax(sizeHint().width(), kPreferredWidth) + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // The plain size hint does not know the width chosen above, so a layout with wrapped notes
        // has to be asked for the height at exactly that width.
        const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
        fitToScreen(this, QSize(width, height));
        // Must follow fitToScreen, because it freezes whatever size the window has at this moment.
        setFixedSize(size());
    }
    QDialog::showEvent(event);
}

QWidget* TfrmRegister::buildHagigiPage()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* g = new QGridLayout;
    g->setVerticalSpacing(kRowSpacing);
    v->addLayout(g);
    edtHagigiName = newEdit(page, "edtHagigiName", 20);
    edtHagigiLastName = newEdit(page, "edtHagigiLastName", 20);
    QWidget* date = dateRow(page, cbHagigiYear, cbHagigiMon, cbHagigiDay, "cbHagigiYear", "cbHagigiMon", "cbHagigiDay");
    edtHagigiCodeMelli = newEdit(page, "edtHagigiCodeMelli", 12);
    edtHagigiEMail = newEdit(page, "edtHagigiEMail", 40);
    edtHagigiMob = newEdit(page, "edtHagigiMob", 12);
    edtHagigiCityCode = newEdit(page, "edtHagigiCityCode", 7);
    edtHagigiTel = newEdit(page, "edtHagigiTel", 12);
    edtHagigiFax = newEdit(page, "edtHagigiFax", 12);
    QWidget* sex = sexRow(page, rbHagigiMale, rbHagigiFMale, "rbHagigiMale", "rbHagigiFMale");
    cbHagigiOstan = provinceList(page, "cbHagigiOstan", 30);
    cbHagigiCity = newEditableList(page, "cbHagigiCity", 25);
    edtHagigiAddress = newEdit(page, "edtHagigiAddress", 80);
    edtHagigiCodeposti = newEdit(page, "edtHagigiCodeposti", 12);
    edtHagigiJob = newEdit(page, "edtHagigiJob", 20);
    edtHagigijobName = newEditableList(page, "edtHagigijobName", 30);

    int r = 0;
    put(g, r++, 0, QStringLiteral("نام :"), edtHagigiName);
    put(g, r++, 0, QStringLiteral("نام خانوادگی :"), edtHagigiLastName);
    put(g, r++, 0, QStringLiteral("تاریخ تولد :"), date);
    put(g, r++, 0, QStringLiteral("کد ملی :"), edtHagigiCodeMelli);
    put(g, r++, 0, QStringLiteral("آدرس ایمیل :"), edtHagigiEMail);
    put(g, r++, 0, QStringLiteral("تلفن همراه :"), edtHagigiMob);
    put(g, r++, 0, QStringLiteral("کد شهر :"), edtHagigiCityCode);
    put(g, r++, 0, QStringLiteral("تلفن ثابت  ( بدون کد ) :"), edtHagigiTel);
    put(g, r++, 0, QStringLiteral("فکس ( بدون کد ) :"), edtHagigiFax);
    r = 0;
    put(g, r++, 1, QStringLiteral("جنسیت :"), sex);
    put(g, r++, 1, QStringLiteral("استان :"), cbHagigiOstan);
    put(g, r++, 1, QStringLiteral("شهر :"), cbHagigiCity);
    put(g, r++, 1, QStringLiteral("آدرس :"), edtHagigiAddress);
    put(g, r++, 1, QStringLiteral("کد پستی 10 رقمی :"), edtHagigiCodeposti);
    put(g, r++, 1, QStringLiteral("شغل :"), edtHagigiJob);
    put(g, r++, 1, QStringLiteral("نام واحد صنفی :"), edtHagigijobName);

    QGroupBox* account = titledFrame(page, QStringLiteral("اطلاعات حساب کاربری شما"));
    auto* av = new QVBoxLayout(account);
    auto* ag = new QGridLayout;
    av->addLayout(ag);
    edtHagigiUserName = newEdit(account, "edtHagigiUserName", 20);
    edtHagigiPassword = newEdit(account, "edtHagigiPassword", 20, true);
    put(ag, 0, 0, QStringLiteral("نام کاربری شما :"), edtHagigiUserName);
    put(ag, 0, 1, QStringLiteral("رمز عبور شما :"), edtHagigiPassword);
    av->addWidget(note(account, userNameNote()));
    av->addWidget(note(
        account,
        QStringLiteral(
            "لطفا اطلاعات خواسته شده را با نهایت دقت تکمیل نمایید زیرا در صورت فراموش کردن نام کاربری و رمز عبور ، اطلاعات فوق را نیاز خواهید داشت .")));
    v->addWidget(account);
    return page;
}

QWidget* TfrmRegister::buildHogogiPage()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* columns = new QHBoxLayout;
    v->addLayout(columns);

    auto* right = new QVBoxLayout;
    QGroupBox* director = titledFrame(page, QStringLiteral("مشخصات مدیر عامل"));
    auto* dg = new QGridLayout(director);
    dg->setVerticalSpacing(kRowSpacing);
    edtHogogiName = newEdit(director, "edtHogogiName", 20);
    edtHogogiLastName = newEdit(director, "edtHogogiLastName", 20);
    QWidget* date = dateRow(director, cbHogogiYear, cbHogogiMon, cbHogogiDay, "cbHogogiYear", "cbHogogiMon",
                            "cbHogogiDay");
    edtHogogiEMail = newEdit(director, "edtHogogiEMail", 40);
    edtHogogiMob = newEdit(director, "edtHogogiMob", 12);
    QWidget* sex = sexRow(director, rbHogogiMale, rbHogogiFMale, "rbHogogiMale", "rbHogogiFMale");
    int r = 0;
    put(dg, r++, 0, QStringLiteral("نام :"), edtHogogiName);
    put(dg, r++, 0, QStringLiteral("نام خانوادگی :"), edtHogogiLastName);
    put(dg, r++, 0, QStringLiteral("تاریخ تولد :"), date);
    put(dg, r++, 0, QStringLiteral("آدرس ایمیل :"), edtHogogiEMail);
    put(dg, r++, 0, QStringLiteral("تلفن همراه :"), edtHogogiMob);
    put(dg, r++, 0, QStringLiteral("جنسیت :"), sex);
    right->addWidget(director);
    QGroupBox* company = titledFrame(page, QStringLiteral("مشخصات شرکت"));
    auto* cg = new QGridLayout(company);
    edtHogogiCompanyName = newEdit(company, "edtHogogiCompanyName", 30);
    put(cg, 0, 0, QStringLiteral("نام شرکت :"), edtHogogiCompanyName);
    right->addWidget(company);
    right->addStretch();
    columns->addLayout(right);

    auto* lg = new QGridLayout;
    lg->setVerticalSpacing(kRowSpacing);
    edtHogogiCompanyWork = newEdit(page, "edtHogogiCompanyWork", 30);
    edtHogogiCompanyCode = newEdit(page, "edtHogogiCompanyCode", 20);
    cbHogogiOstan = provinceList(page, "cbHogogiOstan", 30);
    cbHogogiCity = newEditableList(page, "cbHogogiCity", 30);
    edtHogogiAddress = newEdit(page, "edtHogogiAddress", 80);
    edtHogogiCodeposti = newEdit(page, "edtHogogiCodeposti", 12);
    edtHogogiCityCode = newEdit(page, "edtHogogiCityCode", 7);
    edtHogogiTel = newEdit(page, "edtHogogiTel", 12);
    edtHogogiFax = newEdit(page, "edtHogogiFax", 12);
    r = 0;
    put(lg, r++, 0, QStringLiteral("زمینه فعالیت :"), edtHogogiCompanyWork);
    put(lg, r++, 0, QStringLiteral("شماره ثبت شرکت :"), edtHogogiCompanyCode);
    put(lg, r++, 0, QStringLiteral("استان :"), cbHogogiOstan);
    put(lg, r++, 0, QStringLiteral("شهر :"), cbHogogiCity);
    put(lg, r++, 0, QStringLiteral("آدرس :"), edtHogogiAddress);
    put(lg, r++, 0, QStringLiteral("کد پستی 10 رقمی :"), edtHogogiCodeposti);
    put(lg, r++, 0, QStringLiteral("کد شهر :"), edtHogogiCityCode);
    put(lg, r++, 0, QStringLiteral("تلفن ثابت  ( بدون کد ) :"), edtHogogiTel);
    put(lg, r++, 0, QStringLiteral("فکس ( بدون کد ) :"), edtHogogiFax);
    lg->setRowStretch(r, 1);
    columns->addLayout(lg);

    auto* web = new QGridLayout;
    edtHogogiWebSite = newEdit(page, "edtHogogiWebSite", 30);
    put(web, 0, 0, QStringLiteral("آدرس وب سایت :"), edtHogogiWebSite);
    web->setColumnStretch(1, 1);
    v->addLayout(web);

    QGroupBox* account = titledFrame(page, QStringLiteral("اطلاعات حساب کاربری شما"));
    auto* av = new QVBoxLayout(account);
    av->addWidget(note(account, userNameNote()));
    auto* ag = new QGridLayout;
    av->addLayout(ag);
    edtHogogiUsername = newEdit(account, "edtHogogiUsername", 20);
    edtHogogiPassword = newEdit(account, "edtHogogiPassword", 20, true);
    put(ag, 0, 0, QStringLiteral("نام کاربری شما :"), edtHogogiUsername);
    put(ag, 0, 1, QStringLiteral("رمز عبور شما :"), edtHogogiPassword);
    v->addWidget(account);
    return page;
}

// Replaces the cities with those of the current province and preselects the first. With no
// province selected the index passed on is -1; when no titles come back, the city stays empty but
// can still be typed in.
void TfrmRegister::fillCities(QComboBox* ostan, QComboBox* city)
{
    city->clear();
    // Removes a city typed by hand, which does not belong to the items.
    city->setEditText(QString());
    const QStringList titles = citiesOfProvince(ostan->currentIndex());
    if (titles.isEmpty())
        return;
    city->addItems(titles);
    // As a result a city is submitted after a province is chosen even if the user never touches
    // the city list.
    city->setCurrentIndex(0);
}

void TfrmRegister::cbHagigiOstanChange()
{
    fillCities(cbHagigiOstan, cbHagigiCity);
}

void TfrmRegister::cbHogogiOstanChange()
{
    fillCities(cbHogogiOstan, cbHogogiCity);
}

void TfrmRegister::Label3Click()
{
    shellOpen(Settings().OperatorSiteUrl);
}

// Takes a snapshot of the page as typed, without trimming or checking. For the editable lists
// currentText is the text in the box, so a province, city or trade name that matches no item is
// still passed on.
HagigiForm TfrmRegister::hagigiForm() const
{
    HagigiForm f;
    f.name = edtHagigiName->text();
    f.LastName = edtHagigiLastName->text();
    f.Year = cbHagigiYear->currentText();
    f.Mon = cbHagigiMon->currentText();
    f.Day = cbHagigiDay->currentText();
    f.CodeMelli = edtHagigiCodeMelli->text();
    f.EMail = edtHagigiEMail->text();
    f.Mob = edtHagigiMob->text();
    f.CityCode = edtHagigiCityCode->text();
    f.Tel = edtHagigiTel->text();
    f.Fax = edtHagigiFax->text();
    // One flag carries the choice: false stands for the female button.
    f.Male = rbHagigiMale->isChecked();
    f.Ostan = cbHagigiOstan->currentText();
    f.City = cbHagigiCity->currentText();
    f.Address = edtHagigiAddress->text();
    f.Codeposti = edtHagigiCodeposti->text();
    f.Job = edtHagigiJob->text();
    f.JobName = edtHagigijobName->currentText();
    f.UserName = edtHagigiUserName->text();
    f.Password = edtHagigiPassword->text();
    return f;
}

// Counterpart of hagigiForm for the second page. It has company fields in place of the national
// code and job, and its structure spells the member Username where the other has UserName.
HogogiForm TfrmRegister::hogogiForm() const
{
    HogogiForm f;
    f.name = edtHogogiName->text();
    f.LastName = edtHogogiLastName->text();
    f.Year = cbHogogiYear->currentText();
    f.Mon = cbHogogiMon->currentText();
    f.Day = cbHogogiDay->currentText();
    f.EMail = edtHogogiEMail->text();
    f.Mob = edtHogogiMob->text();
    f.Male = rbHogogiMale->isChecked();
    f.CompanyName = edtHogogiCompanyName->text();
    f.WebSite = edtHogogiWebSite->text();
    f.CompanyWork = edtHogogiCompanyWork->text();
    f.CompanyCode = edtHogogiCompanyCode->text();
    f.Ostan = cbHogogiOstan->currentText();
    f.City = cbHogogiCity->currentText();
    f.Address = edtHogogiAddress->text();
    f.Codeposti = edtHogogiCodeposti->text();
    f.CityCode = edtHogogiCityCode->text();
    f.Tel = edtHogogiTel->text();
    f.Fax = edtHogogiFax->text();
    f.Username = edtHogogiUsername->text();
    f.Password = edtHogogiPassword->text();
    return f;
}

void TfrmRegister::BClick()
{
    const bool legal = cxPageControl1->currentIndex() == 1;
    RegisterFlow flow;
    if (!runServiceCall(this, [&] {
            std::unique_ptr<ServiceSoap> service = FServices.mainService(&FHTTPRIO);
            const QString activation = Settings().ActivationNumber;
            flow = legal ? submitHogogi(*service, hogogiForm(), activation)
                         : submitHagigi(*service, hagigiForm(), activation);
        }))
        return;
    if (flow.failure) {
        showCheckFailure(this, *flow.failure);
        return;
    }
    if (flow.outcome.show)
        MessageDlgFa(flow.outcome.message, this);
    if (flow.outcome.closeOk)
        done(mrOk);
}
