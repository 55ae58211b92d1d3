#pragma once

// TImage: a picture on a form, named by the form itself. The form stores the
// picture's resource base (":/pictures/camera"); the control shows the render
// of it that suits the screen, with the colour of the bottom-left pixel
// see-through (LoadTransparentPicture), and takes the picture's size. A form
// loader, uic's code or Qt Designer with the controls' plugin, all show the
// same picture, from whichever executable carries the resources.

#include <QLabel>
#include <QString>

class TImage : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString Picture READ Picture WRITE SetPicture)

public:
    explicit TImage(QWidget* parent = nullptr);

    [[nodiscard]] QString Picture() const { return picture_; }
    // Shows the picture at the widget's device pixel ratio as it is now and
    // takes its size in device-independent pixels. A name with no picture
    // behind it shows nothing and leaves the box as it was.
    void SetPicture(const QString& picture);

private:
    QString picture_;
};
