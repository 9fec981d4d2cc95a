#include "account/ui/untNorvik.h"

#include "account/core/AccountFlows.h"
#include "account/core/Session.h"
#include "account/ui/AccountUi.h"
#include "foundation/AppDir.h"
#include "foundation/Settings.h"
#include "services/ServiceFactory.h"
#include "shell/ErrorDisplay.h"
#include "shell/MessageDlgFa.h"
#include "widgets/PlainText.h"
#include "widgets/TextDirection.h"

#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QVBoxLayout>

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QVideoWidget>

namespace {

// The maker's logo, drawn rather than shipped as a picture.
QPixmap makerLogo()
{
    QPixmap pm(105, 105);
    // A new pixmap holds undefined pixels; clearing it lets the window show through around the
    // rounded corners.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 105, 105);
    g.setColorAt(0, QColor(0x3a, 0x7b, 0xd5));
    g.setColorAt(1, QColor(0x1c, 0x3f, 0x74));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    // Spans 2 to 103 on both axes, which leaves 2 of the 105 pixels free on every side.
    p.drawRoundedRect(QRectF(2, 2, 101, 101), 18, 18);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(64);
    f.setBold(true);
    p.setFont(f);
    // Text is drawn with the pen, and the NoPen set for the outline would draw nothing.
    p.setPen(Qt::white);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("N"));
    return pm;
}

}   // namespace

QString TfrmNorvik::videoPath()
{
    // No separator is added, so AppDir() has to end with one.
    return AppDir() + QStringLiteral("Norvik.mpg");
}

TfrmNorvik::TfrmNorvik(const Session& session, QWidget* parent) : QDialog(parent), FSession(session)
{
    setObjectName(QStringLiteral("frmNorvik"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    makeFixedNoButtons(this);
    setWindowTitle(QStringLiteral("شرکت مهندسی نرم افزار نورویک"));

    auto* root = new QVBoxLayout(this);
    cxTabControl1 = new QFrame(this);
    cxTabControl1->setObjectName(QStringLiteral("cxTabControl1"));
    cxTabControl1->setFrameShape(QFrame::StyledPanel);
    root->addWidget(cxTabControl1);
    auto* g = new QGridLayout(cxTabControl1);

    Image1 = new QLabel(cxTabControl1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(makerLogo());
    Image1->setFixedSize(105, 105);
    Label1 = new QLabel(QStringLiteral("شرکت مهندسی نرم افزار نورویک"), cxTabControl1);
    QFont big = Label1->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 3);
    Label1->setFont(big);
    Label3 = new QLabel(QStringLiteral("Velmora Small 2012"), cxTabControl1);
    Label3->setFont(big);
    Label7 = new QLabel(QStringLiteral("Ver 2"), cxTabControl1);
    Label7->setLayoutDirection(Qt::LeftToRight);
    Label5 = new QLabel(Settings().MakerStatement, cxTabControl1);
    Label5->setMinimumHeight(Label5->sizeHint().height());
    Label6 = new QLabel(numbersInOrder(Settings().OperatorContactText), cxTabControl1);
    Label6->setAlignment(Qt::AlignCenter);
    Label6->setMinimumHeight(Label6->sizeHint().height());
    Label2 = new QLabel(QStringLiteral("نظرات خود را برای ما ارسال کنید :"), cxTabControl1);
    Memo1 = new QPlainTextEdit(cxTabControl1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFixedHeight(90);
    // A comment in Persian: right to left and right-aligned from its first letter on.
    QTextOption memoOption = Memo1->document()->defaultTextOption();
    memoOption.setTextDirection(Qt::RightToLeft);
    memoOption.setAlignment(Qt::AlignRight);
    Memo1->document()->setDefaultTextOption(memoOption);
    Memo1->hide();
    Button2 = new QPushButton(QStringLiteral("ارسال نظرات ، پیشنهادات و انتقادات به نورویک"), cxTabControl1);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->hide();

    auto* titles = new QVBoxLayout;
    titles->addWidget(Label1);
    auto* product = new QHBoxLayout;
    product->addWidget(Label3);
    product->addWidget(Label7);
    product->addStretch();
    titles->addLayout(product);
    titles->addWidget(Label5);
    titles->addStretch();
    g->addWidget(Image1, 0, 0, Qt::AlignTop);
    g->addLayout(titles, 0, 1);
    g->addWidget(Label6, 1, 0, 1, 2);
    g->addWidget(Label2, 2, 0, 1, 2);
    g->addWidget(Memo1, 3, 0, 1, 2);
    g->addWidget(Button2, 4, 0, 1, 2, Qt::AlignLeft);
    cxTabControl1->setMinimumSize(520, 380);

    Button1 = new QPushButton(QStringLiteral("خروج"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    root->addWidget(Button1, 0, Qt::AlignLeft);

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TfrmNorvik::Timer1Timer);
    Timer1->start();

    connect(Button1, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(Button2, &QPushButton::clicked, this, &TfrmNorvik::Button2Click);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TfrmNorvik::~TfrmNorvik()
{
    // Stops playback while the player and its outputs still exist; as child objects they are
    // deleted later, by the base class destructor.
    if (FPlayer)
        FPlayer->stop();
}

void TfrmNorvik::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Later showings find FStarted set, so the video isn't started again.
    if (!FStarted) {
        FStarted = true;
        FormShow();
    }
}

void TfrmNorvik::FormShow()
{
    if (QFile::exists(videoPath())) {
        FPlayer = new QMediaPlayer(this);
        FAudio = new QAudioOutput(this);
        FPlayer->setAudioOutput(FAudio);
        FVideo = new QVideoWidget(cxTabControl1);
        // The video widget isn't in the grid, so it is sized by hand to cover the panel. This
        // relies on FormShow running from the show event, when the panel has been laid out.
        FVideo->setGeometry(cxTabControl1->rect());
        FVideo->setStyleSheet(QStringLiteral("background: black;"));
        FPlayer->setVideoOutput(FVideo);
        // Connected before setSource, so an error or invalid media reported during loading isn't
        // missed.
        connect(FPlayer, &QMediaPlayer::errorOccurred, this, [this] { endIntroduction(); });
        connect(FPlayer, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::InvalidMedia || s == QMediaPlayer::EndOfMedia)
                endIntroduction();
        });
        // Set before loading, because endIntroduction may run from inside the calls below and its
        // false has to be the last value written.
        FPlaying = true;
        FVideo->show();
        FVideo->raise();
        FPlayer->setSource(QUrl::fromLocalFile(videoPath()));
        FPlayer->play();
        // The player may refuse at once (no backend): then the feedback shows now.
        if (FPlayer->error() != QMediaPlayer::NoError)
            endIntroduction();
        return;
    }
    endIntroduction();
}

void TfrmNorvik::Timer1Timer()
{
    if (!FPlaying || !FPlayer)
        return;
    const qint64 length = FPlayer->duration();
    // A second way to notice the end, next to the status signal. The duration is 0 until the
    // player knows it, and 0 >= 0 would end the video at once, hence the length test. With a
    // length of 12000 ms, position 11900 plays on and 12000 ends it.
    if (length > 0 && FPlayer->position() >= length)
        endIntroduction();
}

void TfrmNorvik::endIntroduction()
{
    if (FEnded)
        return;
    // Set before stop(), because stopping can raise a status change that calls this method again.
    FEnded = true;
    if (FPlayer) {
        FPlayer->stop();
        // Detached so the player doesn't keep the widget that is hidden next as its output.
        FPlayer->setVideoOutput(static_cast<QObject*>(nullptr));
    }
    if (FVideo)
        FVideo->hide();
    FPlaying = false;
    cxTabControl1->update();
    Memo1->show();
    Button2->show();
}

void TfrmNorvik::Button2Click()
{
    bool ok = false;
    if (!runServiceCall(this, [&] {
            std::unique_ptr<UtilityServiceSoap> service = FSession.services().utilityService(&FHTTPRIO);
            ok = sendFeedback(*service, FSession.userName(), typedText(Memo1));
        }))
        return;
    const MessageOutcome outcome = feedbackOutcome(ok);
    MessageDlgFa(outcome.message, this);
}
