#pragma once

// The calculator's window: length, size (typed or from CD presets times a
// count), format, audio, and the average video bitrate, recomputed live.

#include "bitratemodel.h"
#include "ui_mainunit.h"

#include <QWidget>

#include <array>
#include <cstdint>

class TForm1 : public QWidget, private Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

    // Kept by the window between events; see the handlers below.
    double RateFactor = 0.0;
    std::int32_t AudioRate = 0;
    std::int32_t AudioCorrection = 0;
    std::array<quillmere::AudioRateEntry, 10> AudioRateTable{};

    // The controls, by their form names, for tests and assistive checks.
    using Ui::TForm1::audio;
    using Ui::TForm1::audiobitrate;
    using Ui::TForm1::CDCount;
    using Ui::TForm1::ComboBox1;
    using Ui::TForm1::divx3;
    using Ui::TForm1::divx4;
    using Ui::TForm1::FileSizeMb;
    using Ui::TForm1::Image1;
    using Ui::TForm1::Image2;
    using Ui::TForm1::Image3;
    using Ui::TForm1::svcd;
    using Ui::TForm1::TimeEdit;
    using Ui::TForm1::URLLabel1;
    using Ui::TForm1::vcd;
    using Ui::TForm1::VersionLabel1;
    using Ui::TForm1::VideoBitrate;
    using Ui::TForm1::warning;
    using Ui::TForm1::xvcd;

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

private:
    void ConnectHandlers();
    void ShowPictures();
    void SetWarning(const QString& text);
    void KeepOnlySelectedFormatInTabChain();

    bool activated_ = false;
};
