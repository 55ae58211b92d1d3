#pragma once

// The calculator's window: length, size (typed or from CD presets times a
// count), format, audio, and the average video bitrate, recomputed live.

#include "bitratemodel.h"
#include "screenplacement.h"
#include "ui_mainunit.h"

#include <QFont>
#include <QPoint>
#include <QWidget>

#include <array>
#include <cstdint>

class TAnnouncer;

// uic's class is named after the form's object name, Form1, as Qt Designer
// names it when it saves the form.
class TForm1 : public QWidget, private Ui::Form1 {
    Q_OBJECT

public:
    // Where the window opens on the screen, left and top: the designed place.
    // Qt Designer keeps a form's size but saves its place as 0, 0.
    static constexpr QPoint kDesignedPosition{216, 226};

    explicit TForm1(QWidget* parent = nullptr);

    // Kept by the window between events; see the handlers below.
    double RateFactor = 0.0;
    std::int32_t AudioRate = 0;
    std::int32_t AudioCorrection = 0;
    std::array<quillmere::AudioRateEntry, 10> AudioRateTable{};

    // The controls, by their form names, for tests and assistive checks.
    using Ui::Form1::audio;
    using Ui::Form1::audiobitrate;
    using Ui::Form1::CDCount;
    using Ui::Form1::ComboBox1;
    using Ui::Form1::divx3;
    using Ui::Form1::divx4;
    using Ui::Form1::FileSizeMb;
    using Ui::Form1::Image1;
    using Ui::Form1::Image2;
    using Ui::Form1::Image3;
    using Ui::Form1::Label7;
    using Ui::Form1::svcd;
    using Ui::Form1::TimeEdit;
    using Ui::Form1::URLLabel1;
    using Ui::Form1::vcd;
    using Ui::Form1::VersionLabel1;
    using Ui::Form1::VideoBitrate;
    using Ui::Form1::warning;
    using Ui::Form1::xvcd;

    // Speaks the result and the note, as they show, to a screen reader
    // after each change, without moving the focus.
    [[nodiscard]] TAnnouncer* Announcer() const { return announcer_; }
    // What the announcer says of the result and the note as they show now.
    [[nodiscard]] QString SpokenResult() const;

public slots:
    void FormCreate(QObject* sender);
    void FormActivate(QObject* sender);
    void audiobitrateChange(QObject* sender);
    void ComboBox1Change(QObject* sender);
    void FileSizeMBChange(QObject* sender);
    void divx3Click(QObject* sender);
    void TimeEditChange(QObject* sender);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void ConnectHandlers();
    void SetWarning(const QString& text);
    void KeepOnlySelectedFormatInTabChain();
    void FitControlsToTexts();
    void FitResultText();
    void SetUpAccessibility();
    void AnnounceResult();

    QFont resultFont_; // the result's font as the form gives it
    bool activated_ = false;
    TScreenPlacement placement_; // the whole frame on the screen
    TAnnouncer* announcer_ = nullptr;
};
