#pragma once

// The platform's style with the indicator metrics the layout was designed
// for: 13-pixel check and radio indicators with a 4-pixel gap to the text,
// so captions measured for that layout fit their boxes.

#include <QProxyStyle>

class TClassicMetricsStyle : public QProxyStyle {
    Q_OBJECT

public:
    TClassicMetricsStyle();

    [[nodiscard]] int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                                  const QWidget* widget = nullptr) const override;
};
