#pragma once

#include "services/SoapTransport.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QAudioOutput;
class QMediaPlayer;
class QVideoWidget;
class Session;

// About the maker and the product, with the introduction video and the feedback box.
// Created per click, shown modally and freed.
class TfrmNorvik final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmNorvik)

public:
    // session: whose feedback this is.
    explicit TfrmNorvik(const Session& session, QWidget* parent = nullptr);
    ~TfrmNorvik() override;

    // The video file: AppDir() + "Norvik.mpg".
    static QString videoPath();

    void FormShow();
    void Timer1Timer();
    void Button2Click();
    // True while the introduction plays (the feedback is hidden).
    bool isPlaying() const { return FPlaying; }

    QFrame* cxTabControl1 = nullptr;
    QLabel *Image1, *Label1, *Label2, *Label3, *Label5, *Label6, *Label7;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void endIntroduction();

    QMediaPlayer* FPlayer = nullptr;
    QAudioOutput* FAudio = nullptr;
    QVideoWidget* FVideo = nullptr;
    const Session& FSession;
    SoapTransport FHTTPRIO;
    bool FPlaying = false;
    bool FStarted = false;
    bool FEnded = false;
};
